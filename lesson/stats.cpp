// What the lesson measures on a terrain: each pass's spread, offset count and
// rms, the structure function S(r) over lags of whole lattice steps with its
// log-log slope, the cone's residual, a histogram of the lattice heights and
// their power spectra, on the viewer's lattice or on a caller's finer grid.
#include "lesson/lesson.h"

#include <cmath>

static LessonStats stats;

// Offsets drawn in pass k: the new vertices of the level-k lattice.
static int passCount(int k)
{
    int now = (1 << k) + 1, before = (1 << (k - 1)) + 1;
    return now * now - before * before;
}

// Root mean square of pass k's offsets, read off a grid on which the
// level-k lattice holds what pass k left there.
static double passRms(TerrainGrid g, int k)
{
    int s = g.last >> (k - 1), half = s / 2;
    double sum = 0.0;
    long n = 0;
    for (int row = 0; row <= g.last; row += half) {
        for (int col = 0; col <= g.last; col += half) {
            bool rowOld = row % s == 0, colOld = col % s == 0;
            if (rowOld && colOld)
                continue;
            float mean;
            if (rowOld) {
                mean = static_cast<float>(
                    (static_cast<double>(gridAt(g, row, col - half).z) + gridAt(g, row, col + half).z) / 2.0);
            } else if (colOld) {
                mean = static_cast<float>(
                    (static_cast<double>(gridAt(g, row - half, col).z) + gridAt(g, row + half, col).z) / 2.0);
            } else {
                double corners = static_cast<double>(gridAt(g, row - half, col - half).z) +
                    gridAt(g, row - half, col + half).z + gridAt(g, row + half, col - half).z +
                    gridAt(g, row + half, col + half).z;
                mean = static_cast<float>(corners / 4.0);
            }
            double offset = static_cast<double>(gridAt(g, row, col).z) - mean;
            sum += offset * offset;
            n++;
        }
    }
    return std::sqrt(sum / static_cast<double>(n));
}

// Mean of (z(p + r) - z(p))^2 over all lattice pairs r lattice steps apart
// along rows and along columns.
static double structureAt(TerrainGrid g, int s, int r)
{
    double sum = 0.0;
    long pairs = 0;
    int d = r * s;
    for (int a = 0; a <= g.last; a += s) {
        for (int b = 0; b + d <= g.last; b += s) {
            double along = static_cast<double>(gridAt(g, a, b + d).z) - gridAt(g, a, b).z;
            double down = static_cast<double>(gridAt(g, b + d, a).z) - gridAt(g, b, a).z;
            sum += along * along + down * down;
            pairs += 2;
        }
    }
    return sum / static_cast<double>(pairs);
}

// Edges in tenths, 0.5 + j * tenths / 10 for whole j, so 0.5 and 1.7 (the
// drawing's colour thresholds) are edges at every width of 1.2 / n; the
// narrowest such width with at most LESSON_MAX_BINS bins over [min, max].
static void histogram(TerrainGrid g, int s)
{
    double lo = gridAt(g, 0, 0).z, hi = lo;
    for (int row = 0; row <= g.last; row += s)
        for (int col = 0; col <= g.last; col += s) {
            double z = gridAt(g, row, col).z;
            lo = z < lo ? z : lo;
            hi = z > hi ? z : hi;
        }
    static const int widths[] = {1, 2, 3, 4, 6, 12};
    long tenths = 12;
    long first = 0, last = 0;
    for (int w = 0;; w++) {
        tenths = w < 6 ? widths[w] : tenths * 2;
        first = static_cast<long>(std::floor((lo * 10.0 - 5.0) / tenths));
        while ((5.0 + (first + 1) * tenths) / 10.0 <= lo)
            first++;
        while ((5.0 + first * tenths) / 10.0 > lo)
            first--;
        last = first + 1;
        while ((5.0 + last * tenths) / 10.0 <= hi)
            last++;
        if (last - first <= LESSON_MAX_BINS)
            break;
    }
    stats.binCount = static_cast<int>(last - first);
    for (int i = 0; i <= stats.binCount; i++) {
        stats.edges[i] = (5.0 + (first + i) * tenths) / 10.0;
        if (i < stats.binCount)
            stats.counts[i] = 0;
    }
    for (int row = 0; row <= g.last; row += s)
        for (int col = 0; col <= g.last; col += s) {
            double z = gridAt(g, row, col).z;
            int i = 0;
            while (!(z < stats.edges[i + 1]))
                i++;
            stats.counts[i]++;
        }
}

