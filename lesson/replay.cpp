// The lesson's one step buffer: a synthesis replayed from the random stream's
// state up to a chosen step, made and handed over without touching the caller's
// heightGrid or random state.
#include "lesson/lesson.h"

#include <utility>

static Point3 stepGrid[GRID_N][GRID_N];

int lessonStepCount(int level, int mountain)
{
    return level + 1 + (mountain ? 1 : 0);
}

int lessonStepLevel(int level, int step)
{
    if (step < 0)
        return 0;
    return step > level ? level : step;
}

void swapLessonGrid()
{
    for (int row = 0; row < GRID_N; row++)
        for (int col = 0; col < GRID_N; col++)
            std::swap(heightGrid[row][col], stepGrid[row][col]);
}

const Point3 (*lessonGrid())[GRID_N]
{
    return stepGrid;
}

TerrainGrid lessonGridOn()
{
    return TerrainGrid{&stepGrid[0][0], GRID_MAX};
}

void replayFourier(std::uint32_t rngState, int level, float h)
{
    fourierTerrainOn(lessonGridOn(), level, rngState, h, lessonSmallWork());
}

void replayLessonStep(std::uint32_t rngState, int level, float h, int mountain, int step)
{
    // Pass k of a level-L synthesis draws exactly what a level-k synthesis from
    // the same state draws, so the grid after pass k is a level-k synthesis.
    int passes = step < 0 ? 0 : (step > level ? level : step);
    int shape = (mountain && step > level) ? 1 : 0;
    std::uint32_t saved = randomState();
    swapLessonGrid();  // the buffer keeps the caller's grid meanwhile
    seedRandom(rngState);
    generateTerrainWith(passes, h, shape);
    swapLessonGrid();
    seedRandom(saved);
}
