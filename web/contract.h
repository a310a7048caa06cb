// The page's contract with the wasm, declared once: the records webState and
// webLinkRequest fill, the export worker's operations, the key codes the page
// sends, and the limits the page shows. web/tools/contract.cpp writes it out at
// build time as the page's contract.js, which the page's modules import by name.
//
// To add a field to a record: put F(name) in its list, at any place (the page
// reads each field by its name and byte offset), and fill it in bridge.cpp.
// To add a worker operation: put F(name) at the end of WORKER_OPERATIONS and give
// it a case in workerWrite; the page then writes OPERATION.name. A new limit the
// page shows: a constant here and a line in contract.cpp's list of numbers.
// A new entry point: an extern "C" function that refuses values out of range
// (-1, null or NaN); the viewer's are EMSCRIPTEN_KEEPALIVE and the page calls
// them only through viewer.js's call(name, args, refused), the worker's are
// listed in web/CMakeLists.txt's EXPORTED_FUNCTIONS.
#ifndef WEB_CONTRACT_H
#define WEB_CONTRACT_H

#include <GL/glut.h>

#include "export/export.h"

// The viewer's state (webState; viewer.state() in the page): its settings,
// camera, drag position and the terrain's origin (clock seed and the stream's
// state before its synthesis).
// clang-format off
#define WEB_STATE_FIELDS(F) \
    F(level) F(h) F(mountain) F(coloured) F(azimuth) F(elevation) F(twist) F(zoom) F(lastX) F(lastY) \
    F(seed) F(rng)

// The last link read (webLinkRequest): LinkRequest's values but its keys (webLinkKeys).
#define WEB_LINK_REQUEST_FIELDS(F) \
    F(seed) F(shortForm) F(rng) F(level) F(h) F(mountain) F(coloured) \
    F(hasView) F(azimuth) F(elevation) F(twist) F(zoom) F(hasPointer) F(lastX) F(lastY)
// clang-format on

// Every field a double: one typed accessor reads any record, and each value
// above (32-bit ints and floats) is exact as a double.
#define WEB_RECORD_FIELD(name) double name;
struct WebState {
    WEB_STATE_FIELDS(WEB_RECORD_FIELD)
};
struct WebLinkRequest {
    WEB_LINK_REQUEST_FIELDS(WEB_RECORD_FIELD)
};
#undef WEB_RECORD_FIELD

// The export worker's operations (workerWrite, workerSize), numbered in this order.
#define WORKER_OPERATIONS(F) F(pngScanlines) F(pngText) F(r16) F(json) F(obj) F(mtl) F(stl) F(stem) F(glb) F(tif)

#define WORKER_OPERATION_NAME(name) name,
enum class WorkerOperation : int { WORKER_OPERATIONS(WORKER_OPERATION_NAME) count };
#undef WORKER_OPERATION_NAME

// Bytes of the worker's name buffer (workerBuffer): the .mtl name an OBJ names, with its NUL.
constexpr int WORKER_NAME_CAPACITY = 256;

// The refined levels the page offers besides the viewer's own lattice, finest
// last: 257 and 1025 samples a side (terrain-export's --refine 8 and 10).
constexpr int WORKER_REFINE_LEVELS[] = {8, 10};
constexpr int WORKER_REFINE_MAX = WORKER_REFINE_LEVELS[sizeof WORKER_REFINE_LEVELS / sizeof(int) - 1];
static_assert(WORKER_REFINE_LEVELS[0] >= EXPORT_REFINE_MIN && WORKER_REFINE_MAX <= EXPORT_REFINE_MAX,
              "the page's refined levels are ones terrain-export makes");

// The command keys the page passes to the viewer's keyboard handler, by their
// KeyboardEvent.key (either case of each letter input/keyboard.cpp acts on),
// with GLUT's code for each: its character.
#define WEB_KEYS(F) F('1') F('2') F('3') F('4') F('5') F('6') F('c') F('C') F('m') F('M') F('q') F('Q')

// The special keys it passes, by KeyboardEvent.key, with GLUT's code and the
// command letter that stands for each in a link's keys.
#define WEB_SPECIAL_KEYS(F) F(ArrowUp, GLUT_KEY_UP, 'u') F(ArrowDown, GLUT_KEY_DOWN, 'd')

#endif
