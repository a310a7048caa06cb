// formatStatsJson's bounds: the exact fit, one byte short, and the stated
// capacity for the largest texts any level, H and mode make.
#include <gtest/gtest.h>

#include <cstring>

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
