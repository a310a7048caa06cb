// An ensemble of terrains like one, each from the stream state its forerunner
// left: the spread of their slopes, and where the method creases, the mean
// squared second difference across rows and columns at every lattice vertex.
#include "lesson/lesson.h"

#include <cmath>

static LessonEnsemble ensemble;

// The run being added to, and sums over its terrains so far: the squared second
// differences across the row and across the column at each vertex, and Welford's
// running mean and sum of squared deviations of each slope.
static std::uint32_t nextState;
static int runLevel, runMountain, runFourier;
static float runH;
static double rowSum[GRID_N][GRID_N], colSum[GRID_N][GRID_N];
static double slopeM2, windowedM2;

static void welford(double x, int *count, double *mean, double *m2)
{
    (*count)++;
    double d = x - *mean;
    *mean += d / *count;
    *m2 += d * (x - *mean);
}

// The crease map and ratio from the sums: the lines are the rows and columns at
// multiples of n/4; across them, a line column's row term and a line row's column
// term; elsewhere, half the map at vertices on neither.
static void summarize()
{
    const int n = 1 << runLevel, t = ensemble.terrains;
    if (t == 0)
        return;
    const int line = n / 4;
    double across = 0.0, elsewhere = 0.0;
    long acrossCount = 0, elsewhereCount = 0;
    for (int i = 0; i <= n; i++)
        for (int j = 0; j <= n; j++) {
            ensemble.creaseMap[i][j] = (rowSum[i][j] + colSum[i][j]) / t;
            if (i == 0 || j == 0 || i == n || j == n || line == 0)
                continue;
            bool lineRow = i % line == 0, lineCol = j % line == 0;
            if (lineCol)
                across += rowSum[i][j], acrossCount++;
            if (lineRow)
                across += colSum[i][j], acrossCount++;
            if (!lineRow && !lineCol)
                elsewhere += (rowSum[i][j] + colSum[i][j]) / 2.0, elsewhereCount++;
        }
    ensemble.hasCreaseRatio = acrossCount > 0 && elsewhereCount > 0 && elsewhere > 0.0;
    ensemble.creaseRatio = ensemble.hasCreaseRatio
        ? (across / static_cast<double>(acrossCount)) / (elsewhere / static_cast<double>(elsewhereCount))
        : 0.0;
    ensemble.slopeSd = ensemble.slopeCount > 1 ? std::sqrt(slopeM2 / (ensemble.slopeCount - 1)) : 0.0;
    ensemble.windowedSd = ensemble.windowedCount > 1 ? std::sqrt(windowedM2 / (ensemble.windowedCount - 1)) : 0.0;
}

const LessonEnsemble &lessonEnsembleAdd(int terrains)
{
    const int n = 1 << runLevel, s = latticeStep(runLevel);
    for (int t = 0; t < terrains; t++) {
        const LessonStats &st = computeLessonStatsWith(nextState, runLevel, runH, runMountain, runFourier);
        nextState = st.rngAfter;
        ensemble.terrains++;
        if (st.hasSlope)
            welford(st.slope, &ensemble.slopeCount, &ensemble.slopeMean, &slopeM2);
        if (st.hasWindowedSlope)
            welford(st.windowedSlope, &ensemble.windowedCount, &ensemble.windowedMean, &windowedM2);
        const Point3(*g)[GRID_N] = lessonGrid();
        for (int i = 1; i < n; i++)
            for (int j = 1; j < n; j++) {
                double z = g[i * s][j * s].z;
                double across = g[i * s][(j - 1) * s].z - 2.0 * z + g[i * s][(j + 1) * s].z;
                double down = g[(i - 1) * s][j * s].z - 2.0 * z + g[(i + 1) * s][j * s].z;
                rowSum[i][j] += across * across;
                colSum[i][j] += down * down;
            }
    }
    summarize();
    return ensemble;
}

const LessonEnsemble &computeLessonEnsemble(std::uint32_t rngState, int level, float h, int mountain, int fourier,
                                            int terrains)
{
    nextState = rngState;
    runLevel = level, runH = h, runMountain = mountain ? 1 : 0, runFourier = fourier ? 1 : 0;
    ensemble = LessonEnsemble{};
    ensemble.side = (1 << level) + 1;
    slopeM2 = windowedM2 = 0.0;
    for (int i = 0; i < GRID_N; i++)
        for (int j = 0; j < GRID_N; j++)
            rowSum[i][j] = colSum[i][j] = 0.0;
    return lessonEnsembleAdd(terrains);
}
