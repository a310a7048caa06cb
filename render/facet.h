// The shading rules of a lattice cell, without GL: its facet normals and its
// height band and colour. The drawing and the exporter's meshes share them.
#ifndef RENDER_FACET_H
#define RENDER_FACET_H

#include "terrain/terrain.h"

// Unit normal of the triangle P1 P2 P3, counter-clockwise seen from its front.
Point3 facetNormal(Point3 p1, Point3 p2, Point3 p3);

// Largest of four heights: max(max(a, b), max(c, d)), comparisons strict.
float maxOf4(float a, float b, float c, float d);

// Height bands of a cell by its highest corner h: brown below 0.5, white
// above the double 1.7, green between; all green without colouring.
enum Band { BAND_BROWN, BAND_GREEN, BAND_WHITE };
Band cellBand(float h, int colored);

// A band's colour, RGB in 0..1.
struct Rgb {
    float r, g, b;
};
Rgb bandColor(Band band);

// bandColor(cellBand(h, colored)).
Rgb cellColor(float h, int colored);

#endif
