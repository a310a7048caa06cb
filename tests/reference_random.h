// An independent model of the random stream, written from its definition, so
// that tests can predict every deviate the terrain code should draw.
#ifndef TESTS_REFERENCE_RANDOM_H
#define TESTS_REFERENCE_RANDOM_H

#include <cmath>
#include <cstdint>

struct ReferenceRandom {
    std::uint32_t state;
    int draws = 0;

    explicit ReferenceRandom(std::uint32_t seed) : state(seed) {}

    int next()
    {
        state = state * 214013u + 2531011u;
        draws++;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }

    // Polar method, rounding u, v, s and f to float as the stream does.
    double gauss(float mean, float stdDev)
    {
        for (;;) {
            double a = next(), b = next();
            float u = static_cast<float>(2.0 * a / 32767.0 - 1.0);
            float v = static_cast<float>(2.0 * b / 32767.0 - 1.0);
            float s = static_cast<float>(double(u) * u + double(v) * v);
            if (s < 1.0 && s - 0.000001 >= 0.0) {
                float f = static_cast<float>(std::sqrt(std::log(double(s)) * -2.0 / s));
                return double(u) * f * stdDev + mean;
            }
        }
    }
};

#endif
