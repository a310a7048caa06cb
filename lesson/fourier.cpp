// Fourier filtering, the lesson's exact fractal surface beside midpoint
// displacement: white Gaussian noise from the viewer's own stream, shaped in
// its 2-D DFT to the power law P(k) ~ k^-(H+2) that the spread rule aims at.
#include "lesson/lesson.h"

#include <cmath>

// Standard deviation of the count values v[i] / divisor.
static double spreadOf(const double *v, long count, double divisor)
{
    double mean = 0.0, var = 0.0;
    for (long i = 0; i < count; i++)
        mean += v[i] / divisor;
    mean /= static_cast<double>(count);
    for (long i = 0; i < count; i++) {
        double d = v[i] / divisor - mean;
        var += d * d;
    }
    return std::sqrt(var / static_cast<double>(count));
}

std::uint32_t fourierTerrainOn(TerrainGrid g, int level, std::uint32_t rngState, float h, double *work)
{
    std::uint32_t saved = randomState();
    const int n = 1 << level, step = g.last / n;
    const long nn = static_cast<long>(n) * n;
    double *re = work, *im = work + nn;

    // The midpoint landscape of the same state on g first: its spread is the
    // target, and its lattice's x and y stay for the surface.
    seedRandom(rngState);
    generateTerrainOn(g, level, h, 0);
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++)
            re[r * static_cast<long>(n) + c] = gridAt(g, r * step, c * step).z;
    double target = spreadOf(re, nn, 1.0);

    seedRandom(rngState);
    for (long i = 0; i < nn; i++) {
        re[i] = gaussianRandom(0.0f, 1.0f);
        im[i] = 0.0;
    }
    std::uint32_t after = randomState();
    lessonFft2(re, im, n);
    // |k|^-(H+2)/2 = (kx^2 + ky^2)^(-(H+2)/4) at the signed wave numbers; none at k = 0.
    const double power = -(static_cast<double>(h) + 2.0) / 4.0;
    for (int a = 0; a < n; a++)
        for (int b = 0; b < n; b++) {
            long kx = a <= n / 2 ? a : a - n, ky = b <= n / 2 ? b : b - n, k2 = kx * kx + ky * ky;
            double f = k2 ? lessonExp(power * lessonLog(static_cast<double>(k2))) : 0.0;
            re[a * static_cast<long>(n) + b] *= f;
            im[a * static_cast<long>(n) + b] *= -f;  // conjugated: the forward transform then inverts
        }
    lessonFft2(re, im, n);  // n^2 times the inverse's conjugate; its real part is n^2 times the surface's

    double spread = spreadOf(re, nn, static_cast<double>(nn));
    double scale = spread > 0.0 ? target / spread : 0.0;
    for (int r = 0; r <= n; r++)
        for (int c = 0; c <= n; c++) {
            double v = re[(r % n) * static_cast<long>(n) + c % n] / static_cast<double>(nn);
            gridAt(g, r * step, c * step).z = static_cast<float>(v * scale);
        }
    seedRandom(saved);
    return after;
}
