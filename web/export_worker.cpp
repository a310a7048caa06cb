// The page's export worker: the terrain on screen made again from its state,
// continued to a finer level on a grid of its own (allocated once, for the
// finest level the page offers), and each file written through a sink that
// posts every filled buffer to the page, so no file is held whole in the wasm;
// and the lesson's heavier measures, a refined lattice's and an ensemble's, off the page's thread.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <emscripten.h>

#include "export/export.h"
#include "input/commands.h"
#include "lesson/lesson.h"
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
    static unsigned char row[1 + 2 * ((1 << PAGE_REFINE_MAX) + 1)];
    const int side = g.last / s + 1;
    float lo = 0, hi = 0;
    latticeRangeOn(g, s, &lo, &hi);
    for (int r = 0; r < side; r++) {
        row[0] = 0;
        heightRowBigEndian(g, s, r, lo, hi, row + 1);
        if (!sinkBytes(sink, row, 1 + 2 * side))
            return false;
    }
    return true;
}

// The measures' JSON text and the FFT's work space, allocated at their first use.
static char *measureText = nullptr;
static double *measureWork = nullptr;
// The ensemble's first terrain: (seed, rng, level, h, mountain, fourier).
static std::uint32_t ensembleSeed = 0, ensembleRng = 0;
static int ensembleLevel = 0, ensembleMountain = 0, ensembleFourier = 0;
static float ensembleH = 0.0f;

static bool measureBuffers()
{
    // One block: the work space, then the text.
    const std::size_t work = static_cast<std::size_t>(lessonWorkDoubles(PAGE_REFINE_MAX)) * sizeof(double);
    if (!measureWork) {
        measureWork =
            static_cast<double *>(std::malloc(work + static_cast<std::size_t>(lessonJsonCapacity(PAGE_REFINE_MAX, 1))));
        measureText = reinterpret_cast<char *>(measureWork) + work;
    }
    return measureWork != nullptr;
}

static bool gridBuffer()
{
    if (!points) {
        std::size_t side = static_cast<std::size_t>(gridSide(PAGE_REFINE_MAX));
        points = static_cast<Point3 *>(std::malloc(side * side * sizeof(Point3)));
    }
    return points != nullptr;
}

// Most terrains one workerEnsembleAdd takes: the page adds a few at a time.
constexpr int WORKER_ENSEMBLE_STEP_MAX = 1000;

// Whether a terrain's values are ones a link may carry: level 1..6, its H, and
// the mode and the method (or the colours) each 0 or 1.
static bool terrainInRange(int level, float h, int mountain, int flag)
{
    return level >= 1 && level <= 6 && linkAcceptsH(h) && (mountain == 0 || mountain == 1) && (flag == 0 || flag == 1);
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

// Synthesizes the terrain (seed, rng, level 1..6, an H a link may carry, mountain and
// coloured 0 or 1) refined to level n (one of WORKER_REFINE_LEVELS), or as the viewer
// holds it for n = 0. Returns 0, or -1 for a value out of range (the grid then holds
// no terrain) or no memory.
EMSCRIPTEN_KEEPALIVE int workerRefine(std::uint32_t seed, std::uint32_t rng, int level, float h, int mountain,
                                      int coloured, int n)
{
    grid = TerrainGrid{nullptr, 0};
    if (!terrainInRange(level, h, mountain, coloured) || !offered(n))
        return -1;
    if (!gridBuffer())
        return -1;
    terrain = ExportTerrain{seed, rng, level, h, mountain, coloured, ""};
    grid = TerrainGrid{points, n ? 1 << n : GRID_MAX};
    step = n ? 1 : latticeStepOn(grid, level);
    refined = n;
    seedRandom(rng);
    generateTerrainOn(grid, n ? n : level, h, mountain);
    return 0;
}

// Bytes of a file before it is written: r16, stl, glb and tif exactly; -1 for
// the other operations, or before a terrain has been made.
EMSCRIPTEN_KEEPALIVE double workerSize(int what)
{
    if (!grid.points)
        return -1;
    long long cells = grid.last / step, side = cells + 1;
    switch (static_cast<WorkerOperation>(what)) {
    case WorkerOperation::r16:
        return static_cast<double>(2 * side * side);
    case WorkerOperation::stl:
        return static_cast<double>(stlBytes(grid, step));
    case WorkerOperation::glb:
        return static_cast<double>(glbBytes(terrain, grid, step));
    case WorkerOperation::tif:
        return static_cast<double>(tifBytes(terrain, grid, step));
    default:
        return -1;
    }
}

// Writes one file of the terrain through workerChunk (web/contract.h's
// operations): PNG scanlines, PNG text ("key\0value\0" pairs), .r16, .json, .obj
// (naming the .mtl in workerBuffer), .mtl, .stl (widthMm, baseMm: above 0 and
// within the export's limits), the file names' stem (a refined terrain's with
// its side), .glb, .tif (GeoTIFF: terrain-export's libtiff's bytes, by the
// export library's own writer).
// Returns 0, or -1 before a terrain, or for an operation or size out of range.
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
    case WorkerOperation::tif:
        ok = writeTifTo(terrain, grid, step, &sink);
        break;
    case WorkerOperation::count:
        break;
    }
    return ok && sinkFlush(&sink) ? 0 : -1;
}

