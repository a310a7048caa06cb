// The GeoTIFF of a lattice's heights without libtiff, for the page's worker:
// byte for byte the file that terrain-export's libtiff writes (export/geotiff.cpp),
// laid out as libtiff lays it out, header, strips, directory, then its values.
#include <cstring>

#include "export/export.h"

// TIFF's field types and the size of one value of each.
enum { ASCII = 2, SHORT = 3, LONG = 4, DOUBLE = 12 };

// One directory entry: its values inline when they fit in 4 bytes, else at
// `at` among the values after the directory.
struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count;
    const void *values;  // count values of the type, in this machine's order
    std::uint32_t at;
};

static int typeSize(int type)
{
    return type == ASCII ? 1 : type == SHORT ? 2 : type == LONG ? 4 : 8;
}

// Little-endian bytes of `count` values of the type into out.
static void putValues(unsigned char *out, int type, std::uint32_t count, const void *values)
{
    const int size = typeSize(type);
    for (std::uint32_t k = 0; k < count; k++) {
        std::uint64_t v = 0;
        if (type == ASCII)
            v = static_cast<const unsigned char *>(values)[k];
        else if (type == SHORT)
            v = static_cast<const std::uint16_t *>(values)[k];
        else if (type == LONG)
            v = static_cast<const std::uint32_t *>(values)[k];
        else
            std::memcpy(&v, static_cast<const double *>(values) + k, 8);
        for (int b = 0; b < size; b++)
            out[k * size + b] = static_cast<unsigned char>(v >> (8 * b));
    }
}

// The file's plan for a lattice: strip offsets and sizes, and where the directory
// and its values go. At most 4097 strips (one a row, 4097 rows).
struct TifPlan {
    TifFields f;
    int strips;
    std::uint32_t offsets[(1 << TERRAIN_LEVEL_MAX) + 1];
    std::uint32_t counts[(1 << TERRAIN_LEVEL_MAX) + 1];
    std::uint16_t shortCounts[(1 << TERRAIN_LEVEL_MAX) + 1];
    std::uint16_t one, floatBits, none, minIsBlack, contiguous, ieeeFloat, side16, rows16;
    Entry entries[16];
    std::uint32_t directory;  // its offset, after the strips
    std::uint32_t end;        // the file's size
};

static TifPlan plan;

static void makePlan(const ExportTerrain &t, TerrainGrid g, int step)
{
    TifPlan &p = plan;
    tifFields(t, g, step, &p.f);
    const int side = p.f.side, rows = p.f.rowsPerStrip;
    p.strips = (side + rows - 1) / rows;
    // libtiff writes the byte counts as shorts where they fit, but a lone strip's as a long.
    bool shortCounts = p.strips > 1;
    for (int k = 0; k < p.strips; k++) {
        int r = side - k * rows < rows ? side - k * rows : rows;
        p.counts[k] = static_cast<std::uint32_t>(4 * side * r);
        p.offsets[k] = 8 + static_cast<std::uint32_t>(4 * side * rows * k);
        p.shortCounts[k] = static_cast<std::uint16_t>(p.counts[k]);
        shortCounts = shortCounts && p.counts[k] <= 0xFFFF;
    }
    p.one = 1, p.floatBits = 32, p.none = 1, p.minIsBlack = 1, p.contiguous = 1, p.ieeeFloat = 3;
    p.side16 = static_cast<std::uint16_t>(side), p.rows16 = static_cast<std::uint16_t>(rows);
    const std::uint32_t strips = static_cast<std::uint32_t>(p.strips);
    const std::uint32_t description = static_cast<std::uint32_t>(std::strlen(p.f.description)) + 1;
    const std::uint32_t software = static_cast<std::uint32_t>(std::strlen(EXPORT_SOFTWARE)) + 1;
    // By tag, as a directory must be; libtiff writes shorts where the values fit.
    const Entry entries[16] = {
        {256, SHORT, 1, &p.side16, 0},
        {257, SHORT, 1, &p.side16, 0},
        {258, SHORT, 1, &p.floatBits, 0},
        {259, SHORT, 1, &p.none, 0},
        {262, SHORT, 1, &p.minIsBlack, 0},
        {270, ASCII, description, p.f.description, 0},
        {273, LONG, strips, p.offsets, 0},
        {277, SHORT, 1, &p.one, 0},
        {278, SHORT, 1, &p.rows16, 0},
        {279, static_cast<std::uint16_t>(shortCounts ? SHORT : LONG), strips,
         shortCounts ? static_cast<const void *>(p.shortCounts) : p.counts, 0},
        {284, SHORT, 1, &p.contiguous, 0},
        {305, ASCII, software, EXPORT_SOFTWARE, 0},
        {339, SHORT, 1, &p.ieeeFloat, 0},
        {33550, DOUBLE, 3, p.f.pixelScale, 0},
        {33922, DOUBLE, 6, p.f.tiepoint, 0},
        {34735, SHORT, 12, p.f.geoKeys, 0},
    };
    std::memcpy(p.entries, entries, sizeof entries);
    // The strips from byte 8; the directory after them on a word boundary; then
    // the values that do not fit, each on a word boundary, in libtiff's order:
    // the strips' byte counts, their offsets, then the other fields by tag.
    p.directory = 8 + static_cast<std::uint32_t>(4 * side * side);
    p.directory += p.directory & 1;
    std::uint32_t at = p.directory + 2 + 12 * 16 + 4;
    for (int pass = 0; pass < 3; pass++)
        for (Entry &e : p.entries) {
            const int wanted = pass == 0 ? 279 : pass == 1 ? 273 : -1;
            const std::uint32_t bytes = e.count * static_cast<std::uint32_t>(typeSize(e.type));
            if (bytes <= 4 || (wanted >= 0 && e.tag != wanted) || (wanted < 0 && (e.tag == 279 || e.tag == 273)))
                continue;
            at += at & 1;
            e.at = at;
            at += bytes;
        }
    p.end = at;
}

