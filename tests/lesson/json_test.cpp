// formatStatsJson's bounds: the exact fit, one byte short, and the stated
// capacity for the largest texts any level, H and mode make.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lesson/lesson.h"

// The first call, with the full capacity, gives the length n that sizes the two tighter calls.
TEST(LessonJson, FitsExactlyOrReportsMinusOne)
{
    static char big[LESSON_JSON_CAPACITY], small[LESSON_JSON_CAPACITY];
    const unsigned states[] = {0u, 42u, 0xFFFFFFFFu};
    const float hs[] = {0.2f, 1.8f, 0.0200001f};
    for (unsigned rng : states)
        for (float h : hs)
            for (int level = 1; level <= 6; level++)
                for (int mountain = 0; mountain <= 1; mountain++) {
                    // 4294967295 is the largest 32-bit seed, so its ten digits take the most room.
                    int n = formatStatsJson(big, sizeof big, 4294967295u, rng, level, h, mountain);
                    ASSERT_GT(n, 0);
                    ASSERT_LT(n, LESSON_JSON_CAPACITY);
                    ASSERT_EQ(std::strlen(big), static_cast<std::size_t>(n));
                    // n leaves out the terminating zero, so a text of 500 characters needs a size
                    // of 501.
                    EXPECT_EQ(formatStatsJson(small, n + 1, 4294967295u, rng, level, h, mountain), n);
                    EXPECT_EQ(std::memcmp(small, big, n + 1), 0);
                    EXPECT_EQ(formatStatsJson(small, n, 4294967295u, rng, level, h, mountain), -1);
                    // The call before left a full text here, so an empty string shows that the
                    // refused call cleared it.
                    EXPECT_EQ(small[0], '\0');
                }
    EXPECT_EQ(formatStatsJson(small, 0, 1u, 1u, 1, 0.6f, 1), -1);
    EXPECT_EQ(formatStatsJson(nullptr, 100, 1u, 1u, 1, 0.6f, 1), -1);
}

// lessonJsonCapacity holds the longest text a record can give: every double of
// 17 digits and a three-digit exponent, every count at its widest, the finest
// lattice's 2048 rings twice, the histogram's 40 bins and a full crease map.
TEST(LessonJson, TheStatedCapacityHoldsTheLongestRecord)
{
    static LessonStats st;
    static LessonEnsemble e;
    const double longest = -1.2345678901234567e-300;
    for (int lattice : {1, 6, 10, 12}) {
        SCOPED_TRACE(testing::Message() << "lattice " << lattice);
        st = LessonStats{};
        st.level = lattice < 6 ? lattice : 6;
        st.h = 1.40000010f;
        st.mountain = 1;
        st.lattice = lattice;
        for (int k = 0; k < lattice; k++) {
            st.passes[k] = LessonPass{k + 1, 0.123456789f, 2147483647, longest};
            st.lags[k] = 1 << k;
            st.structure[k] = longest;
        }
        st.hasSlope = st.hasSpectrumSlope = st.hasWindowedSlope = 1;
        st.slope = st.spectrumSlope = st.windowedSlope = st.shapingRms = longest;
        st.shapingCount = 2147483647;
        st.binCount = LESSON_MAX_BINS;
        for (int i = 0; i <= LESSON_MAX_BINS; i++)
            st.edges[i] = longest;
        for (int i = 0; i < LESSON_MAX_BINS; i++)
            st.counts[i] = 2147483647;
        st.ringCount = 1 << (lattice - 1);
        for (int i = 0; i < st.ringCount; i++) {
            st.waves[i] = i + 1;
            st.power[i] = st.windowed[i] = longest;
        }
        e = LessonEnsemble{};
        e.terrains = e.slopeCount = e.windowedCount = 2147483647;
        e.slopeMean = e.slopeSd = e.windowedMean = e.windowedSd = e.creaseRatio = longest;
        e.hasCreaseRatio = 1;
        e.side = GRID_N;
        for (auto &row : e.creaseMap)
            for (double &v : row)
                v = longest;
        for (int withEnsemble = 0; withEnsemble <= 1; withEnsemble++) {
            int capacity = lessonJsonCapacity(lattice, withEnsemble);
            std::vector<char> out(static_cast<std::size_t>(capacity));
            int n = formatLessonJson(out.data(), capacity, 4294967295u, 4294967295u, st, withEnsemble ? &e : nullptr);
            ASSERT_GT(n, 0) << "with ensemble " << withEnsemble;
            // Not wasteful either: the bound stays within a quarter of the longest text.
            EXPECT_LT(capacity, n + n / 4 + 8192) << "with ensemble " << withEnsemble;
        }
    }
}
