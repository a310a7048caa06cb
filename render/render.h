// Rendering: the whole view in the projection matrix and the height grid as
// lit, flat-shaded facets in immediate mode. Needs a current GL context.
#ifndef RENDER_RENDER_H
#define RENDER_RENDER_H

#include "terrain/terrain.h"

// Loads perspective (15 deg, aspect 1, near 1, far 100) and the view for the
// given angles (degrees) and zoom (world units, negative) into GL_PROJECTION,
// then selects GL_MODELVIEW, which it never changes.
void setCameraFrom(int azimuth, int elevation, int twist, float zoom);

// setCameraFrom with the viewer's current camera fields.
void setCamera();

// Unit normal of the triangle P1 P2 P3, counter-clockwise seen from its front.
Point3 facetNormal(Point3 p1, Point3 p2, Point3 p3);

// Largest of four heights: max(max(a, b), max(c, d)), comparisons strict.
float maxOf4(float a, float b, float c, float d);

// Cell colour, RGB in 0..1, for the highest corner h: with colouring, brown
// below 0.5, white above 1.7, green between; without colouring, green.
struct Rgb {
    float r, g, b;
};
Rgb cellColor(float h, int colored);

// The cell A B C D as two lit triangles split along A-C, each with its normal.
void drawQuad(Point3 a, Point3 b, Point3 c, Point3 d);

// Every cell of the level's lattice (level 1..6), coloured, and outlined in
// grey when mountain is 0.
void drawTerrainWith(int level, int colored, int mountain);

// drawTerrainWith the viewer's level and modes.
void drawTerrain();

#endif
