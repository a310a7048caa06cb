// A lattice as height maps: the range, the 16-bit samples, the .r16 words,
// the PNG's big-endian rows and text, the .r16's JSON sidecar, what the
// GeoTIFF of its float heights says, and the file names.
#include "export/export.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "decimal/decimal.h"
#include "terrain/terrain.h"

// The grid spans -1..1 in x and y: 2 world units, heights in the same units.
static const char *const EXTENT_TEXT =
    "2 units in x and y (x -1..1 by column, y +1..-1 by row), heights in the same units";

// Passing true matters: h widened to double is exact, so asking for the shortest double text would
// turn 0.6f into 0.6000000238418579, while the shortest float text is 0.6. The text goes through a
// local buffer of DECIMAL_TEXT_MAX bytes because decimalShortest takes no capacity; appendText
// then applies the caller's limit.
void formatH(char *out, int capacity, float h)
{
    char text[DECIMAL_TEXT_MAX];
    decimalShortest(text, static_cast<double>(h), true);
    int at = 0;
    appendText(out, capacity, &at, "%s", text);
}

void exportStem(char *out, int capacity, const ExportTerrain &t, int refine)
{
    // H to its hundredth, as short as it goes: 0.6 (also the keys' 0.60000002), 0.73.
    int at = 0, hundredths = static_cast<int>(std::floor(static_cast<double>(t.h) * 100.0 + 0.5));
    appendText(out, capacity, &at, "terrain-seed%lu-L%d-H%d.%d", static_cast<unsigned long>(t.seed), t.level,
               hundredths / 100, hundredths / 10 % 10);
    if (hundredths % 10)
        appendText(out, capacity, &at, "%d", hundredths % 10);
    appendText(out, capacity, &at, "-%s", t.mountain ? "mountain" : "landscape");
    if (refine)
        appendText(out, capacity, &at, "-%d", gridSide(refine));
}

int latticeLevel(TerrainGrid g, int step)
{
    int level = 0;
    for (int cells = g.last / step; cells > 1; cells /= 2)
        level++;
    return level;
}

void latticeRangeOn(TerrainGrid g, int step, float *lowest, float *highest)
{
    // Corner (0,0) belongs to the lattice whatever the step, so it can start both bounds without
    // sentinel values. Points between lattice steps are never read, so a coarse level's range can
    // be narrower than the whole grid's.
    float lo = gridAt(g, 0, 0).z, hi = lo;
    for (int i = 0; i <= g.last; i += step)
        for (int j = 0; j <= g.last; j += step) {
            float z = gridAt(g, i, j).z;
            lo = z < lo ? z : lo;
            hi = z > hi ? z : hi;
        }
    *lowest = lo;
    *highest = hi;
}

// One row (0..side-1) of the lattice's 16-bit samples, columns from x=-1:
// round((z - lowest) / (highest - lowest) * 65535) in double, all 0 on flat
// ground. Writes side samples; row 0 is y=+1.
static void heightSampleRow(TerrainGrid g, int step, int row, float lowest, float highest, std::uint16_t *out)
{
    double span = static_cast<double>(highest) - lowest;
    int n = 0;
    for (int j = 0; j <= g.last; j += step) {
        double unit = span > 0 ? (static_cast<double>(gridAt(g, row * step, j).z) - lowest) / span : 0.0;
        out[n++] = static_cast<std::uint16_t>(std::lround(unit * 65535.0));
    }
}

