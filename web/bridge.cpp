// What the page shows of the viewer beside the canvas: its settings and
// camera, read from the viewer state after every event.
#include <emscripten.h>

#include "app/viewer.h"

extern "C" {
// level, H, mountain, coloured, azimuth, elevation, twist, zoom.
EMSCRIPTEN_KEEPALIVE const double *webReadout(void)
{
    static double out[8];
    out[0] = viewer.detailLevel;
    out[1] = viewer.hValue;
    out[2] = viewer.mountainMode;
    out[3] = viewer.coloredMode;
    out[4] = viewer.azimuth;
    out[5] = viewer.elevation;
    out[6] = viewer.twist;
    out[7] = viewer.zoom;
    return out;
}
}
