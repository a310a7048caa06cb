// The heights the lesson's measures are checked against, made by the terrain
// module alone (no lesson code): a refined lattice before and after the cone,
// a run of terrains each from the stream state the one before left, and deviates.
// Usage: lesson_lattice_dump --refined STATE N H MOUNTAIN | --terrains STATE LEVEL H MOUNTAIN COUNT
//        | --deviates STATE COUNT          (every number in hexadecimal floating form)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "terrain/terrain.h"

static void printLattice(TerrainGrid g, int step, bool cone)
{
    for (int r = 0; r <= g.last; r += step)
        for (int c = 0; c <= g.last; c += step) {
            const Point3 &p = gridAt(g, r, c);
            double v = cone ? coneHeight(p.x, p.y) : static_cast<double>(p.z);
            std::printf("%s%a", r || c ? " " : "", v);
        }
    std::printf("\n");
}

int main(int argc, char **argv)
{
    if (argc == 6 && std::strcmp(argv[1], "--refined") == 0) {
        std::uint32_t state = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
        int n = std::atoi(argv[3]), mountain = std::atoi(argv[5]);
        float h = std::strtof(argv[4], nullptr);
        std::vector<Point3> points(static_cast<std::size_t>(gridSide(n)) * gridSide(n));
        TerrainGrid g = {points.data(), 1 << n};
        float spread = 0.3f;
        for (int k = 1; k <= n; k++) {
            spread = nextSpread(spread, h);
            std::printf("%s%a", k > 1 ? " " : "", static_cast<double>(spread));
        }
        std::printf("\n");
        seedRandom(state);
        generateTerrainOn(g, n, h, 0);
        printLattice(g, 1, false);
        if (mountain)
            shapeMountainOn(g, n, h);
        printLattice(g, 1, false);
        if (mountain)
            printLattice(g, 1, true);
        else
            std::printf("\n");
    } else if (argc == 7 && std::strcmp(argv[1], "--terrains") == 0) {
        std::uint32_t state = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
        int level = std::atoi(argv[3]), mountain = std::atoi(argv[5]), count = std::atoi(argv[6]);
        float h = std::strtof(argv[4], nullptr);
        seedRandom(state);
        for (int t = 0; t < count; t++) {
            generateTerrainWith(level, h, mountain);
            printLattice(viewerGrid(), latticeStep(level), false);
        }
    } else if (argc == 4 && std::strcmp(argv[1], "--deviates") == 0) {
        seedRandom(static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)));
        long count = std::atol(argv[3]);
        for (long i = 0; i < count; i++)
            std::printf("%s%a", i ? " " : "", gaussianRandom(0.0f, 1.0f));
        std::printf("\n%u\n", randomState());
    } else {
        std::fprintf(stderr,
                     "usage: %s --refined STATE N H MOUNTAIN | --terrains STATE LEVEL H MOUNTAIN COUNT | "
                     "--deviates STATE COUNT\n",
                     argv[0]);
        return 2;
    }
    return 0;
}
