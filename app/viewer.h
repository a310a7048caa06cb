// The viewer's one record of settings and drag bookkeeping, the operations
// that act on it alone (synthesis from the current settings, quitting).
// Written only by the input handlers; read by the camera, drawing and synthesis.
#ifndef APP_VIEWER_H
#define APP_VIEWER_H

#include <cstdint>

struct ViewerState {
    int azimuth;       // degrees, multiples of 3 in -357..357
    int elevation;     // degrees, multiples of 3 in -357..357
    int twist;         // degrees, multiples of 3 in -357..357
    float zoom;        // -16.0..-6.0 in steps of 0.5 (negative: away from the eye)
    int mountainMode;  // 1 mountain, 0 outlined landscape
    int detailLevel;   // 1..6
    float hValue;      // roughness, strictly inside (0.01, 1.99)
    int coloredMode;   // 1 height bands, 0 all green
    int dragMode;      // -1 none, 0 rotate (left), 2 zoom and twist (right)
    int leftDown;      // 0 or 1
    int rightDown;     // 0 or 1
    int lastX;         // window pixels of the previous motion event
    int lastY;
};

// The start-up values: azimuth 30, elevation 60, zoom -11, level 1, H 0.6, mountain.
constexpr ViewerState INITIAL_VIEWER = {30, 60, 0, -11.0f, 1, 1, 0.6f, 0, -1, 0, 0, 0, 0};

extern ViewerState viewer;

// Where the terrain on show came from: the clock seed the viewer started
// with (whole seconds) and the random stream's state just before the
// terrain's synthesis, which with the settings makes it again.
struct TerrainOrigin {
    std::uint32_t seed;
    std::uint32_t rng;
};
extern TerrainOrigin origin;

// Synthesizes a new terrain into heightGrid from viewer's level, H and mode,
// noting the stream's state before it in origin.rng.
void generateTerrain();

// Ends the process at once with status 0.
[[noreturn]] void quitProgram();

#endif
