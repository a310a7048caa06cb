// Column-major 4 x 4 matrices composed the way the GL 1.1 specification
// defines its matrix calls, for checking what the camera loads.
#ifndef TESTS_MATRIX_H
#define TESTS_MATRIX_H

#include <cmath>

struct Mat4 {
    double m[16];  // column-major: m[col * 4 + row]
};

inline Mat4 identity()
{
    Mat4 r{};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0;
    return r;
}

inline Mat4 multiply(const Mat4 &a, const Mat4 &b)
{
    Mat4 r{};
    for (int col = 0; col < 4; col++)
        for (int row = 0; row < 4; row++)
            for (int k = 0; k < 4; k++)
                r.m[col * 4 + row] += a.m[k * 4 + row] * b.m[col * 4 + k];
    return r;
}

inline Mat4 perspective(double fovyDeg, double aspect, double zNear, double zFar)
{
    double f = 1.0 / std::tan(fovyDeg * M_PI / 360.0);
    Mat4 r{};
    r.m[0] = f / aspect;
    r.m[5] = f;
    r.m[10] = (zFar + zNear) / (zNear - zFar);
    r.m[11] = -1.0;
    r.m[14] = 2.0 * zFar * zNear / (zNear - zFar);
    return r;
}

inline Mat4 translation(double x, double y, double z)
{
    Mat4 r = identity();
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

// Rotation by deg degrees about the x (axis 0) or z (axis 2) axis,
// counter-clockwise looking down the axis toward the origin.
inline Mat4 rotation(double deg, int axis)
{
    double c = std::cos(deg * M_PI / 180.0), s = std::sin(deg * M_PI / 180.0);
    Mat4 r = identity();
    if (axis == 0) {
        r.m[5] = c;
        r.m[6] = s;
        r.m[9] = -s;
        r.m[10] = c;
    } else {
        r.m[0] = c;
        r.m[1] = s;
        r.m[4] = -s;
        r.m[5] = c;
    }
    return r;
}

// The viewing transform for the camera fields: eye space to clip space.
inline Mat4 cameraMatrix(int azimuth, int elevation, int twist, double zoom)
{
    Mat4 m = perspective(15.0, 1.0, 1.0, 100.0);
    m = multiply(m, translation(0, 0, zoom));
    m = multiply(m, rotation(-twist, 2));
    m = multiply(m, rotation(-elevation, 0));
    m = multiply(m, rotation(azimuth, 2));
    return multiply(m, translation(0, 0, -0.8));
}

// Window position in pixels (y down, origin top left) of world point p in a
// width x height viewport.
inline void project(const Mat4 &m, double x, double y, double z, int width, int height, double &px, double &py)
{
    double cx = m.m[0] * x + m.m[4] * y + m.m[8] * z + m.m[12];
    double cy = m.m[1] * x + m.m[5] * y + m.m[9] * z + m.m[13];
    double cw = m.m[3] * x + m.m[7] * y + m.m[11] * z + m.m[15];
    px = (cx / cw + 1.0) * 0.5 * width;
    py = (1.0 - (cy / cw + 1.0) * 0.5) * height;
}

#endif
