// The page's export worker: the terrain on screen made again from its state,
// continued to a finer level on a grid of its own (allocated once, for the
// finest level the page offers), and each file written through a sink that
// posts every filled buffer to the page, so no file is held whole in the wasm.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <emscripten.h>

#include "export/export.h"
#include "input/commands.h"
#include "terrain/terrain.h"
#include "web/contract.h"

// The page's finest lattice (web/contract.h): 1025 x 1025, 12.6 MB of grid.
constexpr int PAGE_REFINE_MAX = WORKER_REFINE_MAX;

static Point3 *points = nullptr;
static TerrainGrid grid = {nullptr, 0};
static int step = 1;  // the lattice's: 1 refined, the level's on a 65 x 65 grid
static ExportTerrain terrain = {};
static unsigned char buffer[1 << 18];

// Hands one chunk of the file being written to the worker's script, which
// copies it out before this returns: the module's one import.
extern "C" __attribute__((import_module("env"), import_name("workerChunk"))) void
workerChunk(const unsigned char *bytes, int length);

// Where the script puts the .mtl name an OBJ is to name, NUL-terminated.
static char mtlName[WORKER_NAME_CAPACITY];
static int refined = 0;  // the level the grid is refined to, 0 for the viewer's

static bool post(void *, const unsigned char *bytes, int length)
{
    workerChunk(bytes, length);
    return true;
}

// Unfiltered PNG scanlines of the lattice: per row a 0 byte, then big-endian samples.
static bool writeScanlines(TerrainGrid g, int s, ExportSink *sink)
{
    static std::uint16_t samples[(1 << PAGE_REFINE_MAX) + 1];
    static unsigned char row[1 + 2 * ((1 << PAGE_REFINE_MAX) + 1)];
    const int side = g.last / s + 1;
    float lo = 0, hi = 0;
    latticeRangeOn(g, s, &lo, &hi);
    for (int r = 0; r < side; r++) {
        heightSampleRow(g, s, r, lo, hi, samples);
        row[0] = 0;
        for (int k = 0; k < side; k++) {
            row[1 + 2 * k] = static_cast<unsigned char>(samples[k] >> 8);
            row[2 + 2 * k] = static_cast<unsigned char>(samples[k] & 0xFF);
        }
        if (!sinkBytes(sink, row, 1 + 2 * side))
            return false;
    }
    return true;
}

// Whether n is 0 (the viewer's lattice) or a refined level the page offers.
static bool offered(int n)
{
    if (n == 0)
        return true;
    for (int level : WORKER_REFINE_LEVELS)
        if (n == level)
            return true;
    return false;
}

extern "C" {
// The WORKER_NAME_CAPACITY bytes the script writes the .mtl name into.
EMSCRIPTEN_KEEPALIVE char *workerBuffer(void)
{
    return mtlName;
}

// Synthesizes the terrain (seed, rng, level 1..6, an H the keys reach, mountain and
// coloured 0 or 1) refined to level n (one of WORKER_REFINE_LEVELS), or as the viewer
// holds it for n = 0. Returns 0, or -1 for a value out of range (the grid then holds
// no terrain) or no memory.
EMSCRIPTEN_KEEPALIVE int workerRefine(std::uint32_t seed, std::uint32_t rng, int level, float h, int mountain,
                                      int coloured, int n)
{
    grid = TerrainGrid{nullptr, 0};
    if (level < 1 || level > 6 || !hReachable(h) || (mountain != 0 && mountain != 1) ||
        (coloured != 0 && coloured != 1) || !offered(n))
        return -1;
    if (!points) {
        std::size_t side = static_cast<std::size_t>(gridSide(PAGE_REFINE_MAX));
        points = static_cast<Point3 *>(std::malloc(side * side * sizeof(Point3)));
        if (!points)
            return -1;
    }
    terrain = ExportTerrain{seed, rng, level, h, mountain, coloured, ""};
    grid = TerrainGrid{points, n ? 1 << n : GRID_MAX};
    step = n ? 1 : latticeStepOn(grid, level);
    refined = n;
    seedRandom(rng);
    generateTerrainOn(grid, n ? n : level, h, mountain);
    return 0;
}

// Bytes of a file before it is written: r16, stl and glb exactly; -1 for the
// other operations, or before a terrain has been made.
EMSCRIPTEN_KEEPALIVE double workerSize(int what)
{
    if (!grid.points)
        return -1;
    long long cells = grid.last / step, side = cells + 1;
    switch (static_cast<WorkerOperation>(what)) {
    case WorkerOperation::r16:
        return static_cast<double>(2 * side * side);
    case WorkerOperation::stl:
        return static_cast<double>(84 + 50 * (2 * cells * cells + 12 * cells));
    case WorkerOperation::glb:
        return static_cast<double>(glbBytes(terrain, grid, step));
    default:
        return -1;
    }
}

// Writes one file of the terrain through workerChunk (web/contract.h's
// operations): PNG scanlines, PNG text ("key\0value\0" pairs), .r16, .json, .obj
// (naming the .mtl in workerBuffer), .mtl, .stl (widthMm, baseMm: above 0 and
// within the export's limits), the file names' stem (a refined terrain's with
// its side), .glb. Returns 0, or -1 before a terrain, or for an operation or size out of range.
EMSCRIPTEN_KEEPALIVE int workerWrite(int what, double widthMm, double baseMm)
{
    if (!grid.points || what < 0 || what >= static_cast<int>(WorkerOperation::count))
        return -1;
    mtlName[sizeof mtlName - 1] = '\0';
    const char *mtl = mtlName;
    ExportSink sink = {buffer, sizeof buffer, 0, 0, post, nullptr, false};
    bool ok = false;
    switch (static_cast<WorkerOperation>(what)) {
    case WorkerOperation::pngScanlines:
        ok = writeScanlines(grid, step, &sink);
        break;
    case WorkerOperation::pngText: {
        static char text[EXPORT_TEXT_CAPACITY];
        int n = writePngTextOn(terrain, grid, step, text, sizeof text);
        ok = n >= 0 && sinkBytes(&sink, text, n);
        break;
    }
    case WorkerOperation::r16:
        ok = writeR16To(grid, step, &sink);
        break;
    case WorkerOperation::json:
        ok = writeR16JsonTo(terrain, grid, step, &sink);
        break;
    case WorkerOperation::obj:
        ok = writeObjTo(terrain, grid, step, mtl, &sink);
        break;
    case WorkerOperation::mtl: {
        static char text[1024];
        int n = writeMtl(text, sizeof text);
        ok = n >= 0 && sinkBytes(&sink, text, n);
        break;
    }
    case WorkerOperation::stl:
        ok = widthMm > 0 && widthMm <= EXPORT_WIDTH_MM_MAX && baseMm > 0 && baseMm <= EXPORT_BASE_MM_MAX &&
            writeStlTo(terrain, grid, step, widthMm, baseMm, &sink);
        break;
    case WorkerOperation::stem: {
        char stem[256];
        exportStem(stem, sizeof stem, terrain, refined);
        ok = sinkBytes(&sink, stem, static_cast<int>(std::strlen(stem)));
        break;
    }
    case WorkerOperation::glb:
        ok = writeGlbTo(terrain, grid, step, &sink);
        break;
    case WorkerOperation::count:
        break;
    }
    return ok && sinkFlush(&sink) ? 0 : -1;
}
}
