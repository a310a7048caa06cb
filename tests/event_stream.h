// Event sequences for robustness tests: one event record, its decoding from
// raw bytes, and the invariants every event must leave the viewer in.
#ifndef TESTS_EVENT_STREAM_H
#define TESTS_EVENT_STREAM_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/viewer.h"
#include "terrain/terrain.h"

enum EventKind { KEY_EVENT, SPECIAL_EVENT, BUTTON_EVENT, MOTION_EVENT, RESHAPE_EVENT, DISPLAY_EVENT, EVENT_KINDS };

struct Event {
    int kind;
    int a, b;  // key, special code, button and state, x and y, width and height
};

// 'q' and 'Q' end the process by design, so streams never carry them.
inline unsigned char safeKey(unsigned value)
{
    unsigned char key = static_cast<unsigned char>(value);
    return key == 'q' || key == 'Q' ? static_cast<unsigned char>('q' + 1) : key;
}

inline int coordinate(std::uint32_t raw)
{
    // Mostly in or near the window, sometimes far outside, negative included.
    switch (raw & 3u) {
    case 0:
        return static_cast<int>((raw >> 2) % 600);
    case 1:
        return static_cast<int>((raw >> 2) % 1400) - 400;
    case 2:
        return static_cast<int>(raw >> 2) - (1 << 29);
    default:
        return static_cast<int>((raw >> 2) % 3) * 599;
    }
}

// The next event from a byte stream (5 bytes an event); false at its end.
inline bool decodeEvent(const std::uint8_t *data, std::size_t size, std::size_t &pos, Event &e)
{
    if (pos + 5 > size)
        return false;
    const std::uint8_t *p = data + pos;
    pos += 5;
    std::uint32_t arg = p[1] | (p[2] << 8) | (p[3] << 16) | (std::uint32_t(p[4]) << 24);
    e.kind = p[0] % EVENT_KINDS;
    switch (e.kind) {
    case KEY_EVENT:
        e.a = safeKey(arg);
        e.b = 0;
        break;
    case SPECIAL_EVENT:
        e.a = static_cast<int>(arg % 128);
        e.b = 0;
        break;
    case BUTTON_EVENT:
        e.a = static_cast<int>(arg % 5);
        e.b = static_cast<int>((arg >> 8) & 1);
        break;
    case MOTION_EVENT:
        e.a = coordinate(arg);
        e.b = coordinate(arg * 2654435761u);
        break;
    case RESHAPE_EVENT:
        e.a = (arg & 1) ? 1 : static_cast<int>((arg >> 1) % 20000) + 1;
        e.b = (arg & 2) ? 1 : static_cast<int>((arg >> 9) % 20000) + 1;
        break;
    default:
        e.a = e.b = 0;
        break;
    }
    return true;
}

// Empty when the viewer state and the grid are as the rules promise, or
// the first broken promise.
inline std::string brokenInvariant(const ViewerState &v)
{
    auto angleOk = [](int a) { return a % 3 == 0 && a >= -357 && a <= 357; };
    if (v.detailLevel < 1 || v.detailLevel > 6)
        return "level " + std::to_string(v.detailLevel);
    if (!(v.hValue > 0.01 && v.hValue < 1.99))
        return "H " + std::to_string(v.hValue);
    if (!angleOk(v.azimuth) || !angleOk(v.elevation) || !angleOk(v.twist))
        return "angle " + std::to_string(v.azimuth) + " " + std::to_string(v.elevation) + " " + std::to_string(v.twist);
    if (!(v.zoom >= -16.0f && v.zoom <= -6.0f) || std::fmod(v.zoom * 2.0f, 1.0f) != 0.0f)
        return "zoom " + std::to_string(v.zoom);
    if (v.dragMode != -1 && v.dragMode != 0 && v.dragMode != 2)
        return "drag mode " + std::to_string(v.dragMode);
    for (int flag : {v.mountainMode, v.coloredMode, v.leftDown, v.rightDown})
        if (flag != 0 && flag != 1)
            return "flag " + std::to_string(flag);
    int s = latticeStep(v.detailLevel);
    for (int r = 0; r <= GRID_MAX; r++) {
        for (int c = 0; c <= GRID_MAX; c++) {
            const Point3 &p = heightGrid[r][c];
            bool onLattice = r % s == 0 && c % s == 0;
            if (onLattice && !(std::isfinite(p.z) && p.x == -1.0f + c / 32.0f && p.y == 1.0f - r / 32.0f))
                return "lattice vertex " + std::to_string(r) + "," + std::to_string(c);
            if (!onLattice && !(p.x == 0.0f && p.y == 0.0f && p.z == 0.0f))
                return "off-lattice vertex " + std::to_string(r) + "," + std::to_string(c);
        }
    }
    for (int r : {0, GRID_MAX})
        for (int c : {0, GRID_MAX})
            if (heightGrid[r][c].z != 0.0f)
                return "corner height";
    return "";
}

#endif