bool writeR16To(TerrainGrid g, int step, ExportSink *sink)
{
    // A row at a time: 4097 samples at most.
    static std::uint16_t row[(1 << TERRAIN_LEVEL_MAX) + 1];
    // Both row buffers are static, so two calls must not run at the same time.
    static unsigned char bytes[2 * ((1 << TERRAIN_LEVEL_MAX) + 1)];
    int side = g.last / step + 1;
    float lo = 0, hi = 0;
    // The range is taken over the whole lattice before the first row is written, so all rows share
    // one scale.
    latticeRangeOn(g, step, &lo, &hi);
    for (int r = 0; r < side; r++) {
        heightSampleRow(g, step, r, lo, hi, row);
        for (int k = 0; k < side; k++) {
            // Low byte first by mask and shift, whatever the machine's own byte order: 0x1234 is
            // written as 34 12.
            bytes[2 * k] = static_cast<unsigned char>(row[k] & 0xFF);
            bytes[2 * k + 1] = static_cast<unsigned char>(row[k] >> 8);
        }
        if (!sinkBytes(sink, bytes, 2 * side))
            return false;
    }
    return true;
}

// One "key\0value\0" pair of the PNG text.
static bool pair(char *out, int capacity, int *at, const char *key, const char *value)
{
    // The NUL that appendText keeps after its text is not counted in *at and the next append
    // overwrites it. Appending a zero character makes the separator part of the data.
    return appendText(out, capacity, at, "%s", key) && appendText(out, capacity, at, "%c", 0) &&
        appendText(out, capacity, at, "%s", value) && appendText(out, capacity, at, "%c", 0);
}

int writePngTextOn(const ExportTerrain &t, TerrainGrid g, int step, char *out, int capacity)
{
    char number[64], hText[32];
    float lo = 0, hi = 0;
    latticeRangeOn(g, step, &lo, &hi);
    int refined = latticeLevel(g, step);
    formatH(hText, sizeof hText, t.h);
    int at = 0;
    bool ok = true;
    // n goes back to 0 before each appendText into number; otherwise the next value would be
    // written after the previous one. decimalG starts at the buffer's beginning and needs no
    // reset.
    int n = 0;
    appendText(number, sizeof number, &n, "%lu", static_cast<unsigned long>(t.seed));
    ok = ok && pair(out, capacity, &at, "seed", number);
    n = 0;
    appendText(number, sizeof number, &n, "%lu", static_cast<unsigned long>(t.rng));
    ok = ok && pair(out, capacity, &at, "rng", number);
    // A short link has empty commands, which puts two NULs in a row here. The end of the pairs
    // must therefore come from the returned length, not from a double NUL.
    ok = ok && pair(out, capacity, &at, "commands", t.commands);
    n = 0;
    appendText(number, sizeof number, &n, "%d", t.level);
    ok = ok && pair(out, capacity, &at, "level", number);
    if (refined != t.level) {
        n = 0;
        appendText(number, sizeof number, &n, "%d", refined);
        ok = ok && pair(out, capacity, &at, "refined-level", number);
    }
    ok = ok && pair(out, capacity, &at, "H", hText);
    ok = ok && pair(out, capacity, &at, "mode", t.mountain ? "mountain" : "landscape");
    ok = ok && pair(out, capacity, &at, "colours", t.coloured ? "on" : "off");
    // Nine significant digits are enough for any float to read back unchanged.
    decimalG(number, static_cast<double>(lo), 9);
    ok = ok && pair(out, capacity, &at, "height-min", number);
    decimalG(number, static_cast<double>(hi), 9);
    ok = ok && pair(out, capacity, &at, "height-max", number);
    ok = ok && pair(out, capacity, &at, "extent", EXTENT_TEXT);
    return ok ? at : -1;
}

