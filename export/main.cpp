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

#include "decimal/decimal.h"
#include "export/cli.h"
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
    "  --width-mm MM  the solid's width across x and y, 0 < MM <= 10000, 3 decimals\n"
    "                 at most (default 100)\n"
    "  --base-mm MM   the solid's base under the lowest point, 0 < MM <= 1000, 3\n"
    "                 decimals at most (default 5)\n"
    "  --stats        print the synthesis passes' statistics as JSON; writes no file\n"
    "  --compare-h L  with --stats: a JSON list, one object per H of the list, each\n"
    "                 the statistics of the same random stream state at that H;\n"
    "                 H as a link writes it: 0.2 to 1.8 with two decimals at most\n"
    "                 (0.73), or a float the keys reach in full (1.4000001)\n"
    "  --ensemble N   with --stats: add \"ensemble\", N terrains (1..100000) like this one,\n"
    "                 each from the stream state the one before left: the slopes' mean\n"
    "                 and sd, the crease map and the crease ratio\n"
    "  --help, --version\n"
    "Numbers are written in canonical decimal, as links write them: no leading\n"
    "zeros, no trailing zeros after the point, no sign where none is needed, no\n"
    "-0, no exponent, no hex, and no more digits than the option takes\n"
    "(150, 2.5, 0.73; not 0150, 2.50, .73, 1e2 or 0x10).\n";

static const char *programName = "terrain-export";

[[noreturn]] static void usageError(const std::string &message)
{
    std::fprintf(stderr, "%s: %s\n(terrain-export --help shows the options)\n", programName, message.c_str());
    std::exit(2);
}

// Text from argv as a message quotes it: on one line, control bytes as %XX.
static std::string quote(const std::string &text)
{
    char out[3 * 40 + 1];
    quoteText(out, sizeof out, text.c_str());
    return std::string("\"") + out + "\"";
}

// Said of a refused number: the one rule every number is read by (decimalCanonical).
static const char *const CANONICAL = ", in canonical decimal";

