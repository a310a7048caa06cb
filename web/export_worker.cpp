// The page's export worker: the terrain on screen made again from its state,
// continued to a finer level on a grid of its own (allocated once, for the
// finest level the page offers), and each file written through a sink that
// posts every filled buffer to the page, so no file is held whole in the wasm;
// and the lesson's measures too long for the page's thread, as JSON text.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <emscripten.h>

#include "export/export.h"
#include "lesson/lesson.h"
#include "terrain/terrain.h"

// The page's finest: 1025 x 1025 (12.6 MB of grid).
constexpr int PAGE_REFINE_MAX = 10;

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
static char mtlName[256];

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

extern "C" {
// The 256 bytes the script writes the .mtl name into.
EMSCRIPTEN_KEEPALIVE char *workerBuffer(void)
{
    return mtlName;
}

// Synthesizes the terrain (seed, rng, level 1..6, h, mountain, coloured) refined to
// level n (7..10), or as the viewer holds it for n = 0. Returns 0, or -1 for a
// level out of range or no memory.
EMSCRIPTEN_KEEPALIVE int workerRefine(std::uint32_t seed, std::uint32_t rng, int level, float h, int mountain,
                                      int coloured, int n)
{
    if (level < 1 || level > 6 || (n != 0 && (n < EXPORT_REFINE_MIN || n > PAGE_REFINE_MAX)))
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
    seedRandom(rng);
    generateTerrainOn(grid, n ? n : level, h, mountain);
    return 0;
}

// Bytes of a file before it is written: 2 .r16, 6 .stl, 8 .glb exactly; -1 for the others.
EMSCRIPTEN_KEEPALIVE double workerSize(int what)
{
    long long cells = grid.last / step, side = cells + 1;
    switch (what) {
    case 2:
        return static_cast<double>(2 * side * side);
    case 6:
        return static_cast<double>(84 + 50 * (2 * cells * cells + 12 * cells));
    case 8:
        return static_cast<double>(glbBytes(terrain, grid, step));
    default:
        return -1;
    }
}

// Writes one file of the terrain through workerChunk: 0 PNG scanlines, 1 PNG text
// ("key\0value\0" pairs), 2 .r16, 3 .json, 4 .obj (naming the .mtl in workerBuffer),
// 5 .mtl, 6 .stl (widthMm, baseMm), 7 the file names' stem, 8 .glb. Returns 0, or -1.
EMSCRIPTEN_KEEPALIVE int workerWrite(int what, double widthMm, double baseMm)
{
    const char *mtl = mtlName;
    if (!grid.points)
        return -1;
    ExportSink sink = {buffer, sizeof buffer, 0, 0, post, nullptr, false};
    bool ok = false;
    switch (what) {
    case 0:
        ok = writeScanlines(grid, step, &sink);
        break;
    case 1: {
        static char text[EXPORT_TEXT_CAPACITY];
        int n = writePngTextOn(terrain, grid, step, text, sizeof text);
        ok = n >= 0 && sinkBytes(&sink, text, n);
        break;
    }
    case 2:
        ok = writeR16To(grid, step, &sink);
        break;
    case 3:
        ok = writeR16JsonTo(terrain, grid, step, &sink);
        break;
    case 4:
        ok = writeObjTo(terrain, grid, step, mtl, &sink);
        break;
    case 5: {
        static char text[1024];
        int n = writeMtl(text, sizeof text);
        ok = n >= 0 && sinkBytes(&sink, text, n);
        break;
    }
    case 6:
        ok = widthMm > 0 && widthMm <= EXPORT_WIDTH_MM_MAX && baseMm > 0 && baseMm <= EXPORT_BASE_MM_MAX &&
            writeStlTo(terrain, grid, step, widthMm, baseMm, &sink);
        break;
    case 7: {
        char stem[256];
        exportStem(stem, sizeof stem, terrain);
        ok = sinkBytes(&sink, stem, static_cast<int>(std::strlen(stem)));
        break;
    }
    case 8:
        ok = writeGlbTo(terrain, grid, step, &sink);
        break;
    default:
        break;
    }
    return ok && sinkFlush(&sink) ? 0 : -1;
}
}

