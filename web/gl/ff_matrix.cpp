// The browser GL's matrices: glTranslate, glRotate and gluPerspective
// multiplied in on the right, in single precision as GL keeps them.
#include "web/gl/fixed_function.h"

#include <cmath>

const FfMatrix FF_IDENTITY = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// Element at row r, column c of a column-major matrix, to write.
static float &at(FfMatrix &m, int r, int c)
{
    return m.m[c * 4 + r];
}
static float at(const FfMatrix &m, int r, int c)
{
    return ffAt(m, r, c);
}

// a * b in single precision.
static FfMatrix ffMultiply(const FfMatrix &a, const FfMatrix &b)
{
    FfMatrix p;
    for (int i = 0; i < 4; i++) {
        float a0 = at(a, i, 0), a1 = at(a, i, 1), a2 = at(a, i, 2), a3 = at(a, i, 3);
        for (int j = 0; j < 4; j++)
            at(p, i, j) = a0 * at(b, 0, j) + a1 * at(b, 1, j) + a2 * at(b, 2, j) + a3 * at(b, 3, j);
    }
    return p;
}

FfMatrix ffTranslate(const FfMatrix &m, double x, double y, double z)
{
    float fx = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(z);
    FfMatrix t = m;
    for (int r = 0; r < 4; r++)
        at(t, r, 3) = at(m, r, 0) * fx + at(m, r, 1) * fy + at(m, r, 2) * fz + at(m, r, 3);
    return t;
}

FfMatrix ffRotate(const FfMatrix &m, double angle, double x, double y, double z)
{
    // GL keeps the angle and axis as floats, and takes the sine and cosine
    // of the angle in radians rounded to a float, in single precision.
    float radians = static_cast<float>(static_cast<float>(angle) * M_PI / 180.0);
    float s = std::sin(radians);
    float c = std::cos(radians);
    float fx = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(z);
    FfMatrix r = FF_IDENTITY;
    // About a coordinate axis the matrix is exact: no 1 - c + c round-off.
    if (fx == 0.0f && fy == 0.0f && fz != 0.0f) {
        float sz = fz < 0.0f ? -s : s;
        at(r, 0, 0) = c;
        at(r, 1, 1) = c;
        at(r, 0, 1) = -sz;
        at(r, 1, 0) = sz;
    } else if (fy == 0.0f && fz == 0.0f && fx != 0.0f) {
        float sx = fx < 0.0f ? -s : s;
        at(r, 1, 1) = c;
        at(r, 2, 2) = c;
        at(r, 1, 2) = -sx;
        at(r, 2, 1) = sx;
    } else if (fx == 0.0f && fz == 0.0f && fy != 0.0f) {
        float sy = fy < 0.0f ? -s : s;
        at(r, 0, 0) = c;
        at(r, 2, 2) = c;
        at(r, 0, 2) = sy;
        at(r, 2, 0) = -sy;
    } else {
        float len = std::sqrt(fx * fx + fy * fy + fz * fz);
        if (len == 0.0f)
            return m;
        fx /= len;
        fy /= len;
        fz /= len;
        float k = 1.0f - c;
        at(r, 0, 0) = k * fx * fx + c;
        at(r, 0, 1) = k * fx * fy - fz * s;
        at(r, 0, 2) = k * fz * fx + fy * s;
        at(r, 1, 0) = k * fx * fy + fz * s;
        at(r, 1, 1) = k * fy * fy + c;
        at(r, 1, 2) = k * fy * fz - fx * s;
        at(r, 2, 0) = k * fz * fx - fy * s;
        at(r, 2, 1) = k * fy * fz + fx * s;
        at(r, 2, 2) = k * fz * fz + c;
    }
    return ffMultiply(m, r);
}

FfMatrix ffPerspective(const FfMatrix &m, double fovy, double aspect, double zNear, double zFar)
{
    // Built in double, as GLU does, and rounded to float when multiplied in.
    double half = fovy / 2.0 * M_PI / 180.0;
    double depth = zFar - zNear;
    double f = std::cos(half) / std::sin(half);
    FfMatrix p = {};
    at(p, 0, 0) = static_cast<float>(f / aspect);
    at(p, 1, 1) = static_cast<float>(f);
    at(p, 2, 2) = static_cast<float>(-(zFar + zNear) / depth);
    at(p, 2, 3) = static_cast<float>(-2.0 * zNear * zFar / depth);
    at(p, 3, 2) = -1.0f;
    return ffMultiply(m, p);
}

void ffTransform(const FfMatrix &m, const float v[4], float out[4])
{
    for (int r = 0; r < 4; r++)
        out[r] = at(m, r, 0) * v[0] + at(m, r, 1) * v[1] + at(m, r, 2) * v[2] + at(m, r, 3) * v[3];
}