bool writeR16JsonTo(const ExportTerrain &t, TerrainGrid g, int step, ExportSink *sink)
{
    // refined stays empty when the lattice matches t.level; otherwise it holds a complete line
    // with its comma and newline, so the JSON is well formed either way. hText is inserted without
    // quotes, which makes H a JSON number.
    char hText[32], refined[48] = "";
    float lo = 0, hi = 0;
    latticeRangeOn(g, step, &lo, &hi);
    formatH(hText, sizeof hText, t.h);
    int side = g.last / step + 1;
    int at = 0;
    if (latticeLevel(g, step) != t.level)
        appendText(refined, sizeof refined, &at, "  \"refinedLevel\": %d,\n", latticeLevel(g, step));
    // The command letters are checked to be 1-6 c m u d, so they need no escaping.
    return sinkPrint(
        sink,
        "{\n"
        "  \"format\": \"r16: unsigned 16-bit little-endian samples, rows from y=+1, columns from x=-1\",\n"
        "  \"size\": %d,\n"
        "  \"min\": %.9g,\n"
        "  \"max\": %.9g,\n"
        "  \"extent\": 2,\n"
        "  \"extentText\": \"%s\",\n"
        "  \"seed\": %lu,\n"
        "  \"rng\": %lu,\n"
        "  \"commands\": \"%s\",\n"
        "  \"level\": %d,\n"
        "%s"
        "  \"H\": %s,\n"
        "  \"mode\": \"%s\",\n"
        "  \"colours\": %s\n"
        "}\n",
        side, static_cast<double>(lo), static_cast<double>(hi), EXTENT_TEXT, static_cast<unsigned long>(t.seed),
        static_cast<unsigned long>(t.rng), t.commands, t.level, refined, hText, t.mountain ? "mountain" : "landscape",
        t.coloured ? "true" : "false");
}

void heightRowBigEndian(TerrainGrid g, int step, int row, float lowest, float highest, unsigned char *out)
{
    static std::uint16_t samples[(1 << TERRAIN_LEVEL_MAX) + 1];
    int side = g.last / step + 1;
    heightSampleRow(g, step, row, lowest, highest, samples);
    for (int k = 0; k < side; k++) {
        out[2 * k] = static_cast<unsigned char>(samples[k] >> 8);
        out[2 * k + 1] = static_cast<unsigned char>(samples[k] & 0xFF);
    }
}

void heightRow(TerrainGrid g, int step, int row, float *out)
{
    int n = 0;
    for (int j = 0; j <= g.last; j += step)
        out[n++] = gridAt(g, row * step, j).z;
}

void tifFields(const ExportTerrain &t, TerrainGrid g, int step, TifFields *f)
{
    const int side = g.last / step + 1;
    f->side = side;
    // About 8 kB a strip, as TIFF advises and libtiff chooses by default; a row at least.
    const int rows = 8192 / (4 * side);
    f->rowsPerStrip = rows > 1 ? rows : 1;
    // Sample (0, 0) is the point x = -1, y = +1; columns step +x, rows -y, 2 units across.
    const double spacing = 2.0 / (side - 1);
    const double scale[3] = {spacing, spacing, 0.0}, tie[6] = {0.0, 0.0, 0.0, -1.0, 1.0, 0.0};
    std::memcpy(f->pixelScale, scale, sizeof scale);
    std::memcpy(f->tiepoint, tie, sizeof tie);
    // Version 1.1.0, two keys: GTModelTypeGeoKey user-defined (a model of its own,
    // no projection), GTRasterTypeGeoKey RasterPixelIsPoint.
    const std::uint16_t keys[12] = {1, 1, 0, 2, 1024, 0, 1, 32767, 1025, 0, 1, 2};
    std::memcpy(f->geoKeys, keys, sizeof keys);
    char hText[32], refined[32] = "";
    formatH(hText, sizeof hText, t.h);
    int at = 0;
    if (latticeLevel(g, step) != t.level)
        appendText(refined, sizeof refined, &at, " refined to level %d", latticeLevel(g, step));
    at = 0;
    appendText(f->description, sizeof f->description, &at,
               "Fractal terrain: seed %lu, rng %lu, level %d%s, H %s, %s. 32-bit float heights in world units; "
               "samples at x -1..1 by column, y +1..-1 by row",
               static_cast<unsigned long>(t.seed), static_cast<unsigned long>(t.rng), t.level, refined, hText,
               t.mountain ? "mountain" : "landscape");
}
