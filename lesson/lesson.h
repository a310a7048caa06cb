// How a terrain was made: its synthesis replayed step by step from the random
// stream's state, the offsets each pass drew, its roughness measured against H
// on the viewer's lattice or a refined one, an ensemble's creases, and a Fourier-
// filtered surface beside it, as records and as JSON text. No GL, no heap.
#ifndef LESSON_LESSON_H
#define LESSON_LESSON_H

#include <cstdint>

#include "terrain/terrain.h"

// Bytes that always hold formatStatsJson's text and its NUL, any level 1..6, H, mode.
constexpr int LESSON_JSON_CAPACITY = 12288;

// Histogram bins at most; edges are tenths, 0.5 and 1.7 always among them.
constexpr int LESSON_MAX_BINS = 40;

// Passes of a measured lattice at most: a terrain refined to level 12.
constexpr int LESSON_MAX_PASSES = TERRAIN_LEVEL_MAX;

// Rings of the power spectrum at most: wave numbers 1..2048 on the 4097-a-side lattice.
constexpr int LESSON_MAX_RINGS = (1 << TERRAIN_LEVEL_MAX) / 2;

// One subdivision pass k: the float spread it used, how many offsets it drew
// and their root mean square (stored height minus the float average, in double).
struct LessonPass {
    int pass;
    float spread;
    int count;
    double rms;
};

// Everything the lesson says about the terrain of (rngState, level, h, mountain),
// measured on the lattice of 2^lattice + 1 vertices a side.
struct LessonStats {
    int level;                             // 1..6
    float h;                               // as given
    int mountain;                          // 0 or 1 (always 0 for the Fourier surface)
    int lattice;                           // level of the lattice measured: level, or the refined 7..12
    int fourier;                           // 0 midpoint displacement, 1 Fourier filtering
    LessonPass passes[LESSON_MAX_PASSES];  // passes[k-1] for k = 1..lattice
    int lags[LESSON_MAX_PASSES];           // lags[i] = 2^i lattice steps, i < lattice
    double structure[LESSON_MAX_PASSES];   // S(lags[i]): mean squared height difference
    int hasSlope;                          // 0 at level 1 (one lag), else 1
    double slope;                          // least-squares slope of ln S against ln r
    int shapingCount;                      // lattice vertices pulled toward the cone (0 off mountain)
    double shapingRms;                     // rms of final height minus cone height over them
    int binCount;                          // 1..LESSON_MAX_BINS
    double edges[LESSON_MAX_BINS + 1];     // increasing; bin i is [edges[i], edges[i+1])
    int counts[LESSON_MAX_BINS];           // lattice vertices per bin; sum (2^lattice+1)^2
    int ringCount;                      // n / 2 for the n = 2^lattice side of the lattice less its last row and column
    int waves[LESSON_MAX_RINGS];        // waves[i] = i + 1, cycles across the grid
    double power[LESSON_MAX_RINGS];     // mean |F|^2 / n^4 over ring i of the mean-free heights' DFT
    int hasSpectrumSlope;               // 0 at level 1 (one ring), else 1
    double spectrumSlope;               // least-squares slope of ln P against ln k; the rule: -(H + 2)
    double windowed[LESSON_MAX_RINGS];  // the same of the mean-free heights times w(row) w(col), w Hann's
    int hasWindowedSlope;               // 1 when k = 2..n/4 holds two rings or more (n >= 16), else 0
    double windowedSlope;               // least-squares slope of ln windowed against ln k over k = 2..n/4
    std::uint32_t rngAfter;             // the random stream's state that the synthesis left
};

// What an ensemble of terrains like one says: terrain 1 from the given stream state,
// terrain t + 1 from the state terrain t's synthesis left, each at the same level, H,
// mode and method, on the viewer's lattice.
struct LessonEnsemble {
    int terrains;               // 0 (nothing measured yet, the rest 0) or more
    int slopeCount;             // terrains with an S(r) slope (all, or 0 at level 1)
    double slopeMean, slopeSd;  // over them; sd the sample's (n - 1), needs two
    int windowedCount;          // terrains with a windowed spectrum slope (all, or 0 below n = 16)
    double windowedMean, windowedSd;
    int hasCreaseRatio;                // 1 from level 3 up (a vertex on no line exists), else 0
    double creaseRatio;                // curvature across the lines n/4, n/2, 3n/4 against elsewhere
    int side;                          // 2^level + 1: creaseMap's rows and columns in use
    double creaseMap[GRID_N][GRID_N];  // mean of the squared second differences across the row
                                       // and across the column at each interior vertex; 0 on the border
};

// Doubles of work space that a lattice of level 0..12 needs: 2 n^2 for n = 2^lattice.
long lessonWorkDoubles(int lattice);

