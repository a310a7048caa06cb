// The level-1 terrain worked out from the synthesis rules alone, with the
// independent random model: nine heights for a seed, H and the mode.
#ifndef TESTS_REFERENCE_TERRAIN_H
#define TESTS_REFERENCE_TERRAIN_H

#include <cmath>

#include "tests/reference_random.h"

// One vertex at (x, y) with fractal height z pulled toward the cone.
inline float referenceShape(ReferenceRandom &ref, float x, float y, float z, float h)
{
    float radius = static_cast<float>(std::sqrt(double(x) * x + double(y) * y));
    double t = radius > 1.0f ? 0.0 : 2.0 * (1.0 - radius);
    double diff = t - z;
    float spread = static_cast<float>(std::fabs(diff) * 0.3 / (double(h) + 1.0));
    return static_cast<float>(z + ref.gauss(static_cast<float>(diff), spread));
}

// z[row][col] for rows and columns 0, 32, 64 (x = -1 + col/32, y = 1 - row/32)
// of the level-1 landscape, pulled onto the cone when mountain is set;
// returns the stream's state afterwards.
inline std::uint32_t referenceLevelOne(std::uint32_t seed, float h, bool mountain, float z[3][3])
{
    ReferenceRandom ref(seed);
    float spread = static_cast<float>(0.3f * std::pow(0.5, double(h) * 0.5));
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            z[r][c] = 0.0f;
    // Corners are 0, so each mean is 0: top, left, bottom, right, centre.
    const int order[5][2] = {{0, 1}, {1, 0}, {2, 1}, {1, 2}, {1, 1}};
    for (const auto &v : order)
        z[v[0]][v[1]] = static_cast<float>(0.0f + ref.gauss(0.0f, spread));
    if (mountain)
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++)
                z[r][c] = referenceShape(ref, -1.0f + c, 1.0f - r, z[r][c], h);
    return ref.state;
}

#endif
