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
    seedRandom(0xFFFFFFF0u);   // wraps on the first step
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
