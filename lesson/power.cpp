// The lesson's power spectrum: the lattice heights' 2-D discrete Fourier
// transform, averaged over rings of whole wave numbers, and its log-log slope.
// Twiddles come from square roots alone, so every build gets the same bits.
#include "lesson/lesson.h"

#include <cmath>

static const int SIDE_MAX = GRID_MAX;  // 64: the level-6 lattice without its last row and column

static double re[SIDE_MAX][SIDE_MAX], im[SIDE_MAX][SIDE_MAX];
static double cosTable[SIDE_MAX], sinTable[SIDE_MAX];

// cos and sin of 2 pi m / n for m < n, n a power of two up to 64: angles
// 2 pi / 2^j by the half-angle rule, combined bit by bit of m.
static void twiddles(int n)
{
    double c[7], s[7];  // c[j], s[j]: cos and sin of 2 pi / 2^j
    c[0] = 1.0, s[0] = 0.0;
    c[1] = -1.0, s[1] = 0.0;
    c[2] = 0.0, s[2] = 1.0;
    for (int j = 3; j < 7; j++) {
        c[j] = std::sqrt((1.0 + c[j - 1]) / 2.0);
        s[j] = s[j - 1] / (2.0 * c[j]);
    }
    int bits = 0;
    while ((1 << bits) < n)
        bits++;
    for (int m = 0; m < n; m++) {
        double cm = 1.0, sm = 0.0;
        for (int b = 0; b < bits; b++) {
            if (!(m & (1 << b)))
                continue;
            int j = bits - b;  // 2 pi 2^b / n = 2 pi / 2^j
            double cn = cm * c[j] - sm * s[j];
            double sn = sm * c[j] + cm * s[j];
            cm = cn, sm = sn;
        }
        cosTable[m] = cm;
        sinTable[m] = sm;
    }
}

// In place over re/im, n x n: each row's DFT, then each column's.
static void transform(int n)
{
    static double rowRe[SIDE_MAX], rowIm[SIDE_MAX];
    for (int pass = 0; pass < 2; pass++) {
        for (int a = 0; a < n; a++) {
            for (int k = 0; k < n; k++) {
                double sr = 0.0, si = 0.0;
                for (int j = 0; j < n; j++) {
                    double xr = pass ? re[j][a] : re[a][j];
                    double xi = pass ? im[j][a] : im[a][j];
                    int m = (j * k) % n;  // e^(-2 pi i jk / n)
                    sr += xr * cosTable[m] + xi * sinTable[m];
                    si += xi * cosTable[m] - xr * sinTable[m];
                }
                rowRe[k] = sr;
                rowIm[k] = si;
            }
            for (int k = 0; k < n; k++) {
                (pass ? re[k][a] : re[a][k]) = rowRe[k];
                (pass ? im[k][a] : im[a][k]) = rowIm[k];
            }
        }
    }
}

void measureSpectrum(const Point3 (*g)[GRID_N], int level, LessonStats *st)
{
    int n = 1 << level, s = latticeStep(level);
    double mean = 0.0;
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++)
            mean += g[r * s][c * s].z;
    mean /= static_cast<double>(n) * n;
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++) {
            re[r][c] = g[r * s][c * s].z - mean;
            im[r][c] = 0.0;
        }
    twiddles(n);
    transform(n);

    // Ring k holds the wave vectors (fx, fy), each in -n/2 + 1 .. n/2, with
    // k - 1/2 <= |f| < k + 1/2, that is k^2 - k + 1 <= fx^2 + fy^2 <= k^2 + k.
    int rings = n / 2;
    double sum[LESSON_MAX_RINGS] = {};
    int count[LESSON_MAX_RINGS] = {};
    double norm = static_cast<double>(n) * n * n * n;
    for (int a = 0; a < n; a++)
        for (int b = 0; b < n; b++) {
            int fx = a <= n / 2 ? a : a - n, fy = b <= n / 2 ? b : b - n;
            int f2 = fx * fx + fy * fy;
            for (int k = 1; k <= rings; k++)
                if (f2 >= k * k - k + 1 && f2 <= k * k + k) {
                    sum[k - 1] += (re[a][b] * re[a][b] + im[a][b] * im[a][b]) / norm;
                    count[k - 1]++;
                }
        }
    st->ringCount = rings;
    st->hasSpectrumSlope = rings > 1;
    for (int k = 1; k <= rings; k++) {
        st->waves[k - 1] = k;
        st->power[k - 1] = sum[k - 1] / count[k - 1];
        if (!(st->power[k - 1] > 0.0))
            st->hasSpectrumSlope = 0;
    }
    st->spectrumSlope = st->hasSpectrumSlope ? logLogSlope(st->waves, st->power, rings) : 0.0;
}
