// The browser GL's 1-pixel lines: each segment as the two triangles that
// cover the pixels GL's diamond-exit rule lights, clipped to the near plane.
#include "web/gl/fixed_function.h"

#include <cmath>

FfLineEnd ffLineEnd(const FfVertex &v)
{
    FfLineEnd e;
    e.v = v;
    e.front = v.clip[2] + v.clip[3];
    if (e.front > 0.0f)
        for (int k = 0; k < 3; k++)
            e.ndc[k] = v.clip[k] / v.clip[3];
    return e;
}

// The columns (pixels along the major axis) that GL's diamond-exit rule
// lights for a line from (a0, b0) to (a1, b1), window pixels, a the major
// axis and a1 > a0: column c is lit when the line leaves the diamond
// |a - (c + 1/2)| + |b - (r + 1/2)| < 1/2 of the pixel it crosses there
// within the segment, that is a0 < exit(c) <= a1. Sets [first, last].
static void diamondSpan(double a0, double b0, double a1, double b1, double &first, double &last)
{
    double m = (b1 - b0) / (a1 - a0);  // |m| <= 1
    double up = 1.0 + m > 0.0 ? 1.0 / (1.0 + m) : -1.0, down = 1.0 - m > 0.0 ? 1.0 / (1.0 - m) : 0.0;
    auto exitAt = [&](double c) {
        double centre = c + 0.5;
        double b = b0 + m * (centre - a0);
        double d = b - (std::floor(b) + 0.5);  // from the centre of the pixel crossed
        // The larger root t of t + |d + m t| = 1/2, t >= 0.
        double t = (0.5 - d) * up;
        if (!(t >= 0.0 && d + m * t >= 0.0))
            t = (0.5 + d) * down;
        return centre + t;
    };
    // t lies in [0, 1]: a column's exit is at most one pixel past its
    // centre, so only the columns whose centres are the last before each
    // end are in doubt.
    double c0 = std::floor(a0 - 0.5), c1 = std::floor(a1 - 0.5);
    first = exitAt(c0) > a0 ? c0 : c0 + 1.0;
    last = exitAt(c1) <= a1 ? c1 : c1 - 1.0;
}

// A 1-pixel line as the two triangles of the parallelogram that holds the
// centres of the pixels GL's diamond-exit rule lights: one pixel across the
// minor axis, and along the major axis from the first lit column's edge to
// the last one's. Built in normalized device coordinates (w = 1), where
// depth runs linearly along the line as GL interpolates it; first clipped
// to the near plane. Drawn as triangles, a frame's lines and facets go to
// WebGL as one draw in their submission order.
int ffLineTriangles(const FfLineEnd &a, const FfLineEnd &b, const FfVertex *colour, float viewportWidth,
                    float viewportHeight, FfVertex out[6])
{
    float n[2][3];
    if (a.front > 0.0f && b.front > 0.0f) {
        for (int k = 0; k < 3; k++) {
            n[0][k] = a.ndc[k];
            n[1][k] = b.ndc[k];
        }
    } else {
        if (a.front <= 0.0f && b.front <= 0.0f)
            return 0;
        float p[2][4];
        for (int k = 0; k < 4; k++) {
            p[0][k] = a.v.clip[k];
            p[1][k] = b.v.clip[k];
        }
        int out = a.front <= 0.0f ? 0 : 1;
        float t = (out == 0 ? a.front : b.front) / (out == 0 ? a.front - b.front : b.front - a.front);
        for (int k = 0; k < 4; k++)
            p[out][k] = p[out][k] + t * (p[1 - out][k] - p[out][k]);
        for (int e = 0; e < 2; e++)
            for (int k = 0; k < 3; k++)
                n[e][k] = p[e][k] / p[e][3];
    }
    // Window pixels, in double, where the ends' pixels are decided.
    double w[2][3];
    for (int e = 0; e < 2; e++) {
        w[e][0] = (n[e][0] + 1.0) * 0.5 * viewportWidth;
        w[e][1] = (n[e][1] + 1.0) * 0.5 * viewportHeight;
        w[e][2] = n[e][2];
    }
    int major = std::fabs(w[1][0] - w[0][0]) >= std::fabs(w[1][1] - w[0][1]) ? 0 : 1, minor = 1 - major;
    double a0 = w[0][major], a1 = w[1][major];
    if (a0 == a1)
        return 0;
    // Mirrored when it runs toward -major, so that the span is found one way.
    double dir = a1 > a0 ? 1.0 : -1.0;
    double first, last;
    diamondSpan(dir * a0, w[0][minor], dir * a1, w[1][minor], first, last);
    if (last < first)
        return 0;
    // The span's ends on the major axis are pixel edges, from the start's side.
    double from = dir > 0 ? first : -first, to = dir > 0 ? last + 1.0 : -(last + 1.0);
    double at[2][3];  // per end: major, minor, depth
    const double ends[2] = {from, to};
    double perPixel = 1.0 / (a1 - a0);
    for (int e = 0; e < 2; e++) {
        double share = (ends[e] - a0) * perPixel;
        at[e][0] = ends[e];
        at[e][1] = w[0][minor] + share * (w[1][minor] - w[0][minor]);
        at[e][2] = w[0][2] + share * (w[1][2] - w[0][2]);
    }
    double toDeviceX = 2.0 / viewportWidth, toDeviceY = 2.0 / viewportHeight;
    // A corner: `e` the end, `side` -1 or +1 half a pixel across, in device units.
    auto corner = [&](int e, double side, const FfVertex &c) {
        double along = at[e][0], across = at[e][1] + 0.5 * side;
        double x = major == 0 ? along : across, y = major == 0 ? across : along;
        FfVertex v = {{static_cast<float>(x * toDeviceX - 1.0), static_cast<float>(y * toDeviceY - 1.0),
                       static_cast<float>(at[e][2]), 1.0f},
                      {c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]}};
        return v;
    };
    // Corners 0, 1 at the start, 2, 3 at the end; triangles 0 1 2 and 0 2 3.
    const FfVertex &start = colour ? *colour : a.v, &end = colour ? *colour : b.v;
    FfVertex c0 = corner(0, -1.0, start), c1 = corner(0, 1.0, start);
    FfVertex c2 = corner(1, 1.0, end), c3 = corner(1, -1.0, end);
    out[0] = c0;
    out[1] = c1;
    out[2] = c2;
    out[3] = c0;
    out[4] = c2;
    out[5] = c3;
    return 6;
}
