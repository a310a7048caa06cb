// The lattice as a 16-bit height map: the range, the samples, the .r16 words,
// the PNG's raw scanlines and text, the .r16's JSON sidecar and the file names.
#include "export/export.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "decimal/decimal.h"
#include "terrain/terrain.h"

// The grid spans -1..1 in x and y: 2 world units, heights in the same units.
static const char *const EXTENT_TEXT = "2 units in x and y (x -1..1 by column, y +1..-1 by row), heights in the same units";

void formatH(char *out, int capacity, float h)
{
    char text[DECIMAL_TEXT_MAX];
    decimalShortest(text, static_cast<double>(h), true);
    int at = 0;
    exportAppend(out, capacity, &at, "%s", text);
}

void exportStem(char *out, int capacity, const ExportTerrain &t)
{
    int at = 0;
    exportAppend(out, capacity, &at, "terrain-seed%lu-L%d-H%.1f-%s",
                 static_cast<unsigned long>(t.seed), t.level, static_cast<double>(t.h),
                 t.mountain ? "mountain" : "landscape");
}

void latticeRange(int level, float *lowest, float *highest)
{
    int s = latticeStep(level);
    float lo = heightGrid[0][0].z, hi = lo;
    for (int i = 0; i <= GRID_MAX; i += s)
        for (int j = 0; j <= GRID_MAX; j += s) {
            float z = heightGrid[i][j].z;
            lo = z < lo ? z : lo;
            hi = z > hi ? z : hi;
        }
    *lowest = lo;
    *highest = hi;
}

int heightSamples(int level, std::uint16_t *out, int capacity)
{
    int s = latticeStep(level);
    int side = GRID_MAX / s + 1;
    if (side * side > capacity)
        return -1;
    float lo = 0, hi = 0;
    latticeRange(level, &lo, &hi);
    double span = static_cast<double>(hi) - lo;
    int n = 0;
    for (int i = 0; i <= GRID_MAX; i += s)
        for (int j = 0; j <= GRID_MAX; j += s) {
            double unit = span > 0 ? (static_cast<double>(heightGrid[i][j].z) - lo) / span : 0.0;
            out[n++] = static_cast<std::uint16_t>(std::lround(unit * 65535.0));
        }
    return n;
}

static std::uint16_t samples[EXPORT_SAMPLES_MAX];

int writeR16(int level, unsigned char *out, int capacity)
{
    int n = heightSamples(level, samples, EXPORT_SAMPLES_MAX);
    if (2 * n > capacity)
        return -1;
    for (int k = 0; k < n; k++) {
        out[2 * k] = static_cast<unsigned char>(samples[k] & 0xFF);
        out[2 * k + 1] = static_cast<unsigned char>(samples[k] >> 8);
    }
    return 2 * n;
}

int writePngScanlines(int level, unsigned char *out, int capacity)
{
    int n = heightSamples(level, samples, EXPORT_SAMPLES_MAX);
    int side = GRID_MAX / latticeStep(level) + 1;
    if (side * (1 + 2 * side) > capacity)
        return -1;
    int at = 0;
    for (int row = 0; row < side; row++) {
        out[at++] = 0;  // filter type None
        for (int col = 0; col < side; col++) {
            std::uint16_t v = samples[row * side + col];
            out[at++] = static_cast<unsigned char>(v >> 8);
            out[at++] = static_cast<unsigned char>(v & 0xFF);
        }
    }
    return n > 0 ? at : -1;
}

// One "key\0value\0" pair of the PNG text.
static bool pair(char *out, int capacity, int *at, const char *key, const char *value)
{
    return exportAppend(out, capacity, at, "%s", key) && exportAppend(out, capacity, at, "%c", 0) &&
           exportAppend(out, capacity, at, "%s", value) && exportAppend(out, capacity, at, "%c", 0);
}

int writePngText(const ExportTerrain &t, char *out, int capacity)
{
    char number[64], hText[32];
    float lo = 0, hi = 0;
    latticeRange(t.level, &lo, &hi);
    formatH(hText, sizeof hText, t.h);
    int at = 0;
    bool ok = true;
    int n = 0;
    exportAppend(number, sizeof number, &n, "%lu", static_cast<unsigned long>(t.seed));
    ok = ok && pair(out, capacity, &at, "seed", number);
    n = 0;
    exportAppend(number, sizeof number, &n, "%lu", static_cast<unsigned long>(t.rng));
    ok = ok && pair(out, capacity, &at, "rng", number);
    ok = ok && pair(out, capacity, &at, "commands", t.commands);
    n = 0;
    exportAppend(number, sizeof number, &n, "%d", t.level);
    ok = ok && pair(out, capacity, &at, "level", number);
    ok = ok && pair(out, capacity, &at, "H", hText);
    ok = ok && pair(out, capacity, &at, "mode", t.mountain ? "mountain" : "landscape");
    ok = ok && pair(out, capacity, &at, "colours", t.coloured ? "on" : "off");
    decimalG(number, static_cast<double>(lo), 9);
    ok = ok && pair(out, capacity, &at, "height-min", number);
    decimalG(number, static_cast<double>(hi), 9);
    ok = ok && pair(out, capacity, &at, "height-max", number);
    ok = ok && pair(out, capacity, &at, "extent", EXTENT_TEXT);
    return ok ? at : -1;
}

int writeR16Json(const ExportTerrain &t, char *out, int capacity)
{
    char hText[32];
    float lo = 0, hi = 0;
    latticeRange(t.level, &lo, &hi);
    formatH(hText, sizeof hText, t.h);
    int side = GRID_MAX / latticeStep(t.level) + 1;
    int at = 0;
    // The command letters are checked to be 1-6 c m u d, so they need no escaping.
    bool ok = exportAppend(out, capacity, &at,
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
                     "  \"H\": %s,\n"
                     "  \"mode\": \"%s\",\n"
                     "  \"colours\": %s\n"
                     "}\n",
                     side, static_cast<double>(lo), static_cast<double>(hi), EXTENT_TEXT,
                     static_cast<unsigned long>(t.seed), static_cast<unsigned long>(t.rng), t.commands, t.level,
                     hText, t.mountain ? "mountain" : "landscape", t.coloured ? "true" : "false");
    return ok ? at : -1;
}
