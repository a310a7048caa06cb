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

float nextSpread(float spread, float h)
{
    return static_cast<float>(spread * std::pow(0.5, h * 0.5));
}

void generateTerrainOn(TerrainGrid g, int level, float h, int mountain)
{
    resetGridOn(g);
    Point3 *const v = g.points;
    const int side = g.last + 1, last = g.last;
    // The first pass's one square spans the grid, so pass k visits 2^(k-1) x 2^(k-1)
    // squares in the same row-major order whatever the grid's size.
    int step = last, half = last / 2;
    float spread = 0.3f;
    for (int pass = 1; pass <= level; pass++) {
        spread = nextSpread(spread, h);
        for (int i = half; i < last; i += step) {
            Point3 *above = v + (i - half) * side, *row = v + i * side, *below = v + (i + half) * side;
            for (int j = half; j < last; j += step) {
                const Point3 &tl = above[j - half];
                const Point3 &tr = above[j + half];
                const Point3 &bl = below[j - half];
                const Point3 &br = below[j + half];
                // Shared edges are made once: by the square above or to the left.
                if (i == half)
                    midpoint(v[j], v[j - half], v[j + half], spread);
                if (j == half)
                    midpoint(row[0], above[0], below[0], spread);
                midpoint(below[j], bl, br, spread);
                midpoint(row[j + half], tr, br, spread);

                Point3 &c = row[j];
                const Point3 &top = above[j];
                const Point3 &bottom = below[j];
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
        shapeMountainOn(g, level, h);
}

void generateTerrainWith(int level, float h, int mountain)
{
    generateTerrainOn(viewerGrid(), level, h, mountain);
}
