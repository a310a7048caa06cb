// Random midpoint displacement over the height grid: one pass per level,
// squares halved each pass, every new vertex an average plus a Gaussian
// offset whose spread shrinks by 0.5^(H/2) per pass.
#include "terrain/terrain.h"

#include <cmath>

// M from A and B: planar mean, height mean plus an offset. Averages are
// formed in double and rounded once; the height is rounded once at the store.
static void midpoint(Point3 &m, const Point3 &a, const Point3 &b, float spread)
{
    m.x = static_cast<float>((static_cast<double>(a.x) + b.x) / 2.0);
    m.y = static_cast<float>((static_cast<double>(a.y) + b.y) / 2.0);
    float mean = static_cast<float>((static_cast<double>(a.z) + b.z) / 2.0);
    m.z = static_cast<float>(displace(mean, spread));
}

void generateTerrainWith(int level, float h, int mountain)
{
    resetGrid();
    int step = GRID_MAX, half = GRID_MAX / 2;
    float spread = 0.3f;
    for (int pass = 1; pass <= level; pass++) {
        spread = static_cast<float>(spread * std::pow(0.5, h * 0.5));
        for (int i = half; i < GRID_MAX; i += step) {
            for (int j = half; j < GRID_MAX; j += step) {
                const Point3 &tl = heightGrid[i - half][j - half];
                const Point3 &tr = heightGrid[i - half][j + half];
                const Point3 &bl = heightGrid[i + half][j - half];
                const Point3 &br = heightGrid[i + half][j + half];
                // Shared edges are made once: by the square above or to the left.
                if (i == half)
                    midpoint(heightGrid[0][j], heightGrid[0][j - half], heightGrid[0][j + half], spread);
                if (j == half)
                    midpoint(heightGrid[i][0], heightGrid[i - half][0], heightGrid[i + half][0], spread);
                midpoint(heightGrid[i + half][j], bl, br, spread);
                midpoint(heightGrid[i][j + half], tr, br, spread);

                Point3 &c = heightGrid[i][j];
                const Point3 &top = heightGrid[i - half][j];
                const Point3 &bottom = heightGrid[i + half][j];
                c.x = static_cast<float>((static_cast<double>(top.x) + bottom.x) / 2.0);
                c.y = static_cast<float>((static_cast<double>(top.y) + bottom.y) / 2.0);
                double sum = static_cast<double>(tl.z) + tr.z + bl.z + br.z;
                c.z = static_cast<float>(displace(static_cast<float>(sum / 4.0), spread));
            }
        }
        step /= 2;
        half /= 2;
    }
    if (mountain)
        shapeMountainWith(level, h);
}
