// terrain-export: the command line that writes a terrain, named by a link or
// by seed and keys, as a 16-bit PNG, .r16 + .json, OBJ (+ .mtl) and STL.
// Every file goes to a temporary name beside it and is renamed only once all are written.
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include "export/export.h"
#include "input/commands.h"
#include "lesson/lesson.h"
#include "terrain/terrain.h"

#ifndef TERRAIN_EXPORT_VERSION
#define TERRAIN_EXPORT_VERSION "1.0"
#endif

static const char *const USAGE =
    "Usage: terrain-export (--link URL | --seed N [--keys LETTERS]) [--format png|r16|obj|stl|all]\n"
    "                      [--output PATH] [--width-mm MM] [--base-mm MM]\n"
    "       terrain-export (--link URL | --seed N [--keys LETTERS]) --stats [--compare-h H,H,...]\n"
    "Writes the terrain the viewer shows for a link (either form) or for a seed and\n"
    "the command letters typed since the start (1-6 level, c colours, m mode,\n"
    "u and d roughness up and down).\n"
    "  --format F     png (16-bit grey), r16 (+ .json sidecar), obj (+ .mtl with\n"
    "                 colours on), stl (closed solid in mm), or all (the default)\n"
    "  --output PATH  one format: the file; all: the stem, PATH.png, PATH.r16, ...\n"
    "                 default: terrain-seed<S>-L<L>-H<H>-<mode>.<ext> here\n"
    "  --width-mm MM  the solid's width across x and y, 0 < MM <= 10000 (default 100)\n"
    "  --base-mm MM   the solid's base under the lowest point, 0 < MM <= 1000 (default 5)\n"
    "  --stats        print the synthesis passes' statistics as JSON; writes no file\n"
    "  --compare-h L  with --stats: a JSON list, one object per H of the list, each\n"
    "                 the statistics of the same random stream state at that H;\n"
    "                 H is one the keys reach from 0.6: 0.2, 0.4, ..., 1.8\n"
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

// One finished file in memory, to go to path.
struct Output {
    std::string path;
    std::vector<unsigned char> bytes;
    std::string temporary;
};

