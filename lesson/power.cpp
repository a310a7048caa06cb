// The lesson's power spectra: the lattice heights' 2-D discrete Fourier
// transform, plain and under a Hann window, averaged over rings of whole wave
// numbers, and their log-log slopes; and the radix-2 FFT they and the Fourier
// surface share. Twiddles come from square roots alone, so every build gets the same bits.
#include "lesson/lesson.h"

#include <cmath>

static const int SIDE_MAX = 1 << TERRAIN_LEVEL_MAX;  // 4096: the finest lattice less its last row and column

// Work space for lattices up to the viewer's 64 a side.
static double smallWork[2 * GRID_MAX * GRID_MAX];
static double cosTable[SIDE_MAX / 2], sinTable[SIDE_MAX / 2];
static int tableSide = 0;
static double lineRe[SIDE_MAX], lineIm[SIDE_MAX];
static double hann[SIDE_MAX];

long lessonWorkDoubles(int lattice)
{
    long n = 1L << lattice;
    return 2 * n * n;
}

// cos and sin of 2 pi m / n for m < n / 2, n a power of two up to 4096: angles
// 2 pi / 2^j by the half-angle rule, combined bit by bit of m.
static void twiddles(int n)
{
    if (tableSide == n)
        return;
    double c[TERRAIN_LEVEL_MAX + 1], s[TERRAIN_LEVEL_MAX + 1];  // c[j], s[j]: cos and sin of 2 pi / 2^j
    c[0] = 1.0, s[0] = 0.0;
    c[1] = -1.0, s[1] = 0.0;
    c[2] = 0.0, s[2] = 1.0;
    for (int j = 3; j <= TERRAIN_LEVEL_MAX; j++) {
        c[j] = std::sqrt((1.0 + c[j - 1]) / 2.0);
        s[j] = s[j - 1] / (2.0 * c[j]);
    }
    int bits = 0;
    while ((1 << bits) < n)
        bits++;
    for (int m = 0; m < n / 2; m++) {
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
    tableSide = n;
}

// In place over lineRe/lineIm, n points: X[k] = sum x[j] e^(-2 pi i jk / n),
// by decimation in time after the bit-reversed reordering.
static void fftLine(int n)
{
    for (int i = 1, j = 0; i < n; i++) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) {
            double t = lineRe[i];
            lineRe[i] = lineRe[j], lineRe[j] = t;
            t = lineIm[i];
            lineIm[i] = lineIm[j], lineIm[j] = t;
        }
    }
    for (int len = 2; len <= n; len *= 2) {
        int half = len / 2, stride = n / len;
        for (int i = 0; i < n; i += len)
            for (int k = 0; k < half; k++) {
                double wr = cosTable[k * stride], wi = -sinTable[k * stride];
                int a = i + k, b = a + half;
                double tr = lineRe[b] * wr - lineIm[b] * wi;
                double ti = lineRe[b] * wi + lineIm[b] * wr;
                lineRe[b] = lineRe[a] - tr;
                lineIm[b] = lineIm[a] - ti;
                lineRe[a] += tr;
                lineIm[a] += ti;
            }
    }
}

// The forward 2-D DFT of re + i im, n x n row-major, in place: each row, then each column.
void lessonFft2(double *re, double *im, int n)
{
    twiddles(n);
    for (int pass = 0; pass < 2; pass++)
        for (int a = 0; a < n; a++) {
            long at = pass ? a : static_cast<long>(a) * n, step = pass ? n : 1;
            for (int j = 0; j < n; j++) {
                lineRe[j] = re[at + j * step];
                lineIm[j] = im[at + j * step];
            }
            fftLine(n);
            for (int j = 0; j < n; j++) {
                re[at + j * step] = lineRe[j];
                im[at + j * step] = lineIm[j];
            }
        }
}

// Ring k of a wave vector f: k - 1/2 <= |f| < k + 1/2, that is
// k^2 - k + 1 <= f^2 <= k^2 + k for whole f^2.
static int ringOf(long f2)
{
    long k = static_cast<long>(std::sqrt(static_cast<double>(f2)));
    while (k * k + k < f2)
        k++;
    while (k > 0 && k * k - k + 1 > f2)
        k--;
    return static_cast<int>(k);
}

