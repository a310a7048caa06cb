// terrain-export: the command line that writes a terrain, named by a link or
// by seed and keys, as a 16-bit PNG, a GeoTIFF, .r16 + .json, OBJ (+ .mtl), STL and glTF,
// at the viewer's size or continued to a finer level. Every file is streamed
// to a temporary name beside it, one at a time, and renamed only once all are written.
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <getopt.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include "export/export.h"
#include "export/geotiff.h"
#include "input/commands.h"
#include "lesson/lesson.h"
#include "terrain/terrain.h"

#ifndef TERRAIN_EXPORT_VERSION
#define TERRAIN_EXPORT_VERSION "1.0"
#endif

static const char *const USAGE =
    "Usage: terrain-export (--link URL | --seed N [--keys LETTERS]) [--format F]\n"
    "                      [--method midpoint|fourier] [--refine N] [--output PATH]\n"
    "                      [--width-mm MM] [--base-mm MM]\n"
    "       terrain-export (--link URL | --seed N [--keys LETTERS]) --stats [--method midpoint|fourier]\n"
    "                      [--refine N | --ensemble N] [--compare-h H,H,...]\n"
    "Writes the terrain the viewer shows for a link (either form) or for a seed and\n"
    "the command letters typed since the start (1-6 level, c colours, m mode,\n"
    "u and d roughness up and down).\n"
    "  --format F     png (16-bit grey), tif (GeoTIFF of 32-bit float heights),\n"
    "                 r16 (+ .json sidecar), obj (+ .mtl with colours on), stl\n"
    "                 (closed solid in mm), glb (binary glTF 2.0), or all (the default)\n"
    "  --method M     midpoint (the viewer's random midpoint displacement, the default)\n"
    "                 or fourier (white noise filtered to |k|^-(H+2)/2 in its DFT, scaled\n"
    "                 to the midpoint landscape's spread; always a landscape, and it tiles)\n"
    "  --refine N     continue the synthesis to level N, 7..12: 2^N+1 samples a side\n"
    "                 (fourier: made at 2^N a side); with --stats, measure that lattice\n"
    "  --output PATH  one format: the file; all: the stem, PATH.png, PATH.r16, ...\n"
    "                 default: terrain-seed<S>-L<L>-H<H>-<mode>.<ext> here\n"
    "  --width-mm MM  the solid's width across x and y, 0 < MM <= 10000 (default 100)\n"
    "  --base-mm MM   the solid's base under the lowest point, 0 < MM <= 1000 (default 5)\n"
    "  --stats        print the synthesis passes' statistics as JSON; writes no file\n"
    "  --compare-h L  with --stats: a JSON list, one object per H of the list, each\n"
    "                 the statistics of the same random stream state at that H;\n"
    "                 H is one the keys reach from 0.6: 0.2, 0.4, ..., 1.8\n"
    "  --ensemble N   with --stats: add \"ensemble\", N terrains (1..100000) like this one,\n"
    "                 each from the stream state the one before left: the slopes' mean\n"
    "                 and sd, the crease map and the crease ratio\n"
    "  --help, --version\n";

static const char *programName = "terrain-export";

[[noreturn]] static void usageError(const std::string &message)
{
    std::fprintf(stderr, "%s: %s\n(terrain-export --help shows the options)\n", programName, message.c_str());
    std::exit(2);
}

// The comma-separated H list of --compare-h, each read as the reachable H it
// names (with one decimal, or in full as the float the keys give).
static std::vector<float> readCompareH(const char *text)
{
    const float *reach = nullptr;
    int count = reachableHValues(&reach);
    std::vector<float> list;
    std::string all = text;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = all.find(',', start);
        std::string item = all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char *end = nullptr;
        double v = std::strtod(item.c_str(), &end);
        int found = -1;
        if (!item.empty() && *end == 0 && ((item[0] >= '0' && item[0] <= '9') || item[0] == '.'))
            for (int j = 0; j < count; j++)
                if (std::fabs(v - reach[j]) < 5e-7)
                    found = j;
        if (found < 0)
            usageError("--compare-h: \"" + item + "\" is not an H the keys reach from 0.6 (0.2, 0.4, ..., 1.8)");
        list.push_back(reach[found]);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return list;
}

