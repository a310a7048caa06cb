// The lesson module against an independent record of the synthesis: each
// step's heights, the offsets and their rms, S(r) and its slope, the
// histogram, the JSON text read back, and the caller's grid and stream kept.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "lesson/lesson.h"
#include "tests/reference_random.h"
#include "tests/reference_terrain.h"

namespace
{

using Grid = std::vector<std::vector<Point3>>;

// The synthesis written out from its rules with the reference stream, keeping
// the grid after every pass and every offset (stored height minus its average).
struct Recording {
    std::vector<Grid> afterPass;               // [0] the reset grid, [k] after pass k
    Grid shaped;                               // after the cone (mountain only)
    std::vector<std::vector<double>> offsets;  // [k] pass k's offsets, in draw order
    std::vector<float> spreads;                // [k] pass k's spread
};

Recording record(std::uint32_t seed, int level, float h, bool mountain)
{
    ReferenceRandom ref(seed);
    Grid g(GRID_N, std::vector<Point3>(GRID_N, Point3{0, 0, 0}));
    g[0][0] = {-1, 1, 0};
    g[0][64] = {1, 1, 0};
    g[64][0] = {-1, -1, 0};
    g[64][64] = {1, -1, 0};
    Recording rec;
    rec.afterPass.push_back(g);
    rec.offsets.emplace_back();
    rec.spreads.push_back(0.3f);
    float spread = 0.3f;
    for (int k = 1; k <= level; k++) {
        spread = static_cast<float>(spread * std::pow(0.5, double(h) * 0.5));
        int step = 64 >> (k - 1), half = step / 2;
        std::vector<double> offs;
        auto mid = [&](int r, int c, int r1, int c1, int r2, int c2) {
            Point3 &m = g[r][c];
            m.x = static_cast<float>((double(g[r1][c1].x) + g[r2][c2].x) / 2.0);
            m.y = static_cast<float>((double(g[r1][c1].y) + g[r2][c2].y) / 2.0);
            float mean = static_cast<float>((double(g[r1][c1].z) + g[r2][c2].z) / 2.0);
            m.z = static_cast<float>(mean + ref.gauss(0.0f, spread));
            offs.push_back(double(m.z) - mean);
        };
        for (int i = half; i < 64; i += step)
            for (int j = half; j < 64; j += step) {
                if (i == half)
                    mid(0, j, 0, j - half, 0, j + half);
                if (j == half)
                    mid(i, 0, i - half, 0, i + half, 0);
                mid(i + half, j, i + half, j - half, i + half, j + half);
                mid(i, j + half, i - half, j + half, i + half, j + half);
                Point3 &c = g[i][j];
                c.x = static_cast<float>(-1.0 + j / 32.0);
                c.y = static_cast<float>(1.0 - i / 32.0);
                float mean = static_cast<float>((double(g[i - half][j - half].z) + g[i - half][j + half].z +
                                                 g[i + half][j - half].z + g[i + half][j + half].z) /
                                                4.0);
                c.z = static_cast<float>(mean + ref.gauss(0.0f, spread));
                offs.push_back(double(c.z) - mean);
            }
        rec.afterPass.push_back(g);
        rec.offsets.push_back(offs);
        rec.spreads.push_back(spread);
    }
    if (mountain) {
        int s = 64 >> level;
        for (int r = 0; r <= 64; r += s)
            for (int c = 0; c <= 64; c += s)
                g[r][c].z = referenceShape(ref, g[r][c].x, g[r][c].y, g[r][c].z, h);
        rec.shaped = g;
    }
    return rec;
}

bool sameBits(const Point3 &a, const Point3 &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Case {
    std::uint32_t seed;
    int level;
    float h;
    int mountain;
};

std::vector<Case> cases()
{
    std::vector<Case> all;
    const std::uint32_t seeds[] = {1u, 1700000000u, 0xFFFFFFFFu, 123456789u};
    const float hs[] = {0.2f, 0.6f, 1.0000001f, 1.8f};
    int n = 0;
    for (std::uint32_t seed : seeds)
        for (int level = 1; level <= 6; level++)
            for (int mountain = 0; mountain <= 1; mountain++)
                all.push_back({seed, level, hs[n++ % 4], mountain});
    return all;
}

class LessonCase : public ::testing::TestWithParam<Case>
{
};

TEST_P(LessonCase, EveryStepIsTheRecordedGridAndTheLastIsTheTerrain)
{
    const Case c = GetParam();
    Recording rec = record(c.seed, c.level, c.h, c.mountain);
    ASSERT_EQ(lessonStepCount(c.level, c.mountain), c.level + 1 + c.mountain);
    for (int step = 0; step < lessonStepCount(c.level, c.mountain); step++) {
        replayLessonStep(c.seed, c.level, c.h, c.mountain, step);
        const Point3(*g)[GRID_N] = lessonGrid();
        bool shaping = step > c.level;
        const Grid &want = shaping ? rec.shaped : rec.afterPass[step];
        int s = 64 >> lessonStepLevel(c.level, step);
        ASSERT_EQ(lessonStepLevel(c.level, step), shaping ? c.level : step);
        for (int r = 0; r <= 64; r += s)
            for (int col = 0; col <= 64; col += s)
                ASSERT_TRUE(sameBits(g[r][col], want[r][col])) << "step " << step << " vertex " << r << "," << col;
    }
    // The last step against the generator's own terrain, all 65 x 65 vertices.
    seedRandom(c.seed);
    generateTerrainWith(c.level, c.h, c.mountain);
    replayLessonStep(c.seed, c.level, c.h, c.mountain, lessonStepCount(c.level, c.mountain) - 1);
    for (int r = 0; r < GRID_N; r++)
        for (int col = 0; col < GRID_N; col++)
            ASSERT_TRUE(sameBits(lessonGrid()[r][col], heightGrid[r][col])) << r << "," << col;
}

TEST_P(LessonCase, PassStatsAreTheRecordedOffsets)
{
    const Case c = GetParam();
    Recording rec = record(c.seed, c.level, c.h, c.mountain);
    const LessonStats &st = computeLessonStats(c.seed, c.level, c.h, c.mountain);
    for (int k = 1; k <= c.level; k++) {
        const LessonPass &p = st.passes[k - 1];
        EXPECT_EQ(p.pass, k);
        EXPECT_EQ(std::memcmp(&p.spread, &rec.spreads[k], sizeof(float)), 0) << "pass " << k;
        ASSERT_EQ(p.count, static_cast<int>(rec.offsets[k].size()));
        double sum = 0.0;
        for (double o : rec.offsets[k])
            sum += o * o;
        EXPECT_NEAR(p.rms, std::sqrt(sum / p.count), 1e-12 * p.rms) << "pass " << k;
    }
    EXPECT_EQ(st.shapingCount, c.mountain ? ((1 << c.level) + 1) * ((1 << c.level) + 1) : 0);
}

TEST_P(LessonCase, StructureFunctionSlopeAndHistogramFromTheHeightsAlone)
{
    const Case c = GetParam();
    seedRandom(c.seed);
    generateTerrainWith(c.level, c.h, c.mountain);
    int n = (1 << c.level) + 1, s = 64 >> c.level;
    std::vector<double> z(n * n);
    for (int a = 0; a < n; a++)
        for (int b = 0; b < n; b++)
            z[a * n + b] = heightGrid[a * s][b * s].z;
    const LessonStats &st = computeLessonStats(c.seed, c.level, c.h, c.mountain);

    // Every vertex with its partner r steps right and r steps down, if any.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = 0; i < c.level; i++) {
        int r = 1 << i;
        double sum = 0;
        long pairs = 0;
        for (int p = 0; p < n * n; p++) {
            int a = p / n, b = p % n;
            if (b + r < n) {
                sum += (z[p + r] - z[p]) * (z[p + r] - z[p]);
                pairs++;
            }
            if (a + r < n) {
                sum += (z[p + r * n] - z[p]) * (z[p + r * n] - z[p]);
                pairs++;
            }
        }
        ASSERT_EQ(pairs, 2L * n * (n - r));
        ASSERT_EQ(st.lags[i], r);
        double want = sum / pairs;
        EXPECT_NEAR(st.structure[i], want, 1e-12 * want) << "lag " << r;
        double x = std::log(double(r)), y = std::log(want);
        sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    if (c.level == 1) {
        EXPECT_EQ(st.hasSlope, 0);
    } else {
        ASSERT_EQ(st.hasSlope, 1);
        double m = c.level;
        double slope = (m * sxy - sx * sy) / (m * sxx - sx * sx);
        EXPECT_NEAR(st.slope, slope, 1e-9);
    }

    // Bins: tenths from 0.5 at one width, covering [min, max], 0.5 and 1.7 among the edges.
    ASSERT_GE(st.binCount, 1);
    ASSERT_LE(st.binCount, LESSON_MAX_BINS);
    double lo = z[0], hi = z[0];
    for (double v : z)
        lo = std::fmin(lo, v), hi = std::fmax(hi, v);
    EXPECT_LE(st.edges[0], lo);
    EXPECT_GT(st.edges[1], lo);
    EXPECT_GT(st.edges[st.binCount], hi);
    EXPECT_LE(st.edges[st.binCount - 1], hi);
    // Widths dividing 1.2 (or multiples of it) keep 0.5 and 1.7 on the edge lattice.
    long tenths = std::lround((st.edges[1] - st.edges[0]) * 10);
    ASSERT_TRUE(tenths >= 1 && (12 % tenths == 0 || tenths % 12 == 0)) << tenths;
    long first = std::lround((st.edges[0] * 10 - 5) / tenths);
    for (int i = 0; i <= st.binCount; i++)
        ASSERT_EQ(st.edges[i], (5.0 + (first + i) * tenths) / 10.0) << "edge " << i;
    long total = 0;
    for (int i = 0; i < st.binCount; i++) {
        int count = 0;
        for (double v : z)
            count += v >= st.edges[i] && v < st.edges[i + 1];
        EXPECT_EQ(st.counts[i], count) << "bin " << i;
        total += st.counts[i];
    }
    EXPECT_EQ(total, long(n) * n);
}

INSTANTIATE_TEST_SUITE_P(SeedsLevelsRoughnessModes, LessonCase, ::testing::ValuesIn(cases()));

TEST(Lesson, CallersGridAndStreamAreKept)
{
    seedRandom(99);
    generateTerrainWith(6, 1.4000001f, 0);
    randomInt();
    static Point3 before[GRID_N][GRID_N];
    std::memcpy(before, heightGrid, sizeof before);
    std::uint32_t state = randomState();
    char json[LESSON_JSON_CAPACITY];
    for (int mountain = 0; mountain <= 1; mountain++)
        for (int level = 1; level <= 6; level++) {
            for (int step = 0; step < lessonStepCount(level, mountain); step++)
                replayLessonStep(7u + level, level, 0.6f, mountain, step);
            ASSERT_GT(formatStatsJson(json, sizeof json, 5u, 7u + level, level, 0.6f, mountain), 0);
        }
    EXPECT_EQ(std::memcmp(before, heightGrid, sizeof before), 0);
    EXPECT_EQ(randomState(), state);

    // One swap shows the step, the second gives the caller's grid back.
    replayLessonStep(3u, 2, 0.6f, 1, 3);
    static Point3 step[GRID_N][GRID_N];
    std::memcpy(step, lessonGrid(), sizeof step);
    swapLessonGrid();
    EXPECT_EQ(std::memcmp(step, heightGrid, sizeof step), 0);
    EXPECT_EQ(std::memcmp(before, lessonGrid(), sizeof before), 0);
    swapLessonGrid();
    EXPECT_EQ(std::memcmp(before, heightGrid, sizeof before), 0);
    EXPECT_EQ(std::memcmp(step, lessonGrid(), sizeof step), 0);
}

// Mean fitted slope over many terrains for the H values the keys reach: it
// must rise with H in both modes. Prints the table.
TEST(Lesson, MeanSlopeRisesWithH)
{
    // 0.6f down two key steps, then every second value up four steps: 0.2 .. 1.8.
    float hs[5];
    float h = 0.6f;
    h = static_cast<float>(double(h) - 0.2f);
    h = static_cast<float>(double(h) - 0.2f);
    for (int i = 0; i < 9; i++) {
        if (i % 2 == 0)
            hs[i / 2] = h;
        h = static_cast<float>(double(h) + 0.2f);
    }
    const int terrains = 200;
    std::printf("mode       H           mean slope  sd      D = 3 - slope/2   3 - H/2\n");
    for (int mountain = 0; mountain <= 1; mountain++) {
        double previous = -1e9;
        for (float hv : hs) {
            double sum = 0, sum2 = 0;
            for (int t = 0; t < terrains; t++) {
                const LessonStats &st = computeLessonStats(1000u + 7919u * t, 6, hv, mountain);
                sum += st.slope;
                sum2 += st.slope * st.slope;
            }
            double mean = sum / terrains, sd = std::sqrt(sum2 / terrains - mean * mean);
            std::printf("%-10s %-11.9g %-11.4f %-7.4f %-17.4f %.4f\n", mountain ? "mountain" : "landscape", double(hv),
                        mean, sd, 3 - mean / 2, 3 - double(hv) / 2);
            EXPECT_GT(mean, previous) << "H " << hv << (mountain ? " mountain" : " landscape");
            previous = mean;
        }
    }
}

}  // namespace

// The spectrum of heights whose power is known in closed form: a cosine of
// (fx, fy) cycles across a level-6 lattice holds its variance 1/2 in the
// ring of |f| and nothing elsewhere; on a coarser level only the lattice's
// own vertices count.
TEST(LessonSpectrum, ACosineLandsInItsOwnRingOnly)
{
    struct Wave {
        int level, fx, fy;
        int ring;      // k with k - 1/2 <= |f| < k + 1/2
        int ringSize;  // wave vectors in that ring
    };
    // Ring 3 on 64 x 64: f^2 from 7 to 12, (±3, 0) (0, ±3) (±2, ±2) (±3, ±1) (±1, ±3): 16.
    // Ring 1: f^2 1 or 2: 8. Ring 16 on 32 x 32 (n/2): f^2 241..272 within the -15..16 square.
    const Wave waves[] = {{6, 3, 0, 3, 16}, {6, 2, 2, 3, 16}, {6, 1, 0, 1, 8}, {4, 0, 5, 5, 0}, {5, 16, 0, 16, 0}};
    static Point3 g[GRID_N][GRID_N];
    static LessonStats st;
    for (const Wave &w : waves) {
        SCOPED_TRACE(testing::Message() << "level " << w.level << " wave (" << w.fx << ", " << w.fy << ")");
        int n = 1 << w.level, s = latticeStep(w.level);
        for (int r = 0; r < GRID_N; r++)
            for (int c = 0; c < GRID_N; c++) {
                double phase = 2.0 * 3.14159265358979323846 *
                    (static_cast<double>(w.fy) * (r / s) + static_cast<double>(w.fx) * (c / s)) / n;
                g[r][c] = Point3{0, 0, (r % s || c % s) ? 9.0f : static_cast<float>(std::cos(phase))};
            }
        measureSpectrum(g, w.level, &st);
        ASSERT_EQ(st.ringCount, n / 2);
        int size = w.ringSize;
        if (size == 0) {  // counted here, from the ring's rule
            for (int a = 0; a < n; a++)
                for (int b = 0; b < n; b++) {
                    int fx = a <= n / 2 ? a : a - n, fy = b <= n / 2 ? b : b - n, f2 = fx * fx + fy * fy;
                    size += f2 >= w.ring * w.ring - w.ring + 1 && f2 <= w.ring * w.ring + w.ring;
                }
        }
        // At the Nyquist wave (16 of 32) the cosine is ±1, and all its variance 1 sits on one wave vector.
        double variance = (w.fx == n / 2) ? 1.0 : 0.5;
        for (int i = 0; i < st.ringCount; i++) {
            EXPECT_EQ(st.waves[i], i + 1);
            if (i + 1 == w.ring)
                EXPECT_NEAR(st.power[i], variance / size, 1e-7 * variance / size);
            else
                EXPECT_LT(st.power[i], 1e-14);
        }
    }
}

TEST(LessonSpectrum, OneRingAtLevelOneAndTheSlopeFallsWithH)
{
    const LessonStats &one = computeLessonStats(12345u, 1, 0.6f, 0);
    EXPECT_EQ(one.ringCount, 1);
    EXPECT_EQ(one.hasSpectrumSlope, 0);
    // The same stream state at rising H: the same hills, smoother, so a steeper fall every time.
    for (std::uint32_t seed : {1u, 77u, 4294967295u}) {
        double before = 0.0;
        for (float h : {0.2f, 0.6f, 1.0f, 1.4f, 1.8f}) {
            const LessonStats &st = computeLessonStats(seed, 6, h, 0);
            ASSERT_EQ(st.hasSpectrumSlope, 1);
            if (h > 0.2f) {
                EXPECT_LT(st.spectrumSlope, before) << "seed " << seed << " H " << h;
            }
            before = st.spectrumSlope;
        }
    }
}

// The lesson's own ln, exp and cos against the C library's, within four units
// in the last place, over arguments spread across the ranges the measures use:
// the small powers of fine rings, wave numbers, and every Hann weight's angle.
TEST(LessonArith, LogExpAndCosAgreeWithTheCLibrary)
{
    auto near = [](double got, double want) {
        return std::fabs(got - want) <= 4.0 * (std::nextafter(std::fabs(want), 1e300) - std::fabs(want));
    };
    for (double x : {1e-300, 3.7e-200, 2.5e-13, 0.5, 0.70710678118654746, 0.7071067811865476, 0.999999999, 1.0,
                     1.0000001, 1.4142135, 2.0, 3.0, 64.0, 2048.0, 8388608.0, 1e300}) {
        EXPECT_TRUE(near(lessonLog(x), std::log(x)) || std::fabs(lessonLog(x) - std::log(x)) < 1e-300)
            << "ln " << x << ": " << lessonLog(x) << " against " << std::log(x);
    }
    EXPECT_EQ(lessonLog(1.0), 0.0);
    for (double x : {-690.0, -30.5, -7.0, -1.0, -0.34657, -1e-9, 0.0, 1e-9, 0.5, 1.0, 2.302585092994046, 20.0, 600.0})
        EXPECT_TRUE(near(lessonExp(x), std::exp(x)))
            << "exp " << x << ": " << lessonExp(x) << " against " << std::exp(x);
    for (long den : {1L, 3L, 7L, 63L, 1023L, 4095L})
        for (long num = 0; num <= den; num++) {
            double want = std::cos(3.14159265358979323846 * static_cast<double>(num) / static_cast<double>(den));
            ASSERT_NEAR(lessonCosPi(num, den), want, 1e-15) << num << " / " << den;
        }
}
