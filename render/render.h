// Rendering: the whole view in the projection matrix and the height grid as
// lit, flat-shaded facets in immediate mode. Needs a current GL context.
#ifndef RENDER_RENDER_H
#define RENDER_RENDER_H

#include "render/facet.h"
#include "terrain/terrain.h"

// Loads perspective (15 deg, aspect 1, near 1, far 100) and the view for the
// given angles (degrees) and zoom (world units, negative) into GL_PROJECTION,
// then selects GL_MODELVIEW, which it never changes.
void setCameraFrom(int azimuth, int elevation, int twist, float zoom);

// setCameraFrom with the viewer's current camera fields.
void setCamera();

// Every cell of the level's lattice (level 1..6), coloured, and outlined in
// grey when mountain is 0.
void drawTerrainWith(int level, int colored, int mountain);

// drawTerrainWith the viewer's level and modes.
void drawTerrain();

#endif