// Bytes that hold formatLessonJson's text and its NUL for a lattice of that level,
// with an ensemble or without.
int lessonJsonCapacity(int lattice, int withEnsemble);

// ln x for finite x > 0, e^x for |x| < 700 and cos(pi num / den) for 0 <= num <= den,
// from + - * / alone: every build, native or wasm at any optimisation, gets the
// same bits. Within a few units in the last place.
double lessonLog(double x);
double lessonExp(double x);
double lessonCosPi(long num, long den);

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

// The lesson's buffer as a grid (last = 64), for the module's own synthesis on it.
TerrainGrid lessonGridOn();

// Exchanges heightGrid and the lesson's buffer vertex by vertex; a second call undoes it.
void swapLessonGrid();

// Least-squares slope of log y against log x over n > 1 points, every x and y
// above 0: the fit of S(r) and of P(k), in double precision (lessonLog).
double logLogSlope(const int *x, const double *y, int n);

// The power spectra, plain and Hann-windowed, of the level's lattice heights on g
// (its last row and column dropped, the mean removed) into st's ring fields and slopes.
void measureSpectrum(const Point3 (*g)[GRID_N], int level, LessonStats *st);

// The forward 2-D DFT of re + i im, n x n row-major (n a power of two 1..4096), in place.
void lessonFft2(double *re, double *im, int n);

// The module's own work space: lessonWorkDoubles(6) doubles, for lattices up to 64 a side.
double *lessonSmallWork();

// The same for the lattice of step `step` on g (n = g.last / step, a power of two
// 2..4096), by a radix-2 FFT in work (lessonWorkDoubles of log2 n doubles).
void measureSpectrumOn(TerrainGrid g, int step, LessonStats *st, double *work);

// Computes the stats of the terrain from (rngState, level 1..6, h, mountain 0/1);
// heightGrid and the random state are left as they were. The record is static.
const LessonStats &computeLessonStats(std::uint32_t rngState, int level, float h, int mountain);

// The same for midpoint displacement (fourier 0) or the Fourier surface (1) of the
// viewer's lattice, made in the lesson's buffer, which is left holding it.
const LessonStats &computeLessonStatsWith(std::uint32_t rngState, int level, float h, int mountain, int fourier);

// The stats of the terrain of (rngState, level 1..6, h, mountain) made on g, the
// caller's grid, continued to level log2(g.last) (level..12) and measured on all of
// it; fourier 1 makes the Fourier surface of that side instead (always a landscape).
// work: lessonWorkDoubles(log2 g.last) doubles. g is left holding the terrain measured,
// heightGrid and the random state as they were. The record is the same static one.
const LessonStats &computeLessonStatsOn(TerrainGrid g, std::uint32_t rngState, int level, float h, int mountain,
                                        int fourier, double *work);

// The stats as one JSON object into out (NUL-terminated); returns the length without
// the NUL, or -1 if it does not fit in capacity bytes. Doubles print so they read back
// (strtod) as the same double, h and spreads so they read back (strtof) as the same float.
int formatStatsJson(char *out, int capacity, unsigned seed, unsigned rngState, int level, float h, int mountain);

// The same for a record already computed, with "ensemble" added when ensemble is not null.
int formatLessonJson(char *out, int capacity, unsigned seed, unsigned rngState, const LessonStats &st,
                     const LessonEnsemble *ensemble);

// The ensemble of `terrains` (0 or more) terrains of (rngState, level 1..6, h, mountain,
// fourier 0/1) on the viewer's lattice; heightGrid and the random state are left as they
// were. The record is static; lessonEnsembleAdd extends it by more terrains, continuing
// the stream where its last terrain left it, as if begun with the total.
const LessonEnsemble &computeLessonEnsemble(std::uint32_t rngState, int level, float h, int mountain, int fourier,
                                            int terrains);
const LessonEnsemble &lessonEnsembleAdd(int terrains);

// Fourier filtering on g (g.last = 2^N for level..N, 1..12): n = 2^level deviates
// squared from rngState by gaussianRandom(0, 1), row-major, filtered by |k|^-(H+2)/2
// in their 2-D DFT (DC zeroed), the inverse's real part scaled to the standard deviation
// of the midpoint landscape of (rngState, level, h) less its last row and column;
// lattice vertex (i, j) of step g.last / n takes sample (i mod n, j mod n), stored as a
// float. work: lessonWorkDoubles(level) doubles. Returns the stream's state after the
// n^2 deviates; the random state itself is left as it was.
std::uint32_t fourierTerrainOn(TerrainGrid g, int level, std::uint32_t rngState, float h, double *work);

// The Fourier surface of (rngState, level 1..6, h) into the lesson's buffer, as
// replayLessonStep leaves a step there; heightGrid and the random state as they were.
void replayFourier(std::uint32_t rngState, int level, float h);

#endif
