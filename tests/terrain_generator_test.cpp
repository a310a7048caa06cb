// Midpoint displacement: draw order, rounding points, spread per pass, the
// lattice and its coordinates, corners and vertices off the lattice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "terrain/terrain.h"
#include "tests/reference_random.h"

static float spreadAfter(int passes, float h)
{
    float spread = 0.3f;
    for (int k = 0; k < passes; k++)
        spread = static_cast<float>(spread * std::pow(0.5, double(h) * 0.5));
    return spread;
}

TEST(LatticeStep, HalvesPerLevel)
{
    const int expected[] = {32, 16, 8, 4, 2, 1};
    for (int level = 1; level <= 6; level++)
        EXPECT_EQ(latticeStep(level), expected[level - 1]) << level;
}

class GeneratorLevelOne : public ::testing::TestWithParam<float>
{
};

TEST_P(GeneratorLevelOne, FiveOffsetsInOrderWithTheFirstPassSpread)
{
    const float h = GetParam();
    const float spread = spreadAfter(1, h);
    seedRandom(31337);
    generateTerrainWith(1, h, 0);

    // Corners are 0, so every mean is 0 and each height is its own deviate.
    ReferenceRandom ref(31337);
    const int order[5][2] = {{0, 32}, {32, 0}, {64, 32}, {32, 64}, {32, 32}};
    for (const auto &v : order) {
        float expected = static_cast<float>(0.0f + ref.gauss(0.0f, spread));
        EXPECT_EQ(heightGrid[v[0]][v[1]].z, expected) << v[0] << "," << v[1];
        EXPECT_EQ(heightGrid[v[0]][v[1]].x, -1.0f + v[1] / 32.0f);
        EXPECT_EQ(heightGrid[v[0]][v[1]].y, 1.0f - v[0] / 32.0f);
    }
    EXPECT_EQ(randomState(), ref.state);
}

INSTANTIATE_TEST_SUITE_P(Roughness, GeneratorLevelOne, ::testing::Values(0.2f, 0.6f, 1.8f));

TEST(Generator, SpreadShrinksPerPassAsHSays)
{
    // Each pass scales the spread by 0.5^(H/2), the first pass already; read
    // the spreads back from a level-2 landscape as offset / unit deviate: the
    // first offset is the top midpoint [0][32] of pass one (mean 0), the sixth
    // the top midpoint [0][16] of pass two (mean [0][32] / 2).
    struct Row {
        float h;
        double factor;
    };
    const Row rows[] = {{0.2f, 0.933033}, {1.0f, 0.707107}, {1.8f, 0.535887}};
    for (const Row &row : rows) {
        seedRandom(606);
        generateTerrainWith(2, row.h, 0);
        ReferenceRandom ref(606);
        double unit[6];
        for (double &g : unit)
            g = ref.gauss(0.0f, 1.0f);
        ASSERT_GT(std::fabs(unit[0]), 0.2);
        ASSERT_GT(std::fabs(unit[5]), 0.2);
        float top = heightGrid[0][32].z;
        double first = top / unit[0];
        double second = (heightGrid[0][16].z - static_cast<float>(top / 2.0)) / unit[5];
        EXPECT_NEAR(first, 0.3 * row.factor, 1e-5) << "H " << row.h;
        EXPECT_NEAR(second / first, row.factor, 1e-4) << "H " << row.h;
    }
}