long long tifBytes(const ExportTerrain &t, TerrainGrid g, int step)
{
    makePlan(t, g, step);
    return plan.end;
}

bool writeTifTo(const ExportTerrain &t, TerrainGrid g, int step, ExportSink *sink)
{
    makePlan(t, g, step);
    const TifPlan &p = plan;
    unsigned char bytes[4 * ((1 << TERRAIN_LEVEL_MAX) + 1)];
    unsigned char header[8] = {'I', 'I', 42, 0};
    putValues(header + 4, LONG, 1, &p.directory);
    bool ok = sinkBytes(sink, header, sizeof header);
    static float row[(1 << TERRAIN_LEVEL_MAX) + 1];
    for (int r = 0; ok && r < p.f.side; r++) {
        heightRow(g, step, r, row);
        for (int k = 0; k < p.f.side; k++) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &row[k], sizeof bits);
            putValues(bytes + 4 * k, LONG, 1, &bits);
        }
        ok = sinkBytes(sink, bytes, 4 * p.f.side);
    }
    long long written = 8 + 4LL * p.f.side * p.f.side;
    if (ok && written < p.directory)
        ok = sinkBytes(sink, "", 1);
    // The directory: its count, the entries, no next directory.
    unsigned char entry[12];
    const std::uint16_t count = 16;
    putValues(entry, SHORT, 1, &count);
    ok = ok && sinkBytes(sink, entry, 2);
    for (const Entry &e : p.entries) {
        std::memset(entry, 0, sizeof entry);
        putValues(entry, SHORT, 1, &e.tag);
        putValues(entry + 2, SHORT, 1, &e.type);
        putValues(entry + 4, LONG, 1, &e.count);
        if (e.count * typeSize(e.type) <= 4)
            putValues(entry + 8, e.type, e.count, e.values);
        else
            putValues(entry + 8, LONG, 1, &e.at);
        ok = ok && sinkBytes(sink, entry, sizeof entry);
    }
    const std::uint32_t next = 0;
    putValues(entry, LONG, 1, &next);
    ok = ok && sinkBytes(sink, entry, 4);
    // The values, in file order, with a zero byte wherever a word boundary skips one.
    written = p.directory + 2 + 12 * 16 + 4;
    for (std::uint32_t at = static_cast<std::uint32_t>(written); ok && at < p.end;) {
        const Entry *e = nullptr;
        for (const Entry &c : p.entries)
            if (c.at == at)
                e = &c;
        if (!e) {
            ok = sinkBytes(sink, "", 1);
            at++;
            continue;
        }
        const std::uint32_t size = e->count * static_cast<std::uint32_t>(typeSize(e->type));
        for (std::uint32_t k = 0; ok && k < e->count;) {
            std::uint32_t n = e->count - k < 1024 ? e->count - k : 1024;
            putValues(bytes, e->type, n, static_cast<const unsigned char *>(e->values) + k * typeSize(e->type));
            ok = sinkBytes(sink, bytes, static_cast<int>(n * typeSize(e->type)));
            k += n;
        }
        at += size;
    }
    return ok;
}
