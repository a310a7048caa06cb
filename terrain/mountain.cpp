// Mountain shaping: pulls a fresh fractal onto a cone of height 2 over the
// unit disc, keeping roughness in proportion to the distance from the cone.
#include "terrain/terrain.h"

#include <cmath>

double coneHeight(float x, float y)
{
    float r = static_cast<float>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
    if (r > 1.0f)
        return 0.0;
    return 2.0 * (1.0 - r);
}

void shapeMountainOn(TerrainGrid g, int level, float h)
{
    int s = latticeStepOn(g, level);
    const int side = g.last + 1;
    for (int row = 0; row <= g.last; row += s) {
        for (int col = 0; col <= g.last; col += s) {
            Point3 &p = g.points[row * side + col];
            double t = coneHeight(p.x, p.y);
            double diff = t - p.z;
            float d = static_cast<float>(diff);
            float spread = static_cast<float>(std::fabs(diff) * 0.3 / (h + 1.0));
            p.z = static_cast<float>(p.z + gaussianRandom(d, spread));
        }
    }
}

void shapeMountainWith(int level, float h)
{
    shapeMountainOn(viewerGrid(), level, h);
}