double logLogSlope(const int *x, const double *y, int n)
{
    double sx = 0.0, sy = 0.0;
    for (int i = 0; i < n; i++) {
        sx += lessonLog(static_cast<double>(x[i]));
        sy += lessonLog(y[i]);
    }
    double mx = sx / n, my = sy / n, sxy = 0.0, sxx = 0.0;
    for (int i = 0; i < n; i++) {
        double dx = lessonLog(static_cast<double>(x[i])) - mx;
        sxy += dx * (lessonLog(y[i]) - my);
        sxx += dx * dx;
    }
    return sxy / sxx;
}

// The terrain made on g's lattice of level `lattice` (step g.last >> lattice), then
// measured there; the random state is left as it was.
static const LessonStats &synthesizeAndMeasure(TerrainGrid g, int lattice, std::uint32_t rngState, int level, float h,
                                               int mountain, int fourier, double *work)
{
    std::uint32_t saved = randomState();
    stats.level = level;
    stats.h = h;
    stats.lattice = lattice;
    stats.fourier = fourier ? 1 : 0;
    stats.mountain = mountain && !fourier ? 1 : 0;

    // The landscape after the last pass holds every pass's vertices as that
    // pass left them: later passes only add vertices. The cone, drawn from the
    // stream where the passes left it, comes after their measure.
    if (stats.fourier) {
        stats.rngAfter = fourierTerrainOn(g, lattice, rngState, h, work);
    } else {
        seedRandom(rngState);
        generateTerrainOn(g, lattice, h, 0);
    }
    float spread = 0.3f;
    for (int k = 1; k <= lattice; k++) {
        spread = nextSpread(spread, h);
        stats.passes[k - 1] = LessonPass{k, spread, passCount(k), passRms(g, k)};
    }
    if (stats.mountain)
        shapeMountainOn(g, lattice, h);
    if (!stats.fourier)
        stats.rngAfter = randomState();

    int s = g.last >> lattice;
    stats.hasSlope = lattice > 1;
    for (int i = 0; i < lattice; i++) {
        stats.lags[i] = 1 << i;
        stats.structure[i] = structureAt(g, s, stats.lags[i]);
        if (!(stats.structure[i] > 0.0))
            stats.hasSlope = 0;
    }
    stats.slope = stats.hasSlope ? logLogSlope(stats.lags, stats.structure, lattice) : 0.0;

    stats.shapingCount = 0;
    stats.shapingRms = 0.0;
    if (stats.mountain) {
        double sum = 0.0;
        for (int row = 0; row <= g.last; row += s)
            for (int col = 0; col <= g.last; col += s) {
                const Point3 &p = gridAt(g, row, col);
                double off = p.z - coneHeight(p.x, p.y);
                sum += off * off;
                stats.shapingCount++;
            }
        stats.shapingRms = std::sqrt(sum / stats.shapingCount);
    }
    histogram(g, s);
    measureSpectrumOn(g, s, &stats, work);
    seedRandom(saved);
    return stats;
}

const LessonStats &computeLessonStats(std::uint32_t rngState, int level, float h, int mountain)
{
    return computeLessonStatsWith(rngState, level, h, mountain, 0);
}

const LessonStats &computeLessonStatsWith(std::uint32_t rngState, int level, float h, int mountain, int fourier)
{
    return synthesizeAndMeasure(lessonGridOn(), level, rngState, level, h, mountain, fourier, lessonSmallWork());
}

const LessonStats &computeLessonStatsOn(TerrainGrid g, std::uint32_t rngState, int level, float h, int mountain,
                                        int fourier, double *work)
{
    int lattice = 0;
    while ((1 << lattice) < g.last)
        lattice++;
    return synthesizeAndMeasure(g, lattice, rngState, level, h, mountain, fourier, work);
}