static void pngToMemory(png_structp png, png_bytep data, png_size_t length)
{
    auto *out = static_cast<std::vector<unsigned char> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

static void pngFlush(png_structp) {}

static void pngError(png_structp png, png_const_charp message)
{
    std::fprintf(stderr, "%s: libpng: %s\n", programName, message);
    png_longjmp(png, 1);
}

static bool encodePng(const ExportTerrain &t, std::vector<unsigned char> *out)
{
    // The library's scanlines: a filter byte, then the row's big-endian samples.
    static unsigned char scanlines[EXPORT_SAMPLES_MAX * 2 + 65];
    static char text[EXPORT_TEXT_CAPACITY];
    int scanBytes = writePngScanlines(t.level, scanlines, sizeof scanlines);
    int textBytes = writePngText(t, text, EXPORT_TEXT_CAPACITY);
    if (scanBytes < 0 || textBytes < 0)
        return false;
    png_uint_32 side = static_cast<png_uint_32>(GRID_MAX / latticeStep(t.level) + 1);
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
    // libpng chooses its own filters: each row starts after the scanline's filter byte.
    std::vector<png_bytep> rowPointers(side);
    for (png_uint_32 r = 0; r < side; r++)
        rowPointers[r] = scanlines + static_cast<std::size_t>(r) * (1 + 2 * side) + 1;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, pngToMemory, pngFlush);
    png_set_IHDR(png, info, side, side, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_text(png, info, chunks.data(), static_cast<int>(chunks.size()));
    png_set_rows(png, info, rowPointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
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

// Writes the bytes and closes; false with errno set on any failure.
static bool writeAll(int fd, const std::vector<unsigned char> &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int saved = errno;
            close(fd);
            errno = saved;
            return false;
        }
        done += static_cast<std::size_t>(n);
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
            if (fd < 0 || !writeAll(fd, o.bytes))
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
        if (fchmod(fd, 0666 & ~mask) != 0 || !writeAll(fd, o.bytes))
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

int main(int argc, char **argv)
{
    const char *link = nullptr, *seedText = nullptr, *keys = nullptr, *format = nullptr, *output = nullptr;
    const char *widthText = nullptr, *baseText = nullptr, *compareText = nullptr;
    bool stats = false;
    for (int k = 1; k < argc; k++) {
        std::string arg = argv[k];
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("terrain-export " TERRAIN_EXPORT_VERSION "\n");
            return 0;
        }
        if (arg == "--stats") {
            stats = true;
            continue;
        }
        std::string value;
        std::size_t eq = arg.find('=');
        std::string name = arg.substr(0, eq);
        const char **slot = name == "--link"      ? &link
                            : name == "--seed"      ? &seedText
                            : name == "--keys"      ? &keys
                            : name == "--format"    ? &format
                            : name == "--output"    ? &output
                            : name == "--width-mm"  ? &widthText
                            : name == "--base-mm"   ? &baseText
                            : name == "--compare-h" ? &compareText
                                                    : nullptr;
        if (!slot)
            usageError("unknown option " + arg);
        if (*slot)
            usageError(name + " is given twice");
        if (eq != std::string::npos) {
            *slot = argv[k] + eq + 1;
        } else {
            if (k + 1 >= argc)
                usageError(name + " needs a value");
            *slot = argv[++k];
        }
    }

    if (link && (seedText || keys))
        usageError("--link and --seed/--keys name the terrain two ways; give one");
    if (!link && !seedText)
        usageError(keys ? "--keys needs --seed" : "name the terrain with --link URL or --seed N");
    if (stats && (format || output || widthText || baseText))
        usageError("--stats prints to standard output and takes no --format, --output, --width-mm or --base-mm");
    if (compareText && !stats)
        usageError("--compare-h compares statistics and needs --stats");
    std::vector<float> compare;
    if (compareText)
        compare = readCompareH(compareText);
    std::string kind = format ? format : "all";
    if (kind != "png" && kind != "r16" && kind != "obj" && kind != "stl" && kind != "all")
        usageError("unknown format \"" + kind + "\" (formats: png, r16, obj, stl, all)");
    bool stl = kind == "stl" || kind == "all";
    double widthMm = 100.0, baseMm = 5.0;
    if ((widthText || baseText) && !stl)
        usageError("--width-mm and --base-mm size the STL solid, which --format " + kind + " does not write");
    if (widthText && !readPositive(widthText, EXPORT_WIDTH_MM_MAX, &widthMm))
        usageError(std::string("--width-mm \"") + widthText + "\" is not a number above 0 and at most 10000");
    if (baseText && !readPositive(baseText, EXPORT_BASE_MM_MAX, &baseMm))
        usageError(std::string("--base-mm \"") + baseText + "\" is not a number above 0 and at most 1000");
    if (output && !*output)
        usageError("--output is empty");

    ExportTerrain t = {};
    char error[512];
    if (link) {
        if (terrainFromLink(link, &t, error, sizeof error) != 0)
            usageError(error);
    } else {
        const char *s = seedText;
        char *end = nullptr;
        errno = 0;
        unsigned long long seed = (*s >= '0' && *s <= '9') ? std::strtoull(s, &end, 10) : 0;
        if (!(*s >= '0' && *s <= '9') || *end != 0 || errno != 0 || seed > 0xFFFFFFFFull)
            usageError(std::string("the seed \"") + s + "\" is not a whole number from 0 to 4294967295");
        if (terrainFromKeys(static_cast<std::uint32_t>(seed), keys ? keys : "", &t, error, sizeof error) != 0)
            usageError(error);
    }

    if (stats && compareText) {
        static char json[LESSON_JSON_CAPACITY];
        std::printf("[\n");
        for (std::size_t i = 0; i < compare.size(); i++) {
            if (formatStatsJson(json, LESSON_JSON_CAPACITY, t.seed, t.rng, t.level, compare[i], t.mountain) < 0) {
                std::fprintf(stderr, "%s: the statistics do not fit their buffer\n", programName);
                return 1;
            }
            std::printf("%s%s\n", json, i + 1 < compare.size() ? "," : "");
        }
        std::printf("]\n");
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    if (stats) {
        static char json[LESSON_JSON_CAPACITY];
        if (formatStatsJson(json, LESSON_JSON_CAPACITY, t.seed, t.rng, t.level, t.h, t.mountain) < 0) {
            std::fprintf(stderr, "%s: the statistics do not fit their buffer\n", programName);
            return 1;
        }
        std::printf("%s\n", json);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }

    char stemText[256];
    exportStem(stemText, sizeof stemText, t);
    std::string stem = output && kind == "all" ? output : stemText;
    auto pathFor = [&](const char *ext) { return output && kind != "all" ? std::string(output) : stem + "." + ext; };

    std::vector<Output> outputs;
    static unsigned char binary[EXPORT_STL_CAPACITY > EXPORT_OBJ_CAPACITY ? EXPORT_STL_CAPACITY : EXPORT_OBJ_CAPACITY];
    static char text[EXPORT_OBJ_CAPACITY];
    auto add = [&](const std::string &path, const void *bytes, int length) {
        if (length < 0) {
            std::fprintf(stderr, "%s: %s does not fit its buffer\n", programName, path.c_str());
            std::exit(1);
        }
        const unsigned char *b = static_cast<const unsigned char *>(bytes);
        outputs.push_back(Output{path, std::vector<unsigned char>(b, b + length), std::string()});
    };
    if (kind == "png" || kind == "all") {
        Output o{pathFor("png"), {}, {}};
        if (!encodePng(t, &o.bytes)) {
            std::fprintf(stderr, "%s: the PNG could not be encoded\n", programName);
            return 1;
        }
        outputs.push_back(o);
    }
    if (kind == "r16" || kind == "all") {
        std::string path = pathFor("r16");
        add(path, binary, writeR16(t.level, binary, sizeof binary));
        add(kind == "all" ? stem + ".json" : sibling(path, "r16", "json"), text,
            writeR16Json(t, text, sizeof text));
    }
    if (kind == "obj" || kind == "all") {
        std::string path = pathFor("obj");
        std::string mtl = kind == "all" ? stem + ".mtl" : sibling(path, "obj", "mtl");
        add(path, text, writeObj(t, baseName(mtl).c_str(), text, sizeof text));
        if (t.coloured)
            add(mtl, text, writeMtl(text, sizeof text));
    }
    if (stl) {
        std::string path = pathFor("stl");
        add(path, binary, writeStl(t, widthMm, baseMm, binary, sizeof binary));
    }
    writeOutputs(outputs);
    for (const Output &o : outputs)
        std::printf("%s\n", o.path.c_str());
    return 0;
}
