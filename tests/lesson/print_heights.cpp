// For the spectrum check: per case (rng level h mountain from the arguments, in
// fours) the JSON text on one line, then the terrain's lattice heights, rows
// then columns, in hexadecimal floating form on the next.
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
        replayLessonStep(rng, level, h, mountain, lessonStepCount(level, mountain) - 1);
        const Point3(*g)[GRID_N] = lessonGrid();
        int s = latticeStep(level);
        for (int row = 0; row <= GRID_MAX; row += s)
            for (int col = 0; col <= GRID_MAX; col += s)
                std::printf("%s%a", row || col ? " " : "", static_cast<double>(g[row][col].z));
        std::printf("\n");
    }
    return 0;
}
