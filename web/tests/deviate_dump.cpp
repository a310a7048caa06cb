// Prints two lines: an FNV-1a hash of polarScale over every float s the polar
// method accepts (about 170 million, [1e-6, 1)), and one of nextSpread's
// spreads over 12 passes for every H the keys reach. Built natively and for
// wasm, at the viewer's and the export worker's link levels (the C library's
// log and pow differ between them): the outputs must be equal.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "input/commands.h"
#include "terrain/terrain.h"

static std::uint64_t mix(std::uint64_t h, std::uint32_t bits)
{
    for (int k = 0; k < 4; k++) {
        h ^= (bits >> (8 * k)) & 0xFFu;
        h *= 1099511628211ull;
    }
    return h;
}

static std::uint32_t bitsOf(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

int main()
{
    // The first float the method keeps: s - 0.000001 >= 0 in double.
    float s = 0.000001f;
    while (s - 0.000001 < 0.0)
        s = std::nextafter(s, 1.0f);
    std::uint64_t h = 14695981039346656037ull;
    long count = 0;
    for (; s < 1.0f; s = std::nextafter(s, 1.0f), count++)
        h = mix(h, bitsOf(polarScale(s)));
    std::printf("polarScale %ld %016llx\n", count, static_cast<unsigned long long>(h));

    const float *hs = nullptr;
    const int n = reachableHValues(&hs);
    h = 14695981039346656037ull;
    for (int i = 0; i < n; i++) {
        float spread = 0.3f;
        for (int pass = 1; pass <= 12; pass++)
            h = mix(h, bitsOf(spread = nextSpread(spread, hs[i])));
    }
    std::printf("nextSpread %d %016llx\n", n, static_cast<unsigned long long>(h));
    return 0;
}
