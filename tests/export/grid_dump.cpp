// The heights a terrain-export test expects, made without the export library:
// the viewer's own keys from its start, or one synthesis from a stream state.
// Usage: export_grid_dump --keys SEED LETTERS | --rng STATE LEVEL H MOUNTAIN
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <GL/glut.h>

#include "app/viewer.h"
#include "input/input.h"
#include "terrain/terrain.h"

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--keys") == 0) {
        seedRandom(static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)));
        generateTerrain();
        for (const char *c = argv[3]; *c; c++) {
            if (*c == 'u')
                runSpecialKey(GLUT_KEY_UP);
            else if (*c == 'd')
                runSpecialKey(GLUT_KEY_DOWN);
            else
                runKey(static_cast<unsigned char>(*c));
        }
    } else if (argc == 6 && std::strcmp(argv[1], "--rng") == 0) {
        viewer.detailLevel = std::atoi(argv[3]);
        viewer.hValue = std::strtof(argv[4], nullptr);
        viewer.mountainMode = std::atoi(argv[5]);
        seedRandom(static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)));
        generateTerrain();
    } else {
        std::fprintf(stderr, "usage: %s --keys SEED LETTERS | --rng STATE LEVEL H MOUNTAIN\n", argv[0]);
        return 2;
    }
    // First line: level, H, mountain, coloured; then one line per lattice row.
    std::printf("%d %.9g %d %d\n", viewer.detailLevel, static_cast<double>(viewer.hValue), viewer.mountainMode,
                viewer.coloredMode);
    int s = latticeStep(viewer.detailLevel);
    for (int i = 0; i <= GRID_MAX; i += s) {
        for (int j = 0; j <= GRID_MAX; j += s)
            std::printf("%s%.9g", j ? " " : "", static_cast<double>(heightGrid[i][j].z));
        std::printf("\n");
    }
    return 0;
}