TEST(Generator, LevelTwoSecondPassFollowsTheRecurrence)
{
    const float h = 0.6f;
    seedRandom(4242);
    generateTerrainWith(2, h, 0);

    // Recompute every height in draw order: averages of the edge's ends or
    // the four corners, each plus its offset at that pass's spread.
    ReferenceRandom ref(4242);
    float z[65][65] = {};
    auto edge = [&](int r, int c, int r1, int c1, int r2, int c2, float spread) {
        float mean = static_cast<float>((double(z[r1][c1]) + z[r2][c2]) / 2.0);
        z[r][c] = static_cast<float>(mean + ref.gauss(0.0f, spread));
    };
    auto centre = [&](int r, int c, int half, float spread) {
        double sum =
            double(z[r - half][c - half]) + z[r - half][c + half] + z[r + half][c - half] + z[r + half][c + half];
        z[r][c] = static_cast<float>(static_cast<float>(sum / 4.0) + ref.gauss(0.0f, spread));
    };
    float s1 = spreadAfter(1, h), s2 = spreadAfter(2, h);
    edge(0, 32, 0, 0, 0, 64, s1);
    edge(32, 0, 0, 0, 64, 0, s1);
    edge(64, 32, 64, 0, 64, 64, s1);
    edge(32, 64, 0, 64, 64, 64, s1);
    centre(32, 32, 32, s1);
    // Second pass: square (16,16) top, left, bottom, right, centre; then the
    // other three squares, which own only their bottom and right edges plus
    // the top or left edge when they touch the border.
    edge(0, 16, 0, 0, 0, 32, s2);
    edge(16, 0, 0, 0, 32, 0, s2);
    edge(32, 16, 32, 0, 32, 32, s2);
    edge(16, 32, 0, 32, 32, 32, s2);
    centre(16, 16, 16, s2);
    edge(0, 48, 0, 32, 0, 64, s2);
    edge(32, 48, 32, 32, 32, 64, s2);
    edge(16, 64, 0, 64, 32, 64, s2);
    centre(16, 48, 16, s2);
    edge(48, 0, 32, 0, 64, 0, s2);
    edge(64, 16, 64, 0, 64, 32, s2);
    edge(48, 32, 32, 32, 64, 32, s2);
    centre(48, 16, 16, s2);
    edge(64, 48, 64, 32, 64, 64, s2);
    edge(48, 64, 32, 64, 64, 64, s2);
    centre(48, 48, 16, s2);

    for (int r = 0; r <= 64; r += 16)
        for (int c = 0; c <= 64; c += 16)
            EXPECT_EQ(heightGrid[r][c].z, z[r][c]) << r << "," << c;
    EXPECT_EQ(randomState(), ref.state);  // 21 deviates, no more
}

TEST(Generator, EveryLatticeVertexComputedOnceWithExactCoordinates)
{
    for (int level = 1; level <= 6; level++) {
        for (int mountain = 0; mountain <= 1; mountain++) {
            seedRandom(1000u + level);
            generateTerrainWith(level, 1.0f, mountain);
            int s = latticeStep(level);
            int n = (1 << level) + 1;
            ReferenceRandom ref(1000u + level);
            for (int k = 0; k < n * n - 4 + (mountain ? n * n : 0); k++)
                ref.gauss(0.0f, 1.0f);
            EXPECT_EQ(randomState(), ref.state) << "level " << level << " mountain " << mountain;
            for (int r = 0; r <= GRID_MAX; r++) {
                for (int c = 0; c <= GRID_MAX; c++) {
                    const Point3 &p = heightGrid[r][c];
                    if (r % s == 0 && c % s == 0) {
                        ASSERT_EQ(p.x, -1.0f + c / 32.0f) << r << "," << c;
                        ASSERT_EQ(p.y, 1.0f - r / 32.0f) << r << "," << c;
                        ASSERT_TRUE(std::isfinite(p.z));
                    } else {
                        ASSERT_TRUE(p.x == 0.0f && p.y == 0.0f && p.z == 0.0f) << r << "," << c;
                    }
                }
            }
            for (int r : {0, 64})
                for (int c : {0, 64})
                    EXPECT_EQ(heightGrid[r][c].z, 0.0f);
        }
    }
}

TEST(Generator, LowerLevelClearsTheFinerVertices)
{
    seedRandom(5);
    generateTerrainWith(6, 0.6f, 1);
    EXPECT_NE(heightGrid[17][17].x, 0.0f);
    generateTerrainWith(2, 0.6f, 1);
    const Point3 &p = heightGrid[17][17];
    EXPECT_TRUE(p.x == 0.0f && p.y == 0.0f && p.z == 0.0f);
    EXPECT_EQ(heightGrid[16][16].x, -0.5f);
}

TEST(Generator, SameSeedSameTerrainAndTheStreamContinues)
{
    static Point3 first[GRID_N][GRID_N];
    seedRandom(777);
    generateTerrainWith(4, 0.8f, 1);
    std::memcpy(first, heightGrid, sizeof first);
    generateTerrainWith(4, 0.8f, 1);
    EXPECT_NE(std::memcmp(first, heightGrid, sizeof first), 0);
    seedRandom(777);
    generateTerrainWith(4, 0.8f, 1);
    EXPECT_EQ(std::memcmp(first, heightGrid, sizeof first), 0);
}
