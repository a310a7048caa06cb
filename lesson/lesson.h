// How a terrain was made: its synthesis replayed step by step from the random
// stream's state, the offsets each pass drew, its roughness measured against H
// and its heights counted, as records and as one JSON text. No GL, no heap.
#ifndef LESSON_LESSON_H
#define LESSON_LESSON_H

#include <cstdint>

#include "terrain/terrain.h"

// Bytes that always hold formatStatsJson's text and its NUL, any level 1..6, H, mode.
constexpr int LESSON_JSON_CAPACITY = 8192;

// Histogram bins at most; edges are tenths, 0.5 and 1.7 always among them.
constexpr int LESSON_MAX_BINS = 40;

// Rings of the power spectrum at most: wave numbers 1..32 on the level-6 lattice.
constexpr int LESSON_MAX_RINGS = 32;

// One subdivision pass k: the float spread it used, how many offsets it drew
// and their root mean square (stored height minus the float average, in double).
struct LessonPass {
    int pass;
    float spread;
    int count;
    double rms;
};

// Everything the lesson says about the terrain of (rngState, level, h, mountain).
struct LessonStats {
    int level;                          // 1..6
    float h;                            // as given
    int mountain;                       // 0 or 1
    LessonPass passes[6];               // passes[k-1] for k = 1..level
    int lags[6];                        // lags[i] = 2^i lattice steps, i < level
    double structure[6];                // S(lags[i]): mean squared height difference
    int hasSlope;                       // 0 at level 1 (one lag), else 1
    double slope;                       // least-squares slope of ln S against ln r
    int shapingCount;                   // lattice vertices pulled toward the cone (0 off mountain)
    double shapingRms;                  // rms of final height minus cone height over them
    int binCount;                       // 1..LESSON_MAX_BINS
    double edges[LESSON_MAX_BINS + 1];  // increasing; bin i is [edges[i], edges[i+1])
    int counts[LESSON_MAX_BINS];        // lattice vertices per bin; sum (2^L+1)^2
    int ringCount;                      // n / 2 for the n = 2^L side of the lattice less its last row and column
    int waves[LESSON_MAX_RINGS];        // waves[i] = i + 1, cycles across the grid
    double power[LESSON_MAX_RINGS];     // mean |F|^2 / n^4 over ring i of the mean-free heights' DFT
    int hasSpectrumSlope;               // 0 at level 1 (one ring), else 1
    double spectrumSlope;               // least-squares slope of ln P against ln k; the rule: -(H + 2)
};

// Steps of the lesson: the flat start, one per pass, then the cone in mountain mode.
int lessonStepCount(int level, int mountain);

// Level whose lattice a step is drawn on: 0 for the start (one cell), k after pass k,
// the level itself for the shaping step.
int lessonStepLevel(int level, int step);

// The grid after step 0..lessonStepCount-1 of the synthesis from rngState, into the
// lesson's own buffer; heightGrid and the random state are left as they were.
void replayLessonStep(std::uint32_t rngState, int level, float h, int mountain, int step);

// The lesson's buffer, as the last replayLessonStep left it (rows, then columns).
const Point3 (*lessonGrid())[GRID_N];

// Exchanges heightGrid and the lesson's buffer vertex by vertex; a second call undoes it.
void swapLessonGrid();

// Least-squares slope of log y against log x over n > 1 points, every x and y
// above 0: the fit of S(r) and of P(k), in double precision.
double logLogSlope(const int *x, const double *y, int n);

// The power spectrum of the level's lattice heights on g (its last row and
// column dropped, the mean removed) into st's ring fields and spectrum slope.
void measureSpectrum(const Point3 (*g)[GRID_N], int level, LessonStats *st);

// Computes the stats of the terrain from (rngState, level 1..6, h, mountain 0/1);
// heightGrid and the random state are left as they were. The record is static.
const LessonStats &computeLessonStats(std::uint32_t rngState, int level, float h, int mountain);

// The stats as one JSON object into out (NUL-terminated); returns the length without
// the NUL, or -1 if it does not fit in capacity bytes. Doubles print so they read back
// (strtod) as the same double, h and spreads so they read back (strtof) as the same float.
int formatStatsJson(char *out, int capacity, unsigned seed, unsigned rngState, int level, float h, int mountain);

#endif
