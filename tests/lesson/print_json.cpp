// For the JSON check: per case (rng level h mountain from the arguments, in
// fours) the JSON text on one line, then the lesson's record in hexadecimal
// floating form on the next, so a real JSON reader can compare them exactly.
#include <cstdio>
#include <cstdlib>

#include "lesson/lesson.h"

int main(int argc, char **argv)
{
    static char json[LESSON_JSON_CAPACITY];
    for (int a = 1; a + 3 < argc; a += 4) {
        unsigned rng = static_cast<unsigned>(std::strtoul(argv[a], nullptr, 10));
        int level = std::atoi(argv[a + 1]);
        float h = std::strtof(argv[a + 2], nullptr);
        int mountain = std::atoi(argv[a + 3]);
        if (formatStatsJson(json, sizeof json, 77u, rng, level, h, mountain) < 0)
            return 1;
        std::printf("%s\n", json);
        const LessonStats &st = computeLessonStats(rng, level, h, mountain);
        std::printf("%a", static_cast<double>(st.h));
        for (int k = 0; k < level; k++)
            std::printf(" %a %d %a", static_cast<double>(st.passes[k].spread), st.passes[k].count, st.passes[k].rms);
        for (int i = 0; i < level; i++)
            std::printf(" %a", st.structure[i]);
        std::printf(" %a %a", st.hasSlope ? st.slope : 0.0, st.shapingRms);
        std::printf(" %d", st.ringCount);
        for (int i = 0; i < st.ringCount; i++)
            std::printf(" %a", st.power[i]);
        std::printf(" %a", st.hasSpectrumSlope ? st.spectrumSlope : 0.0);
        for (int i = 0; i < st.ringCount; i++)
            std::printf(" %a", st.windowed[i]);
        std::printf(" %a", st.hasWindowedSlope ? st.windowedSlope : 0.0);
        std::printf(" %d", st.binCount);
        for (int i = 0; i <= st.binCount; i++)
            std::printf(" %a", st.edges[i]);
        for (int i = 0; i < st.binCount; i++)
            std::printf(" %d", st.counts[i]);
        std::printf("\n");
    }
    return 0;
}
