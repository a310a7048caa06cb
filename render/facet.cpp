// Facet normals and height bands: double arithmetic, each value rounded to a
// float where it is stored, so the drawing and every export agree bit for bit.
#include "render/facet.h"

#include <cmath>

Point3 facetNormal(Point3 p1, Point3 p2, Point3 p3)
{
    Point3 u = {static_cast<float>(static_cast<double>(p2.x) - p1.x),
                static_cast<float>(static_cast<double>(p2.y) - p1.y),
                static_cast<float>(static_cast<double>(p2.z) - p1.z)};
    Point3 v = {static_cast<float>(static_cast<double>(p3.x) - p2.x),
                static_cast<float>(static_cast<double>(p3.y) - p2.y),
                static_cast<float>(static_cast<double>(p3.z) - p2.z)};
    Point3 n = {static_cast<float>(static_cast<double>(u.y) * v.z - static_cast<double>(u.z) * v.y),
                static_cast<float>(static_cast<double>(u.z) * v.x - static_cast<double>(u.x) * v.z),
                static_cast<float>(static_cast<double>(u.x) * v.y - static_cast<double>(u.y) * v.x)};
    // Lattice cells always span x and y, so the length is never zero.
    float length = static_cast<float>(
        std::sqrt(static_cast<double>(n.x) * n.x + static_cast<double>(n.y) * n.y + static_cast<double>(n.z) * n.z));
    return Point3{static_cast<float>(static_cast<double>(n.x) / length),
                  static_cast<float>(static_cast<double>(n.y) / length),
                  static_cast<float>(static_cast<double>(n.z) / length)};
}

float maxOf4(float a, float b, float c, float d)
{
    float ab = a > b ? a : b;
    float cd = c > d ? c : d;
    return ab > cd ? ab : cd;
}

Band cellBand(float h, int colored)
{
    if (!colored)
        return BAND_GREEN;
    if (h < 0.5)
        return BAND_BROWN;
    if (h > 1.7)  // the double 1.7: the float nearest 1.7 already counts as white
        return BAND_WHITE;
    return BAND_GREEN;
}

Rgb bandColor(Band band)
{
    static const Rgb COLORS[] = {{0.6f, 0.5f, 0.3f}, {0.1f, 0.8f, 0.1f}, {1.0f, 1.0f, 1.0f}};
    return COLORS[band];
}

Rgb cellColor(float h, int colored)
{
    return bandColor(cellBand(h, colored));
}