// ---- The lesson's measures: a terrain's stats on its lattice or refined, and
// an ensemble's, as the JSON text `terrain-export --stats` prints. They take the
// grid above for their terrain: the export's must be made again after one.

static double *work = nullptr;  // the FFT's, for the page's finest lattice (16 MB)
static char *lessonText = nullptr;
static int lessonCapacity = 0;
static const LessonEnsemble *ensemble = nullptr;

// The grid, the work space and a text buffer for a lattice of that level.
static bool lessonRoom(int lattice, int withEnsemble)
{
    if (!points && workerRefine(0, 0, 1, 0.6f, 0, 0, 0) != 0)
        return false;
    if (!work)
        work = static_cast<double *>(std::malloc(lessonWorkDoubles(PAGE_REFINE_MAX) * sizeof(double)));
    int need = lessonJsonCapacity(lattice, withEnsemble);
    if (need > lessonCapacity) {
        std::free(lessonText);
        lessonText = static_cast<char *>(std::malloc(static_cast<std::size_t>(need)));
        lessonCapacity = lessonText ? need : 0;
    }
    grid = TerrainGrid{nullptr, 0};
    return work && lessonText;
}

extern "C" {
// The stats of the terrain (seed, rng, level 1..6, h, mountain; fourier 1 for the
// Fourier surface) measured on its lattice (lattice = level) or continued to lattice
// 7..10, into workerLessonText. Returns the text's length, or -1.
EMSCRIPTEN_KEEPALIVE int workerLessonStats(std::uint32_t seed, std::uint32_t rng, int level, float h, int mountain,
                                           int fourier, int lattice)
{
    if (level < 1 || level > 6 || (lattice != level && (lattice < EXPORT_REFINE_MIN || lattice > PAGE_REFINE_MAX)) ||
        !lessonRoom(lattice, 0))
        return -1;
    const LessonStats &st =
        computeLessonStatsOn(TerrainGrid{points, 1 << lattice}, rng, level, h, mountain, fourier, work);
    return formatLessonJson(lessonText, lessonCapacity, seed, rng, st, nullptr);
}

// Begins the ensemble of the terrain (rng, level 1..6, h, mountain, fourier) with its
// first `terrains`; workerLessonEnsembleAdd goes on. Returns 0, or -1.
EMSCRIPTEN_KEEPALIVE int workerLessonEnsemble(std::uint32_t rng, int level, float h, int mountain, int fourier,
                                              int terrains)
{
    if (level < 1 || level > 6 || terrains < 1)
        return -1;
    ensemble = &computeLessonEnsemble(rng, level, h, mountain, fourier, terrains);
    return 0;
}

// `terrains` more terrains of the ensemble begun, from where the last left the stream.
EMSCRIPTEN_KEEPALIVE int workerLessonEnsembleAdd(int terrains)
{
    if (!ensemble || terrains < 1)
        return -1;
    ensemble = &lessonEnsembleAdd(terrains);
    return 0;
}

// The terrain's stats on its lattice with the ensemble begun, into workerLessonText,
// as `terrain-export --stats --ensemble N` prints them. Returns the length, or -1.
EMSCRIPTEN_KEEPALIVE int workerLessonEnsembleJson(std::uint32_t seed, std::uint32_t rng, int level, float h,
                                                  int mountain, int fourier)
{
    if (!ensemble || level < 1 || level > 6 || !lessonRoom(level, 1))
        return -1;
    const LessonStats &st =
        computeLessonStatsOn(TerrainGrid{points, 1 << level}, rng, level, h, mountain, fourier, work);
    return formatLessonJson(lessonText, lessonCapacity, seed, rng, st, ensemble);
}

// The text the last of these wrote, NUL-terminated.
EMSCRIPTEN_KEEPALIVE const char *workerLessonText(void)
{
    return lessonText;
}
}
