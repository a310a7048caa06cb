// What the page reads of the viewer and the one thing it writes: the
// settings and camera for the readout and the link, the random stream's
// state, and the restoring of a linked view in one synthesis.
#include <cstdint>

#include <GL/glut.h>
#include <emscripten.h>

#include "app/viewer.h"
#include "decimal/decimal.h"
#include "terrain/terrain.h"

extern "C" {
// level, H, mountain, coloured, azimuth, elevation, twist, zoom, lastX, lastY.
EMSCRIPTEN_KEEPALIVE const double *webReadout(void)
{
    static double out[10];
    out[0] = viewer.detailLevel;
    out[1] = viewer.hValue;
    out[2] = viewer.mountainMode;
    out[3] = viewer.coloredMode;
    out[4] = viewer.azimuth;
    out[5] = viewer.elevation;
    out[6] = viewer.twist;
    out[7] = viewer.zoom;
    out[8] = viewer.lastX;
    out[9] = viewer.lastY;
    return out;
}

// The shortest text that reads back as the float h, as the export and the
// lesson print H: the link's H. NUL-terminated, overwritten by the next call.
EMSCRIPTEN_KEEPALIVE const char *webFloatText(float h)
{
    static char text[DECIMAL_TEXT_MAX];
    decimalShortest(text, static_cast<double>(h), true);
    return text;
}

// The uniform source's 32-bit state: the page compares it around each key
// to learn the state before the current terrain's synthesis.
EMSCRIPTEN_KEEPALIVE std::uint32_t webRandomState(void)
{
    return randomState();
}

// A linked view, whose values the page has checked (level 1..6, an H the
// keys reach, flags 0 or 1, angles and zoom the drags reach): the stream
// goes back to where it stood before that terrain's synthesis, which runs
// once; the camera and the drag bookkeeping are set as they were. No button
// is held afterwards, as in the page that made the link.
EMSCRIPTEN_KEEPALIVE void webRestore(std::uint32_t rng, int level, float h, int mountain, int coloured,
                                     int azimuth, int elevation, int twist, float zoom, int lastX, int lastY)
{
    viewer.detailLevel = level;
    viewer.hValue = h;
    viewer.mountainMode = mountain;
    viewer.coloredMode = coloured;
    viewer.azimuth = azimuth;
    viewer.elevation = elevation;
    viewer.twist = twist;
    viewer.zoom = zoom;
    viewer.dragMode = -1;
    viewer.leftDown = 0;
    viewer.rightDown = 0;
    viewer.lastX = lastX;
    viewer.lastY = lastY;
    seedRandom(rng);
    generateTerrain();
    glutPostRedisplay();
}
}
