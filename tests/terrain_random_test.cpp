// The random stream: the linear congruential recurrence, the polar method's
// acceptance test and its zero-spread behaviour.
#include <gtest/gtest.h>

#include "terrain/terrain.h"
#include "tests/reference_random.h"

TEST(RandomInt, SeedOneGivesTheKnownSequence)
{
    // The classic 214013 / 2531011 sequence from seed 1.
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    seedRandom(1);
    for (int value : expected)
        EXPECT_EQ(randomInt(), value);
}

TEST(RandomInt, FollowsTheRecurrenceModulo2To32)
{
    seedRandom(0xFFFFFFF0u);  // wraps on the first step
    std::uint32_t s = 0xFFFFFFF0u;
    for (int k = 0; k < 1000; k++) {
        s = s * 214013u + 2531011u;
        int value = randomInt();
        ASSERT_EQ(value, static_cast<int>((s >> 16) & 0x7FFF));
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
    }
    EXPECT_EQ(randomState(), s);
}

static std::uint32_t stateBefore(std::uint32_t after)
{
    // 214013 is odd, so the step can be undone with its inverse modulo 2^32.
    std::uint32_t inv = 214013u;
    for (int k = 0; k < 5; k++)
        inv *= 2u - 214013u * inv;
    return (after - 2531011u) * inv;
}

TEST(GaussianRandom, RejectsPairsOutsideTheDiscAndRedraws)
{
    // Find a seed whose first pair lies outside the unit disc.
    std::uint32_t seed = 1;
    for (;; seed++) {
        ReferenceRandom r(seed);
        double u = 2.0 * r.next() / 32767.0 - 1.0, v = 2.0 * r.next() / 32767.0 - 1.0;
        if (u * u + v * v >= 1.0)
            break;
    }
    ReferenceRandom ref(seed);
    double expected = ref.gauss(0.25f, 2.0f);
    ASSERT_GE(ref.draws, 4);
    seedRandom(seed);
    EXPECT_EQ(gaussianRandom(0.25f, 2.0f), expected);
    EXPECT_EQ(randomState(), ref.state);
}

TEST(GaussianRandom, RejectsPairsTooNearTheCentre)
{
    // Build a state whose next two draws are 16383 or 16384: u, v within
    // 1/32767 of zero, s far below one millionth, so the pair must be refused.
    std::uint32_t seed = 0;
    bool found = false;
    for (std::uint32_t low = 0; low < (1u << 17) && !found; low++) {
        std::uint32_t first = (16383u << 16) | (low & 0xFFFFu) | ((low >> 16) << 31);
        std::uint32_t second = first * 214013u + 2531011u;
        int r2 = static_cast<int>((second >> 16) & 0x7FFF);
        if (r2 == 16383 || r2 == 16384) {
            seed = stateBefore(first);
            found = true;
        }
    }
    ASSERT_TRUE(found);
    seedRandom(seed);
    ASSERT_EQ(randomInt(), 16383);
    seedRandom(seed);
    double value = gaussianRandom(0.0f, 1.0f);
    ReferenceRandom ref(seed);
    EXPECT_EQ(value, ref.gauss(0.0f, 1.0f));
    EXPECT_GE(ref.draws, 4);
    EXPECT_EQ(randomState(), ref.state);
    EXPECT_LT(std::fabs(value), 10.0);
}

