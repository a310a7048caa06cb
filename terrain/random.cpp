// The program's one random stream: a 15-bit linear congruential source and
// normal deviates drawn from it by the polar method.
#include "terrain/terrain.h"

#include <cmath>

static std::uint32_t state = 1;

void seedRandom(std::uint32_t seed)
{
    state = seed;
}

std::uint32_t randomState()
{
    return state;
}

int randomInt()
{
    state = state * 214013u + 2531011u;  // modulo 2^32 by unsigned wrap-around
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

double gaussianRandom(float mean, float stdDev)
{
    float u, s;
    for (;;) {
        int r1 = randomInt();
        int r2 = randomInt();
        u = static_cast<float>(2.0 * r1 / 32767.0 - 1.0);
        float v = static_cast<float>(2.0 * r2 / 32767.0 - 1.0);
        s = static_cast<float>(static_cast<double>(u) * u + static_cast<double>(v) * v);
        // Outside the unit disc, or so near its centre that ln(s)/s blows up.
        if (!(s >= 1.0) && !(s - 0.000001 < 0.0))
            break;
    }
    return static_cast<double>(u) * polarScale(s) * stdDev + mean;
}

float polarScale(float s)
{
    return static_cast<float>(std::sqrt((std::log(static_cast<double>(s)) * -2.0) / s));
}

double displace(float value, float stdDev)
{
    return value + gaussianRandom(0.0f, stdDev);
}