// The comma-separated H list of --compare-h, each H written as a link writes it.
static bool readCompareH(const char *text, std::vector<float> *list, std::string *why)
{
    std::string all = text;
    for (std::size_t start = 0;;) {
        std::size_t comma = all.find(',', start);
        std::string item = all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        float h = 0;
        if (!hFromText(item.c_str(), &h)) {
            *why = "--compare-h: " + quote(item) + " is not " + EXPORT_H_RULE;
            return false;
        }
        list->push_back(h);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

// A number option's text by the README's rule (decimalCanonical), with at
// most `whole` and `decimals` digits, in (least, most] or [least, most].
static bool readNumber(const char *text, int whole, int decimals, double least, bool leastIncluded, double most,
                       double *value)
{
    double v = 0;
    const char *end = text;
    if (!decimalCanonical(text, &end, whole, decimals, false, &v) || *end != 0 || v > most ||
        (leastIncluded ? v < least : v <= least))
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
    bool stats, help, version;
};

// Every long option: its name, and where its text (or its presence) goes. A
// new option is one line here and one field above.
struct OptionSlot {
    const char *name;
    const char *Options::*text;  // an option with a value
    bool Options::*flag;         // an option without one
};
static const OptionSlot OPTION_TABLE[] = {
    {"link", &Options::link, nullptr},     {"seed", &Options::seed, nullptr},
    {"keys", &Options::keys, nullptr},     {"format", &Options::format, nullptr},
    {"output", &Options::output, nullptr}, {"width-mm", &Options::width, nullptr},
    {"base-mm", &Options::base, nullptr},  {"compare-h", &Options::compare, nullptr},
    {"refine", &Options::refine, nullptr}, {"stats", nullptr, &Options::stats},
    {"help", nullptr, &Options::help},     {"version", nullptr, &Options::version},
    {"method", &Options::method, nullptr}, {"ensemble", &Options::ensemble, nullptr},
};
constexpr int OPTION_COUNT = sizeof OPTION_TABLE / sizeof *OPTION_TABLE;

// Reads argv with getopt_long (no short options but -h; --name=value or --name value).
static bool readOptions(int argc, char **argv, Options *o, std::string *why)
{
    static option longOptions[OPTION_COUNT + 1];
    for (int k = 0; k < OPTION_COUNT; k++)
        longOptions[k] = {OPTION_TABLE[k].name, OPTION_TABLE[k].text ? required_argument : no_argument, nullptr, k + 1};
    longOptions[OPTION_COUNT] = {nullptr, 0, nullptr, 0};
    *o = Options{};
    opterr = 0;  // its messages are ours, below
    optind = 0;  // a fresh scan, also when read again in the same process
    for (;;) {
        int at = optind ? optind : 1;
        int c = getopt_long(argc, argv, ":h", longOptions, nullptr);
        if (c == -1)
            break;
        std::string arg = at < argc ? argv[at] : "";
        std::string name = arg.substr(0, arg.find('='));
        if (c == 'h') {
            o->help = true;
            continue;
        }
        if (c == ':' || c == '?') {
            *why = c == ':' ? quote(name) + " needs a value" : "unknown option " + quote(arg);
            return false;
        }
        const OptionSlot &slot = OPTION_TABLE[c - 1];
        if (slot.flag) {
            o->*slot.flag = true;
            continue;
        }
        if (o->*slot.text) {
            *why = quote(name) + " is given twice";
            return false;
        }
        o->*slot.text = optarg;
    }
    if (optind < argc) {
        *why = "unknown option " + quote(argv[optind]);
        return false;
    }
    return true;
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

static bool checkOptions(const Options &o, Job *job, std::string *why)
{
    *job = Job{o.format ? o.format : "all", {}, 0, 100.0, 5.0, 0, 0};
    const std::string &kind = job->kind;
    const std::string method = o.method ? o.method : "midpoint";
    double refine = 0, ensemble = 0;
    bool stl = kind == "stl" || kind == "all";
    if (o.link && (o.seed || o.keys))
        *why = "--link and --seed/--keys name the terrain two ways; give one";
    else if (!o.link && !o.seed)
        *why = o.keys ? "--keys needs --seed" : "name the terrain with --link URL or --seed N";
    else if (o.stats && (o.format || o.output || o.width || o.base))
        *why = "--stats prints to standard output and takes no --format, --output, --width-mm or --base-mm";
    else if (o.compare && !o.stats)
        *why = "--compare-h compares statistics and needs --stats";
    else if (o.compare && !readCompareH(o.compare, &job->compare, why))
        return false;
    else if (kind != "png" && kind != "tif" && kind != "r16" && kind != "obj" && kind != "stl" && kind != "glb" &&
             kind != "all")
        *why = "unknown format " + quote(kind) + " (formats: png, tif, r16, obj, stl, glb, all)";
    else if (method != "midpoint" && method != "fourier")
        *why = "unknown method " + quote(method) + " (methods: midpoint, fourier)";
    else if (o.refine && !readNumber(o.refine, 2, 0, EXPORT_REFINE_MIN, true, EXPORT_REFINE_MAX, &refine))
        *why = "--refine " + quote(o.refine) + " is not a level from 7 to 12 (129 to 4097 samples a side)" + CANONICAL;
    else if (o.ensemble && !readNumber(o.ensemble, 6, 0, 1.0, true, ENSEMBLE_MAX, &ensemble))
        *why = "--ensemble " + quote(o.ensemble) + " is not a whole number of terrains from 1 to 100000" + CANONICAL;
    else if (o.ensemble && !o.stats)
        *why = "--ensemble measures terrains and needs --stats";
    else if (o.ensemble && o.refine)
        *why = "--ensemble measures terrains on the viewer's lattice and takes no --refine";
    else if ((o.width || o.base) && !stl)
        *why = "--width-mm and --base-mm size the STL solid, which --format " + kind + " does not write";
    else if (o.width && !readNumber(o.width, 5, 3, 0.0, false, EXPORT_WIDTH_MM_MAX, &job->widthMm))
        *why = "--width-mm " + quote(o.width) + " is not a number above 0 and at most 10000 with 3 decimals at most" +
            CANONICAL;
    else if (o.base && !readNumber(o.base, 4, 3, 0.0, false, EXPORT_BASE_MM_MAX, &job->baseMm))
        *why = "--base-mm " + quote(o.base) + " is not a number above 0 and at most 1000 with 3 decimals at most" +
            CANONICAL;
    else if (o.output && !*o.output)
        *why = "--output is empty";
    else {
        job->refine = static_cast<int>(refine);
        job->fourier = method == "fourier";
        job->ensemble = static_cast<int>(ensemble);
        return true;
    }
    return false;
}

// The terrain the link or the seed and keys name, synthesized into heightGrid.
static bool nameTerrain(const Options &o, ExportTerrain *t, std::string *why)
{
    char error[512] = "";
    *t = ExportTerrain{};
    double seed = 0;
    if (!o.link && !readNumber(o.seed, 10, 0, 0.0, true, 4294967295.0, &seed)) {
        *why = "the seed " + quote(o.seed) + " is not a whole number from 0 to 4294967295" + CANONICAL;
        return false;
    }
    if (o.link ? terrainFromLink(o.link, t, error, sizeof error) == 0
               : terrainFromKeys(static_cast<std::uint32_t>(seed), o.keys ? o.keys : "", t, error, sizeof error) == 0)
        return true;
    *why = error;
    return false;
}

int checkCommandLine(int argc, char **argv, std::string *why)
{
    Options o;
    Job job;
    ExportTerrain t;
    if (!readOptions(argc, argv, &o, why))
        return 2;
    if (o.help || o.version)
        return 0;
    return checkOptions(o, &job, why) && nameTerrain(o, &t, why) ? 0 : 2;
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
    Options o;
    Job job;
    ExportTerrain t;
    std::string why;
    if (!readOptions(argc, argv, &o, &why))
        usageError(why);
    if (o.help) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (o.version) {
        std::printf("terrain-export " TERRAIN_EXPORT_VERSION "\n");
        return 0;
    }
    if (!checkOptions(o, &job, &why) || !nameTerrain(o, &t, &why))
        usageError(why);
    if (o.stats)
        return printStats(t, job, o.compare != nullptr);
    return writeFiles(t, job, o.output);
}
