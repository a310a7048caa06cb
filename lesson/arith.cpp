// The lesson's logarithm, exponential and cosine, from + - * / alone, so that
// the command line, the page and the page's worker (linked for size, with the C
// library's smaller log) print the same bits for every measure.
#include "lesson/lesson.h"

#include <cmath>

// ln 2 in two parts: the high part has its low 32 bits zero, so e * LN2_HI is
// exact for |e| < 2^20.
static const double LN2_HI = 6.93147180369123816490e-01;
static const double LN2_LO = 1.90821492927058770002e-10;
static const double PI = 3.14159265358979323846;

double lessonLog(double x)
{
    int e = 0;
    double m = std::frexp(x, &e);  // x = m 2^e, m in [0.5, 1): exact
    if (m < 0.70710678118654752440) {
        m *= 2.0;
        e--;
    }
    // ln m = 2 atanh(t), t = (m - 1) / (m + 1), |t| < 0.1716: t^2 < 0.0295, so
    // twelve odd terms leave less than 1e-19.
    double t = (m - 1.0) / (m + 1.0), t2 = t * t, sum = 0.0;
    for (int k = 23; k >= 3; k -= 2)
        sum = (sum + 1.0 / k) * t2;
    double lnM = 2.0 * t + 2.0 * t * sum;
    return e * LN2_HI + (lnM + e * LN2_LO);
}

double lessonExp(double x)
{
    // x = e ln 2 + r with |r| <= ln 2 / 2, e^r by its Taylor series to r^20 / 20!.
    double e = std::floor(x / (LN2_HI + LN2_LO) + 0.5);
    double r = (x - e * LN2_HI) - e * LN2_LO;
    double sum = 1.0;
    for (int k = 20; k >= 1; k--)
        sum = 1.0 + sum * r / k;
    return std::ldexp(sum, static_cast<int>(e));
}

// cos a for a in [0, pi/2] by its Taylor series to a^22 / 22!: below 2e-17.
static double cosSeries(double a)
{
    double a2 = a * a, sum = 1.0;
    for (int k = 22; k >= 2; k -= 2)
        sum = 1.0 - sum * a2 / (k * (k - 1));
    return sum;
}

double lessonCosPi(long num, long den)
{
    // cos(pi q) for q = num / den in [0, 1]: odd about q = 1/2, so q <= 1/2,
    // the angle formed from whole numbers.
    if (2 * num > den)
        return -cosSeries(PI * static_cast<double>(den - num) / den);
    return cosSeries(PI * static_cast<double>(num) / den);
}