// Unit deviates worked out apart from both the stream and the test model, in
// a python3 session with exact fractions and no floating point: the draws from
// the recurrence's integers; u = 2 r1 / 32767 - 1 and v likewise, each rounded
// to the nearest float (ties to even) by hand; s = u^2 + v^2 of those floats,
// rounded to float; the pair refused when s >= 1 or s < 1e-6; f from
// sqrt(-2 ln s / s) in 60-digit decimals, rounded to float; the deviate u f,
// exact in double. No rounding here comes within 2 % of an ulp of a tie, so
// rounding to double first, as the stream does, cannot move it. Each seed was
// found by solving the recurrence backwards for the first pair it yields.
TEST(GaussianRandom, DeviatesWorkedOutByHandAtTheAcceptanceEdges)
{
    struct Row {
        std::uint32_t seed;
        int r1, r2;
        double deviate;
        std::uint32_t after;
    };
    const Row rows[] = {
        // 41, 18467: s = 1.0112, outside the disc. Then 6334, 26500:
        // u = -5145501 / 2^23, s = 0x1.83db3ap-1, f = 0x1.b664c8p-1.
        {1u, 41, 18467, -0x1.0ce82ebc4d5p-1 /* -0.525208912 */, 3884216597u},
        // 32767, 16384: u = 1, v = 32769 / 2^30, s = 1 + 9.3e-10 rounds to 1.0:
        // refused. Then 5092, 13164: u = -11562849 / 2^24, s = 0x1.06f81ap-1,
        // f = 0x1.9c5a36p+0.
        {1204614962u, 32767, 16384, -0x1.1c316c7b9876p+0 /* -1.110129147 */, 862779286u},
        // 16409, 16410: u = 1671219 / 2^30, v = 1736757 / 2^30, s = 5.04e-6,
        // between one millionth and 1e-5: taken. f = 0x1.130d1ep+11.
        {3098615614u, 16409, 16410, 0x1.b6605489cfap+1 /* 3.424814765 */, 1075500968u},
        // 16399, 16389: u = 1015839 / 2^30, v = 360459 / 2^30, s = 1.00775e-6,
        // just above one millionth: taken. f = 0x1.472ccep+12.
        {2500487435u, 16399, 16389, 0x1.3cf5e176cf2p+2 /* 4.952507368 */, 1074116573u},
        // 16398, 16391: u = 950301 / 2^30, v = 491535 / 2^30, s = 9.9285e-7,
        // just below: refused. Then 1666, 10637: u = -3767795 / 2^22,
        // s = 0x1.dc27a8p-1, f = 0x1.9490acp-2.
        {655028011u, 16398, 16391, -0x1.6b6d03d53d1p-2 /* -0.354908047 */, 697122143u},
    };
    for (const Row &row : rows) {
        seedRandom(row.seed);
        ASSERT_EQ(randomInt(), row.r1) << row.seed;
        ASSERT_EQ(randomInt(), row.r2) << row.seed;
        seedRandom(row.seed);
        EXPECT_EQ(gaussianRandom(0.0f, 1.0f), row.deviate) << row.seed;
        EXPECT_EQ(randomState(), row.after) << row.seed;
        ReferenceRandom ref(row.seed);  // the model the other tests lean on
        EXPECT_EQ(ref.gauss(0.0f, 1.0f), row.deviate) << row.seed;
        EXPECT_EQ(ref.state, row.after) << row.seed;
    }
}

TEST(GaussianRandom, ZeroSpreadReturnsTheMeanButStillDraws)
{
    seedRandom(12345);
    EXPECT_EQ(gaussianRandom(-0.7f, 0.0f), double(-0.7f));
    EXPECT_NE(randomState(), 12345u);
    seedRandom(99);
    EXPECT_EQ(displace(1.3f, 0.0f), double(1.3f));
    ReferenceRandom ref(99);
    ref.gauss(0.0f, 0.0f);
    EXPECT_EQ(randomState(), ref.state);
}

TEST(GaussianRandom, DeviatesHaveTheRequestedMeanAndSpread)
{
    seedRandom(7);
    const int n = 200000;
    double sum = 0, sumSq = 0;
    for (int k = 0; k < n; k++) {
        double g = gaussianRandom(3.0f, 0.5f);
        sum += g;
        sumSq += g * g;
    }
    double mean = sum / n, var = sumSq / n - mean * mean;
    EXPECT_NEAR(mean, 3.0, 0.01);
    EXPECT_NEAR(std::sqrt(var), 0.5, 0.01);
}

TEST(Displace, AddsTheDeviateInDoublePrecision)
{
    seedRandom(2024);
    double got = displace(0.1f, 0.3f);
    ReferenceRandom ref(2024);
    EXPECT_EQ(got, double(0.1f) + ref.gauss(0.0f, 0.3f));
}