void measureSpectrumOn(TerrainGrid g, int step, LessonStats *st, double *work)
{
    int n = g.last / step;
    long nn = static_cast<long>(n) * n;
    double mean = 0.0;
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++)
            mean += gridAt(g, r * step, c * step).z;
    mean /= static_cast<double>(nn);
    // Hann's window of n points, numpy's hanning(n): 0.5 - 0.5 cos(2 pi i / (n - 1)).
    for (int i = 0; i < n; i++)  // n >= 2, so n - 1 >= 1
        hann[i] = 0.5 - 0.5 * lessonCosPi(2L * i <= n - 1 ? 2L * i : 2L * (n - 1 - i), n - 1);
    // Both transforms in one: the plain heights as the real part, the windowed
    // as the imaginary, unpicked below by the symmetry of a real input's DFT.
    double *re = work, *im = work + nn;
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++) {
            double z = gridAt(g, r * step, c * step).z - mean;
            re[r * static_cast<long>(n) + c] = z;
            im[r * static_cast<long>(n) + c] = z * hann[r] * hann[c];
        }
    lessonFft2(re, im, n);

    int rings = n / 2;
    static double sum[LESSON_MAX_RINGS], sumW[LESSON_MAX_RINGS];
    static long count[LESSON_MAX_RINGS];
    for (int k = 0; k < rings; k++)
        sum[k] = sumW[k] = 0.0, count[k] = 0;
    double norm = static_cast<double>(nn) * static_cast<double>(nn);
    for (int a = 0; a < n; a++)
        for (int b = 0; b < n; b++) {
            long fx = a <= n / 2 ? a : a - n, fy = b <= n / 2 ? b : b - n;
            int k = ringOf(fx * fx + fy * fy);
            if (k < 1 || k > rings)
                continue;
            // Z(f) = A(f) + i B(f) and Z(-f)* = A(f) - i B(f) for real A and B's transforms.
            long at = a * static_cast<long>(n) + b, mirror = ((n - a) % n) * static_cast<long>(n) + (n - b) % n;
            double p = re[at], q = im[at], u = re[mirror], v = im[mirror];
            double ar = (p + u) / 2.0, ai = (q - v) / 2.0;
            double br = (q + v) / 2.0, bi = (u - p) / 2.0;
            sum[k - 1] += (ar * ar + ai * ai) / norm;
            sumW[k - 1] += (br * br + bi * bi) / norm;
            count[k - 1]++;
        }
    st->ringCount = rings;
    st->hasSpectrumSlope = rings > 1;
    // k = 2 .. n/4 for the windowed fit: the lowest ring and the finest octave left out.
    st->hasWindowedSlope = n / 4 - 1 >= 2;
    for (int k = 1; k <= rings; k++) {
        st->waves[k - 1] = k;
        st->power[k - 1] = sum[k - 1] / static_cast<double>(count[k - 1]);
        st->windowed[k - 1] = sumW[k - 1] / static_cast<double>(count[k - 1]);
        if (!(st->power[k - 1] > 0.0))
            st->hasSpectrumSlope = 0;
        if (k >= 2 && k <= n / 4 && !(st->windowed[k - 1] > 0.0))
            st->hasWindowedSlope = 0;
    }
    st->spectrumSlope = st->hasSpectrumSlope ? logLogSlope(st->waves, st->power, rings) : 0.0;
    st->windowedSlope = st->hasWindowedSlope ? logLogSlope(st->waves + 1, st->windowed + 1, n / 4 - 1) : 0.0;
}

void measureSpectrum(const Point3 (*g)[GRID_N], int level, LessonStats *st)
{
    TerrainGrid grid = {const_cast<Point3 *>(&g[0][0]), GRID_MAX};
    measureSpectrumOn(grid, latticeStep(level), st, smallWork);
}

double *lessonSmallWork()
{
    return smallWork;
}
