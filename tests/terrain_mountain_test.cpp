// Mountain shaping: the cone envelope and the pull of every lattice vertex
// toward it, with the spread taken from the unrounded distance.
#include <gtest/gtest.h>

#include <cmath>

#include "terrain/terrain.h"
#include "tests/reference_terrain.h"

TEST(ConeHeight, CentreCircleAndOutside)
{
    struct Case {
        float x, y;
        double expected;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 2.0},
        {0.5f, 0.0f, 1.0},
        {0.0f, -0.25f, 1.5},
        {1.0f, 0.0f, 0.0},  // on the circle: r = 1 is inside, 2 (1 - 1)
        {0.0f, 1.0f, 0.0},
        {1.0f, 1.0f, 0.0},  // corner, r = sqrt 2
        {-1.0f, 0.03125f, 0.0},
        {0.6f, 0.8f, 2.0 * (1.0 - double(static_cast<float>(std::sqrt(0.6 * 0.6 + 0.8 * 0.8))))},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(coneHeight(c.x, c.y), c.expected) << c.x << "," << c.y;
    // The result is kept in double: 2 (1 - r) for r = float(0.3) is not a float.
    EXPECT_EQ(coneHeight(0.3f, 0.0f), 2.0 * (1.0 - double(0.3f)));
}

TEST(ShapeMountain, LevelOnePullsEachVertexInRowMajorOrder)
{
    const float h = 0.6f;
    seedRandom(2718);
    generateTerrainWith(1, h, 0);
    Point3 fractal[3][3];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            fractal[r][c] = heightGrid[r * 32][c * 32];
    std::uint32_t afterFractal = randomState();

    shapeMountainWith(1, h);

    ReferenceRandom ref(afterFractal);
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            const Point3 &p = fractal[r][c];
            float expected = referenceShape(ref, p.x, p.y, p.z, h);
            EXPECT_EQ(heightGrid[r * 32][c * 32].z, expected) << r << "," << c;
        }
    }
    EXPECT_EQ(randomState(), ref.state);
    // The centre rises to about 2; corners stay exactly 0.
    EXPECT_NEAR(heightGrid[32][32].z, 2.0f, 1.0f);
    EXPECT_EQ(heightGrid[0][0].z, 0.0f);
    EXPECT_EQ(heightGrid[64][64].z, 0.0f);
}

TEST(ShapeMountain, ALevelSixMountainHasOnePeakInTheMiddle)
{
    seedRandom(99);
    generateTerrainWith(6, 1.0f, 1);
    double centre = 0, rim = 0;
    int nc = 0, nr = 0;
    for (int r = 0; r <= 64; r++) {
        for (int c = 0; c <= 64; c++) {
            double dx = (c - 32) / 32.0, dy = (r - 32) / 32.0, d = std::sqrt(dx * dx + dy * dy);
            if (d < 0.2) {
                centre += heightGrid[r][c].z;
                nc++;
            }
            if (d > 1.05) {
                rim += heightGrid[r][c].z;
                nr++;
            }
        }
    }
    EXPECT_GT(centre / nc, 1.4);
    EXPECT_LT(std::fabs(rim / nr), 0.2);
}
