// The height grid and its reset: the viewer's one terrain, static for the
// life of the process, and the same reset on a grid of any size.
#include "terrain/terrain.h"

#include <cmath>

Point3 heightGrid[GRID_N][GRID_N];

TerrainGrid viewerGrid()
{
    return TerrainGrid{&heightGrid[0][0], GRID_MAX};
}

int gridSide(int n)
{
    return (1 << n) + 1;
}

int latticeStepOn(TerrainGrid g, int level)
{
    // 2^level as a floating value, truncated, then integer division.
    return g.last / static_cast<int>(std::pow(2.0, level));
}

int latticeStep(int level)
{
    return latticeStepOn(viewerGrid(), level);
}

void resetGridOn(TerrainGrid g)
{
    const int side = g.last + 1;
    for (int row = 0; row < side; row++)
        for (int col = 0; col < side; col++)
            g.points[row * side + col] = Point3{0.0f, 0.0f, 0.0f};
    g.points[0] = Point3{-1.0f, 1.0f, 0.0f};
    g.points[g.last] = Point3{1.0f, 1.0f, 0.0f};
    g.points[g.last * side] = Point3{-1.0f, -1.0f, 0.0f};
    g.points[g.last * side + g.last] = Point3{1.0f, -1.0f, 0.0f};
}

void resetGrid()
{
    resetGridOn(viewerGrid());
}
