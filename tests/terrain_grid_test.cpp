// Grids of a caller-chosen size: the synthesis continued past the viewer's
// level keeps the viewer's heights at the coarse vertices bit for bit, the
// finer passes follow the spread rule, and the mountain is shaped at the grid's level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "terrain/terrain.h"
#include "tests/reference_random.h"
#include "tests/reference_terrain.h"

static bool sameBits(const Point3 &a, const Point3 &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

static float spreadAfter(int passes, float h)
{
    float spread = 0.3f;
    for (int k = 0; k < passes; k++)
        spread = static_cast<float>(spread * std::pow(0.5, double(h) * 0.5));
    return spread;
}

struct Refined {
    std::vector<Point3> points;
    TerrainGrid grid;
    explicit Refined(int n) : points(static_cast<std::size_t>(gridSide(n)) * gridSide(n)), grid{points.data(), 1 << n}
    {
    }
    Point3 &at(int row, int col)
    {
        return points[static_cast<std::size_t>(row) * (grid.last + 1) + col];
    }
};

TEST(TerrainGrid, ViewerGridIsHeightGrid)
{
    TerrainGrid g = viewerGrid();
    EXPECT_EQ(g.points, &heightGrid[0][0]);
    EXPECT_EQ(g.last, GRID_MAX);
    EXPECT_EQ(gridSide(6), GRID_N);
    EXPECT_EQ(gridSide(12), 4097);
    for (int level = 1; level <= 7; level++)
        EXPECT_EQ(latticeStepOn(g, level), latticeStep(level)) << level;
    Refined r(10);
    const int expected[] = {512, 256, 128, 64, 32, 16, 8, 4, 2, 1, 0};
    for (int level = 1; level <= 11; level++)
        EXPECT_EQ(latticeStepOn(r.grid, level), expected[level - 1]) << level;
}

TEST(TerrainGrid, LevelOneOnAnyGridIsTheWorkedOutTerrain)
{
    // The same nine heights, from the independent model, at rows and columns 0, last/2, last.
    for (int n : {1, 3, 7}) {
        for (int mountain : {0, 1}) {
            float z[3][3];
            std::uint32_t after = referenceLevelOne(4242, 0.9f, mountain != 0, z);
            Refined r(n);
            seedRandom(4242);
            generateTerrainOn(r.grid, 1, 0.9f, mountain);
            int half = r.grid.last / 2;
            for (int a = 0; a < 3; a++)
                for (int b = 0; b < 3; b++) {
                    EXPECT_EQ(r.at(a * half, b * half).z, z[a][b]) << n << " " << a << "," << b;
                    EXPECT_EQ(r.at(a * half, b * half).x, -1.0f + b);
                    EXPECT_EQ(r.at(a * half, b * half).y, 1.0f - a);
                }
            EXPECT_EQ(randomState(), after) << n;
        }
    }
}

TEST(TerrainGrid, RefinedLandscapeKeepsTheViewersHeightsAtCoarseVertices)
{
    struct Case {
        std::uint32_t seed;
        int level;
        float h;
        int n;
    };
    const Case cases[] = {{1, 1, 0.6f, 7},  {12345, 3, 0.2f, 8},  {99, 6, 1.8f, 7}, {4000000000u, 6, 0.6f, 10},
                          {77, 4, 1.0f, 9}, {31337, 2, 1.4f, 11}, {5, 5, 0.2f, 12}};
    for (const Case &c : cases) {
        seedRandom(c.seed);
        generateTerrainWith(c.level, c.h, 0);
        const std::uint32_t afterViewer = randomState();
        static Point3 viewer[GRID_N][GRID_N];
        std::memcpy(viewer, heightGrid, sizeof viewer);

        Refined r(c.n);
        seedRandom(c.seed);
        generateTerrainOn(r.grid, c.n, c.h, 0);
        const int s = latticeStep(c.level), scale = r.grid.last / GRID_MAX;
        int mismatches = 0;
        for (int i = 0; i <= GRID_MAX; i += s)
            for (int j = 0; j <= GRID_MAX; j += s)
                mismatches += !sameBits(r.at(i * scale, j * scale), viewer[i][j]);
        EXPECT_EQ(mismatches, 0) << c.seed << " L" << c.level << " N" << c.n;

        // Every vertex of the level-N lattice is made, with its exact planar place.
        int misplaced = 0;
        for (int i = 0; i <= r.grid.last; i++)
            for (int j = 0; j <= r.grid.last; j++) {
                const Point3 &p = r.at(i, j);
                misplaced += p.x != static_cast<float>(-1.0 + 2.0 * j / r.grid.last) ||
                    p.y != static_cast<float>(1.0 - 2.0 * i / r.grid.last);
            }
        EXPECT_EQ(misplaced, 0) << c.seed << " N" << c.n;

        // Pass L+1 begins where the viewer's stream stopped: its first offset is
        // the top midpoint of the first square, with the spread shrunk once more.
        ReferenceRandom ref(afterViewer);
        const int half = r.grid.last >> (c.level + 1);
        float mean = static_cast<float>((static_cast<double>(r.at(0, 0).z) + r.at(0, 2 * half).z) / 2.0);
        float expected = static_cast<float>(mean + ref.gauss(0.0f, spreadAfter(c.level + 1, c.h)));
        EXPECT_EQ(r.at(0, half).z, expected) << c.seed << " L" << c.level << " N" << c.n;
    }
}

TEST(TerrainGrid, RefinedMountainIsTheRefinedFractalShapedAtTheGridsLevel)
{
    for (float h : {0.2f, 1.2f}) {
        Refined fractal(8), mountain(8);
        seedRandom(2024);
        generateTerrainOn(fractal.grid, 8, h, 0);
        ReferenceRandom ref(randomState());
        seedRandom(2024);
        generateTerrainOn(mountain.grid, 8, h, 1);
        // Every vertex of the finest lattice is shaped, row by row, from the continuing stream.
        int mismatches = 0;
        for (int i = 0; i <= 256; i++)
            for (int j = 0; j <= 256; j++) {
                const Point3 &p = fractal.at(i, j);
                mismatches += mountain.at(i, j).z != referenceShape(ref, p.x, p.y, p.z, h);
            }
        EXPECT_EQ(mismatches, 0) << h;
        EXPECT_EQ(randomState(), ref.state);
        EXPECT_EQ(mountain.at(0, 0).z, 0.0f);
        EXPECT_EQ(mountain.at(256, 256).z, 0.0f);
    }
}
