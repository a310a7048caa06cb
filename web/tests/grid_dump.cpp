// Prints one line per synthesis for a table of seeds, levels, H and modes:
// an FNV-1a hash of heightGrid's bytes, its non-zero vertices and the random
// state after it. Built natively and for wasm; the two outputs must be equal.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "terrain/terrain.h"

static std::uint64_t fnv1a(const void *data, std::size_t size)
{
    const unsigned char *p = static_cast<const unsigned char *>(data);
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < size; i++) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

// H after `steps` presses of up (positive) or down from the start-up 0.6,
// each adding the float 0.2 in double and storing the sum as a float.
static float hAfter(int steps)
{
    float h = 0.6f;
    const float delta = steps < 0 ? -0.2f : 0.2f;
    for (int k = 0; k < (steps < 0 ? -steps : steps); k++)
        h = static_cast<float>(static_cast<double>(h) + delta);
    return h;
}

int main()
{
    static const std::uint32_t seeds[] = {1u, 1767225600u, 4294967295u, 42u, 2147483648u};
    // 0.2, 0.6, 1.0 and 1.8, as the arrow keys reach them.
    static const int hSteps[] = {-2, 0, 2, 6};
    for (std::uint32_t seed : seeds)
        for (int level = 1; level <= 6; level++)
            for (int steps : hSteps)
                for (int mountain = 0; mountain <= 1; mountain++) {
                    float h = hAfter(steps);
                    seedRandom(seed);
                    generateTerrainWith(level, h, mountain);
                    int nonZero = 0;
                    for (const auto &row : heightGrid)
                        for (const Point3 &p : row)
                            nonZero += p.x != 0.0f || p.y != 0.0f || p.z != 0.0f;
                    std::uint32_t hBits;
                    std::memcpy(&hBits, &h, sizeof hBits);
                    std::printf("seed %u level %d h %08x mountain %d grid %016llx nonzero %d state %u\n", seed, level,
                                hBits, mountain, static_cast<unsigned long long>(fnv1a(heightGrid, sizeof heightGrid)),
                                nonZero, randomState());
                }
    return 0;
}