static bool readPositive(const char *text, double most, double *value)
{
    errno = 0;
    char *end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || *end != 0 || errno != 0 || !(v > 0) || !(v <= most))
        return false;
    *value = v;
    return true;
}

// One file to go to path, streamed through a sink when written.
struct Output {
    std::string path;
    std::function<bool(ExportSink *)> write;
    std::string temporary;
};

static void pngToSink(png_structp png, png_bytep data, png_size_t length)
{
    // A failed sink stays failed; the encoder's caller reads that at the end.
    sinkBytes(static_cast<ExportSink *>(png_get_io_ptr(png)), data, static_cast<int>(length));
}

static void pngFlush(png_structp) {}

static void pngError(png_structp png, png_const_charp message)
{
    std::fprintf(stderr, "%s: libpng: %s\n", programName, message);
    png_longjmp(png, 1);
}

// The lattice as a 16-bit grey PNG with its text chunks, a row at a time.
static bool encodePng(const ExportTerrain &t, TerrainGrid g, int step, ExportSink *sink)
{
    static char text[EXPORT_TEXT_CAPACITY];
    static unsigned char row[2 * ((1 << TERRAIN_LEVEL_MAX) + 1)];
    int textBytes = writePngTextOn(t, g, step, text, EXPORT_TEXT_CAPACITY);
    if (textBytes < 0)
        return false;
    const int side = g.last / step + 1;
    float lo = 0, hi = 0;
    latticeRangeOn(g, step, &lo, &hi);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_text> chunks;
    for (char *p = text; p < text + textBytes;) {
        png_text chunk = {};
        chunk.compression = PNG_TEXT_COMPRESSION_NONE;
        chunk.key = p;
        p += std::strlen(p) + 1;
        chunk.text = p;
        chunk.text_length = std::strlen(p);
        p += chunk.text_length + 1;
        chunks.push_back(chunk);
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, pngToSink, pngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(side), static_cast<png_uint_32>(side), 16, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_text(png, info, chunks.data(), static_cast<int>(chunks.size()));
    // Refined maps take the Up filter alone: libpng's search over all five costs
    // 30% more time at 4097 a side for a file 1% smaller; no filter, 12% larger.
    if (side > GRID_N)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png, info);
    // Each row's big-endian samples, filtered by libpng.
    for (int r = 0; r < side; r++) {
        heightRowBigEndian(g, step, r, lo, hi, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return !sink->failed;
}

static void removeTemporaries(std::vector<Output> &outputs)
{
    for (Output &o : outputs)
        if (!o.temporary.empty()) {
            unlink(o.temporary.c_str());
            o.temporary.clear();
        }
}

// Leaves no temporary behind, says why PATH was not written, and exits 1.
[[noreturn]] static void writeFailed(std::vector<Output> &outputs, const std::string &path, const std::string &why)
{
    removeTemporaries(outputs);
    std::fprintf(stderr, "%s: cannot write %s: %s\n", programName, path.c_str(), why.c_str());
    std::exit(1);
}

// Where a file's sink drains to: the descriptor and the first write's errno.
struct FileDrain {
    int fd;
    int error;
};

static bool drainToFile(void *context, const unsigned char *bytes, int length)
{
    auto *d = static_cast<FileDrain *>(context);
    int done = 0;
    while (done < length) {
        ssize_t n = write(d->fd, bytes + done, static_cast<std::size_t>(length - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            d->error = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<int>(n);
    }
    return true;
}

// Streams the file and closes; false with errno set on any failure.
static bool writeAll(int fd, const Output &o)
{
    static unsigned char buffer[1 << 20];
    FileDrain d = {fd, 0};
    ExportSink sink = {buffer, sizeof buffer, 0, 0, drainToFile, &d, false};
    bool ok = o.write(&sink) && sinkFlush(&sink);
    if (!ok) {
        close(fd);
        // A writer that failed on its own (not its file) is a fault of this program.
        errno = d.error ? d.error : EINVAL;
        return false;
    }
    return close(fd) == 0;
}

// Every file to a temporary beside it, then all renamed; on any failure none is left.
static void writeOutputs(std::vector<Output> &outputs)
{
    mode_t mask = umask(0);
    umask(mask);
    for (Output &o : outputs) {
        struct stat st = {};
        // A device or pipe (/dev/stdout, /dev/full) is written as it is: it cannot be renamed over.
        if (stat(o.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            if (S_ISDIR(st.st_mode))
                writeFailed(outputs, o.path, "it is a folder");
            int fd = open(o.path.c_str(), O_WRONLY | O_TRUNC);
            if (fd < 0 || !writeAll(fd, o))
                writeFailed(outputs, o.path, std::strerror(errno));
            continue;
        }
        std::string pattern = o.path + ".partXXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        int fd = mkstemp(name.data());
        if (fd < 0)
            writeFailed(outputs, o.path, std::strerror(errno));
        o.temporary = name.data();
        if (fchmod(fd, 0666 & ~mask) != 0 || !writeAll(fd, o))
            writeFailed(outputs, o.path, std::strerror(errno));
    }
    for (Output &o : outputs) {
        if (o.temporary.empty())
            continue;
        if (rename(o.temporary.c_str(), o.path.c_str()) != 0)
            writeFailed(outputs, o.path, std::strerror(errno));
        o.temporary.clear();
    }
}

// PATH with a trailing ".from" replaced by ".to", or with ".to" added.
static std::string sibling(const std::string &path, const char *from, const char *to)
{
    std::string ending = std::string(".") + from;
    if (path.size() > ending.size() && path.compare(path.size() - ending.size(), ending.size(), ending) == 0)
        return path.substr(0, path.size() - ending.size()) + "." + to;
    return path + "." + to;
}

static std::string baseName(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The command line as given: each option's text, or null when absent.
struct Options {
    const char *link, *seed, *keys, *format, *output, *width, *base, *compare, *refine, *method, *ensemble;
    bool stats;
};

// Reads argv with getopt_long (no short options but -h; --name=value or --name value).
static Options readOptions(int argc, char **argv)
{
    enum { LINK = 1, SEED, KEYS, FORMAT, OUTPUT, WIDTH, BASE, COMPARE, REFINE, METHOD, ENSEMBLE, STATS, VERSION };
    static const option LONG_OPTIONS[] = {{"link", required_argument, nullptr, LINK},
                                          {"seed", required_argument, nullptr, SEED},
                                          {"keys", required_argument, nullptr, KEYS},
                                          {"format", required_argument, nullptr, FORMAT},
                                          {"output", required_argument, nullptr, OUTPUT},
                                          {"width-mm", required_argument, nullptr, WIDTH},
                                          {"base-mm", required_argument, nullptr, BASE},
                                          {"compare-h", required_argument, nullptr, COMPARE},
                                          {"refine", required_argument, nullptr, REFINE},
                                          {"method", required_argument, nullptr, METHOD},
                                          {"ensemble", required_argument, nullptr, ENSEMBLE},
                                          {"stats", no_argument, nullptr, STATS},
                                          {"help", no_argument, nullptr, 'h'},
                                          {"version", no_argument, nullptr, VERSION},
                                          {nullptr, 0, nullptr, 0}};
    Options o = {};
    const char **slots[] = {nullptr,  &o.link, &o.seed,    &o.keys,   &o.format, &o.output,
                            &o.width, &o.base, &o.compare, &o.refine, &o.method, &o.ensemble};
    opterr = 0;  // its messages are ours, below
    for (;;) {
        int at = optind;
        int c = getopt_long(argc, argv, ":h", LONG_OPTIONS, nullptr);
        if (c == -1)
            break;
        std::string arg = at < argc ? argv[at] : "";
        std::string name = arg.substr(0, arg.find('='));
        if (c == 'h') {
            std::fputs(USAGE, stdout);
            std::exit(0);
        }
        if (c == VERSION) {
            std::printf("terrain-export " TERRAIN_EXPORT_VERSION "\n");
            std::exit(0);
        }
        if (c == STATS) {
            o.stats = true;
            continue;
        }
        if (c == ':')
            usageError(name + " needs a value");
        if (c == '?')
            usageError("unknown option " + arg);
        if (*slots[c])
            usageError(name + " is given twice");
        *slots[c] = optarg;
    }
    if (optind < argc)
        usageError(std::string("unknown option ") + argv[optind]);
    return o;
}

// The settings the options give, every combination and value checked first.
struct Job {
    std::string kind;            // png, tif, r16, obj, stl, glb or all
    std::vector<float> compare;  // --compare-h's H values
    int refine;                  // 0, or the level 7..12 to continue to
    double widthMm, baseMm;
    int fourier;   // 0 midpoint displacement, 1 Fourier filtering
    int ensemble;  // 0, or the terrains of --ensemble
};

// Most terrains an ensemble takes: 100000 level-6 terrains measure in about a minute.
static const int ENSEMBLE_MAX = 100000;

static Job checkOptions(const Options &o)
{
    if (o.link && (o.seed || o.keys))
        usageError("--link and --seed/--keys name the terrain two ways; give one");
    if (!o.link && !o.seed)
        usageError(o.keys ? "--keys needs --seed" : "name the terrain with --link URL or --seed N");
    if (o.stats && (o.format || o.output || o.width || o.base))
        usageError("--stats prints to standard output and takes no --format, --output, --width-mm or --base-mm");
    if (o.compare && !o.stats)
        usageError("--compare-h compares statistics and needs --stats");
    Job job = {o.format ? o.format : "all", {}, 0, 100.0, 5.0, 0, 0};
    if (o.method) {
        std::string m = o.method;
        if (m != "midpoint" && m != "fourier")
            usageError("unknown method \"" + m + "\" (methods: midpoint, fourier)");
        job.fourier = m == "fourier";
    }
    if (o.ensemble) {
        const char *e = o.ensemble;
        char *end = nullptr;
        errno = 0;
        long v = (*e >= '0' && *e <= '9') ? std::strtol(e, &end, 10) : 0;
        if (!(*e >= '0' && *e <= '9') || *end != 0 || errno != 0 || v < 1 || v > ENSEMBLE_MAX)
            usageError(std::string("--ensemble \"") + e + "\" is not a whole number of terrains from 1 to 100000");
        if (!o.stats)
            usageError("--ensemble measures terrains and needs --stats");
        if (o.refine)
            usageError("--ensemble measures terrains on the viewer's lattice and takes no --refine");
        job.ensemble = static_cast<int>(v);
    }
    if (o.compare)
        job.compare = readCompareH(o.compare);
    const std::string &kind = job.kind;
    if (kind != "png" && kind != "tif" && kind != "r16" && kind != "obj" && kind != "stl" && kind != "glb" &&
        kind != "all")
        usageError("unknown format \"" + kind + "\" (formats: png, tif, r16, obj, stl, glb, all)");
    if (o.refine) {
        const char *r = o.refine;
        job.refine =
            r[0] >= '0' && r[0] <= '9' && (r[1] == 0 || (r[1] >= '0' && r[1] <= '9' && r[2] == 0)) ? std::atoi(r) : 0;
        if (job.refine < EXPORT_REFINE_MIN || job.refine > EXPORT_REFINE_MAX)
            usageError(std::string("--refine \"") + r + "\" is not a level from 7 to 12 (129 to 4097 samples a side)");
    }
    bool stl = kind == "stl" || kind == "all";
    if ((o.width || o.base) && !stl)
        usageError("--width-mm and --base-mm size the STL solid, which --format " + kind + " does not write");
    if (o.width && !readPositive(o.width, EXPORT_WIDTH_MM_MAX, &job.widthMm))
        usageError(std::string("--width-mm \"") + o.width + "\" is not a number above 0 and at most 10000");
    if (o.base && !readPositive(o.base, EXPORT_BASE_MM_MAX, &job.baseMm))
        usageError(std::string("--base-mm \"") + o.base + "\" is not a number above 0 and at most 1000");
    if (o.output && !*o.output)
        usageError("--output is empty");
    return job;
}

// The terrain the link or the seed and keys name, synthesized into heightGrid.
static ExportTerrain nameTerrain(const Options &o)
{
    ExportTerrain t = {};
    char error[512];
    if (o.link) {
        if (terrainFromLink(o.link, &t, error, sizeof error) != 0)
            usageError(error);
        return t;
    }
    const char *s = o.seed;
    char *end = nullptr;
    errno = 0;
    unsigned long long seed = (*s >= '0' && *s <= '9') ? std::strtoull(s, &end, 10) : 0;
    if (!(*s >= '0' && *s <= '9') || *end != 0 || errno != 0 || seed > 0xFFFFFFFFull)
        usageError(std::string("the seed \"") + s + "\" is not a whole number from 0 to 4294967295");
    if (terrainFromKeys(static_cast<std::uint32_t>(seed), o.keys ? o.keys : "", &t, error, sizeof error) != 0)
        usageError(error);
    return t;
}

// --stats: the terrain's statistics as JSON, or with --compare-h a list of them,
// one per H on the same stream state; refined, by the chosen method, with an
// ensemble's as the job asks. Returns the exit status.
static int printStats(const ExportTerrain &t, const Job &job, bool list)
{
    const int lattice = job.refine ? job.refine : t.level;
    std::vector<char> json(static_cast<std::size_t>(lessonJsonCapacity(lattice, job.ensemble > 0)));
    // A refined lattice's grid (12 bytes a vertex) and its FFT's work space (16 bytes
    // a sample): 470 MB together at level 12.
    std::unique_ptr<Point3[]> fine;
    std::unique_ptr<double[]> work;
    if (job.refine) {
        std::size_t side = static_cast<std::size_t>(gridSide(job.refine));
        fine.reset(new Point3[side * side]);
        work.reset(new double[static_cast<std::size_t>(lessonWorkDoubles(job.refine))]);
    }
    std::vector<float> hs = list ? job.compare : std::vector<float>{t.h};
    if (list)
        std::printf("[\n");
    for (std::size_t i = 0; i < hs.size(); i++) {
        const LessonEnsemble *ensemble = nullptr;
        if (job.ensemble)
            ensemble = &computeLessonEnsemble(t.rng, t.level, hs[i], t.mountain, job.fourier, job.ensemble);
        const LessonStats &st = job.refine ? computeLessonStatsOn(TerrainGrid{fine.get(), 1 << job.refine}, t.rng,
                                                                  t.level, hs[i], t.mountain, job.fourier, work.get())
                                           : computeLessonStatsWith(t.rng, t.level, hs[i], t.mountain, job.fourier);
        if (formatLessonJson(json.data(), static_cast<int>(json.size()), t.seed, t.rng, st, ensemble) < 0) {
            std::fprintf(stderr, "%s: the statistics do not fit their buffer\n", programName);
            return 1;
        }
        std::printf("%s%s\n", json.data(), list && i + 1 < hs.size() ? "," : "");
    }
    if (list)
        std::printf("]\n");
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

// Writes the files of the job for terrain t; returns the exit status.
static int writeFiles(ExportTerrain t, const Job &job, const char *output)
{
    const std::string &kind = job.kind;
    const int refine = job.refine;
    const double widthMm = job.widthMm, baseMm = job.baseMm;
    const bool stl = kind == "stl" || kind == "all";
    // The lattice to write: the viewer's, or the synthesis continued to level
    // `refine` on a grid of its own, made once (12 bytes a vertex: 201 MB at 12).
    TerrainGrid grid = viewerGrid();
    int step = latticeStep(t.level);
    std::unique_ptr<Point3[]> fine;
    if (refine) {
        std::size_t side = static_cast<std::size_t>(gridSide(refine));
        fine.reset(new Point3[side * side]);
        grid = TerrainGrid{fine.get(), 1 << refine};
        step = 1;
        seedRandom(t.rng);
        generateTerrainOn(grid, refine, t.h, t.mountain);
    }
    // The Fourier surface of the same side in place of it, always a landscape.
    if (job.fourier) {
        int level = refine ? refine : t.level;
        std::unique_ptr<double[]> work(new double[static_cast<std::size_t>(lessonWorkDoubles(level))]);
        fourierTerrainOn(grid, level, t.rng, t.h, work.get());
        t.mountain = 0;
    }

    char stemText[256];
    exportStem(stemText, sizeof stemText, t, refine);
    if (job.fourier)
        std::snprintf(stemText + std::strlen(stemText), 16, "-fourier");
    std::string stem = output && kind == "all" ? output : stemText;
    auto pathFor = [&](const char *ext) { return output && kind != "all" ? std::string(output) : stem + "." + ext; };
    const long long cells = static_cast<long long>(grid.last / step) * (grid.last / step);
    auto warnIfLarge = [&](const std::string &path) {
        if (cells > EXPORT_LARGE_MESH_CELLS)
            std::fprintf(stderr, "%s: warning: %s is a mesh of %lld cells (%d x %d); some tools are slow to open it\n",
                         programName, path.c_str(), cells, grid.last / step, grid.last / step);
    };

    std::vector<Output> outputs;
    auto add = [&](const std::string &path, std::function<bool(ExportSink *)> write) {
        outputs.push_back(Output{path, std::move(write), std::string()});
    };
    if (kind == "png" || kind == "all")
        add(pathFor("png"), [&](ExportSink *sink) { return encodePng(t, grid, step, sink); });
    if (kind == "tif" || kind == "all")
        add(pathFor("tif"), [&](ExportSink *sink) { return encodeTif(t, grid, step, sink, programName); });
    if (kind == "r16" || kind == "all") {
        std::string path = pathFor("r16");
        add(path, [&](ExportSink *sink) { return writeR16To(grid, step, sink); });
        add(kind == "all" ? stem + ".json" : sibling(path, "r16", "json"),
            [&](ExportSink *sink) { return writeR16JsonTo(t, grid, step, sink); });
    }
    std::string mtlName;
    if (kind == "obj" || kind == "all") {
        std::string path = pathFor("obj");
        std::string mtl = kind == "all" ? stem + ".mtl" : sibling(path, "obj", "mtl");
        mtlName = baseName(mtl);
        warnIfLarge(path);
        add(path, [&](ExportSink *sink) { return writeObjTo(t, grid, step, mtlName.c_str(), sink); });
        if (t.coloured)
            add(mtl, [](ExportSink *sink) {
                static char text[1024];
                int n = writeMtl(text, sizeof text);
                return n >= 0 && sinkBytes(sink, text, n);
            });
    }
    if (stl) {
        std::string path = pathFor("stl");
        warnIfLarge(path);
        add(path, [&](ExportSink *sink) { return writeStlTo(t, grid, step, widthMm, baseMm, sink); });
    }
    if (kind == "glb" || kind == "all") {
        std::string path = pathFor("glb");
        warnIfLarge(path);
        add(path, [&](ExportSink *sink) { return writeGlbTo(t, grid, step, sink); });
    }
    writeOutputs(outputs);
    for (const Output &o : outputs)
        std::printf("%s\n", o.path.c_str());
    return 0;
}

int main(int argc, char **argv)
{
    Options o = readOptions(argc, argv);
    Job job = checkOptions(o);
    ExportTerrain t = nameTerrain(o);
    if (o.stats)
        return printStats(t, job, o.compare != nullptr);
    return writeFiles(t, job, o.output);
}
