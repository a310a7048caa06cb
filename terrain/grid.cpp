// The height grid and its reset: the one terrain of the program, static for
// the life of the process.
#include "terrain/terrain.h"

#include <cmath>

Point3 heightGrid[GRID_N][GRID_N];

int latticeStep(int level)
{
    // 2^level as a floating value, truncated, then integer division.
    return GRID_MAX / static_cast<int>(std::pow(2.0, level));
}

void resetGrid()
{
    for (int row = 0; row < GRID_N; row++)
        for (int col = 0; col < GRID_N; col++)
            heightGrid[row][col] = Point3{0.0f, 0.0f, 0.0f};
    heightGrid[0][0] = Point3{-1.0f, 1.0f, 0.0f};
    heightGrid[0][GRID_MAX] = Point3{1.0f, 1.0f, 0.0f};
    heightGrid[GRID_MAX][0] = Point3{-1.0f, -1.0f, 0.0f};
    heightGrid[GRID_MAX][GRID_MAX] = Point3{1.0f, -1.0f, 0.0f};
}