// NUL-terminated JSON of terrain-export --stats [--method fourier] [--refine n] for the
// terrain (seed, rng, level 1..6, h, mountain): n 0 for the viewer's lattice or 7..10,
// fourier 0 or 1. Leaves the worker's grid holding the lattice measured; null for a value
// out of range or no memory.
EMSCRIPTEN_KEEPALIVE const char *workerMeasure(std::uint32_t seed, std::uint32_t rng, int level, float h, int mountain,
                                               int n, int fourier)
{
    if (!terrainInRange(level, h, mountain, fourier) || (n != 0 && (n < EXPORT_REFINE_MIN || n > PAGE_REFINE_MAX)) ||
        !measureBuffers() || !gridBuffer())
        return nullptr;
    const LessonStats &st = n
        ? computeLessonStatsOn(TerrainGrid{points, 1 << n}, rng, level, h, mountain, fourier, measureWork)
        : computeLessonStatsWith(rng, level, h, mountain, fourier);
    grid = TerrainGrid{nullptr, 0};  // the files' terrain is made again by workerRefine
    if (formatLessonJson(measureText, lessonJsonCapacity(PAGE_REFINE_MAX, 1), seed, rng, st, nullptr) < 0)
        return nullptr;
    return measureText;
}

// Starts an ensemble like the terrain (seed, rng, level 1..6, h, mountain, fourier 0/1),
// with no terrain in it yet. Returns 0, or -1 for a value out of range or no memory.
EMSCRIPTEN_KEEPALIVE int workerEnsembleBegin(std::uint32_t seed, std::uint32_t rng, int level, float h, int mountain,
                                             int fourier)
{
    if (!terrainInRange(level, h, mountain, fourier) || !measureBuffers())
        return -1;
    ensembleSeed = seed, ensembleRng = rng, ensembleLevel = level, ensembleH = h;
    ensembleMountain = mountain, ensembleFourier = fourier;
    computeLessonEnsemble(rng, level, h, mountain, fourier, 0);
    return 0;
}

// Adds `terrains` more to the ensemble, each from the state the one before left, so the
// page can show progress between calls; returns the terrains in it now, or -1 before
// workerEnsembleBegin or for terrains outside 0..WORKER_ENSEMBLE_STEP_MAX.
EMSCRIPTEN_KEEPALIVE int workerEnsembleAdd(int terrains)
{
    if (!ensembleLevel || terrains < 0 || terrains > WORKER_ENSEMBLE_STEP_MAX)
        return -1;
    return lessonEnsembleAdd(terrains).terrains;
}

// NUL-terminated JSON of terrain-export --stats [--method fourier] --ensemble N for the
// ensemble so far (N its terrains); null before workerEnsembleBegin or if it did not fit.
EMSCRIPTEN_KEEPALIVE const char *workerEnsembleJson(void)
{
    if (!measureText || !ensembleLevel)
        return nullptr;
    const LessonEnsemble &e = lessonEnsembleAdd(0);
    // The first terrain's own stats, made again: the ensemble's runs overwrote the record.
    const LessonStats &first =
        computeLessonStatsWith(ensembleRng, ensembleLevel, ensembleH, ensembleMountain, ensembleFourier);
    if (formatLessonJson(measureText, lessonJsonCapacity(PAGE_REFINE_MAX, 1), ensembleSeed, ensembleRng, first, &e) < 0)
        return nullptr;
    return measureText;
}
}
