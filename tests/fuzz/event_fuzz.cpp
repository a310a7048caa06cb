// libFuzzer target: any byte string, read as a stream of input events, runs
// through the keyboard and mouse rules and must keep every state promise.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/viewer.h"
#include "input/input.h"
#include "terrain/terrain.h"
#include "tests/event_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    viewer = INITIAL_VIEWER;
    seedRandom(1);
    generateTerrain();
    std::size_t pos = 0;
    Event e;
    while (decodeEvent(data, size, pos, e)) {
        switch (e.kind) {
        case KEY_EVENT:
            runKey(static_cast<unsigned char>(e.a));
            break;
        case SPECIAL_EVENT:
            runSpecialKey(e.a);
            break;
        case BUTTON_EVENT:
            viewer = afterButton(viewer, e.a, e.b);
            break;
        case MOTION_EVENT:
            viewer = afterMotion(viewer, e.a, e.b);
            break;
        default:
            break;  // reshape and display need a GL context: the GL tests cover them
        }
        std::string broken = brokenInvariant(viewer);
        if (!broken.empty()) {
            std::fprintf(stderr, "broken promise: %s\n", broken.c_str());
            std::abort();
        }
    }
    return 0;
}
