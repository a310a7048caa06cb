// A lattice as meshes: the OBJ surface with the viewer's triangles, facet
// normals and band materials, and the STL solid closed by four walls and a
// base for printing, each edge shared by two facets of opposite direction.
#include "export/export.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <initializer_list>

#include "decimal/decimal.h"
#include "render/facet.h"
#include "terrain/terrain.h"

// Indexed by cellBand's result in writeObjTo, so the order must follow the band numbers, and each
// name must match a newmtl name in writeMtl or a usemtl line would point at no material.
static const char *const BAND_NAMES[] = {"brown", "green", "white"};

// A channel of the viewer's display colour (sRGB, 0..1) as linear light, the
// sRGB transfer function undone in double: glTF defines its colours so, and
// Blender and assimp take an .mtl's Kd so, as the value itself. The power by
// exp and log (the synthesis links log already): pow would add 0.5 kB to the
// page's gzipped worker, for the same 16-bit colours and 9-digit factors.
static double linearOf(float srgb)
{
    double c = srgb;
    return c <= 0.04045 ? c / 12.92 : std::exp(2.4 * std::log((c + 0.055) / 1.055));
}

// A band's colour as COLOR_0's normalised unsigned shorts, RGBA, alpha opaque:
// 16 bits keep every channel within 0.01 of the viewer's 8-bit level (bytes
// would put green's 0.1 at 28 of 255 for its 26) in two thirds of a float's room.
struct Rgba16 {
    std::uint16_t c[4];
};
static Rgba16 colour16(Band band)
{
    const Rgb rgb = bandColor(band);
    Rgba16 out = {{0, 0, 0, 65535}};
    const float channels[3] = {rgb.r, rgb.g, rgb.b};
    for (int k = 0; k < 3; k++)
        out.c[k] = static_cast<std::uint16_t>(std::lround(linearOf(channels[k]) * 65535.0));
    return out;
}

// " refined to level N" when the lattice is finer than the terrain's level, else "".
static void refinedNote(const ExportTerrain &t, TerrainGrid g, int step, char *out, int capacity)
{
    int level = latticeLevel(g, step);
    out[0] = 0;
    int at = 0;
    if (level != t.level)
        appendText(out, capacity, &at, " refined to level %d", level);
}

// Writes all vertices, then all normals, then the faces. The faces compute their indices from the
// cell's position instead of looking them up, so the three loops must keep the same row-by-row
// order. The first failed print clears ok, which ends every loop.
bool writeObjTo(const ExportTerrain &t, TerrainGrid g, int s, const char *mtlName, ExportSink *sink)
{
    const int last = g.last;
    int side = last / s + 1;
    char hText[32], refined[32];
    formatH(hText, sizeof hText, t.h);
    refinedNote(t, g, s, refined, sizeof refined);
    bool ok = sinkPrint(sink,
                        "# Fractal terrain: seed %lu, rng %lu, level %d%s, H %s, %s.\n"
                        "# +Y up: the viewer's (x, y, z) is written as (x, z, -y), x and z in -1..1 world units.\n",
                        static_cast<unsigned long>(t.seed), static_cast<unsigned long>(t.rng), t.level, refined, hText,
                        t.mountain ? "mountain" : "landscape");
    // The material library is named only with colours on, the same condition under which the faces
    // below select materials.
    if (t.coloured)
        ok = ok && sinkPrint(sink, "mtllib %s\n", mtlName);
    for (int i = 0; ok && i <= last; i += s)
        for (int j = 0; ok && j <= last; j += s) {
            // Writing (x, z, -y) is a rotation and not a mirroring, so the triangles keep their
            // winding. Nine significant digits are enough to read back the same float.
            Point3 p = gridAt(g, i, j);
            ok = sinkPrint(sink, "v %.9g %.9g %.9g\n", static_cast<double>(p.x), static_cast<double>(p.z),
                           -static_cast<double>(p.y));
        }
    for (int i = 0; ok && i < last; i += s)
        for (int j = 0; ok && j < last; j += s) {
            // Two normals a cell, first for A B C and then for C D A; the face loop counts on
            // exactly this order. They get the same axis change as the vertices.
            Point3 a = gridAt(g, i, j), b = gridAt(g, i + s, j);
            Point3 c = gridAt(g, i + s, j + s), d = gridAt(g, i, j + s);
            Point3 n1 = facetNormal(a, b, c), n2 = facetNormal(c, d, a);
            ok = sinkPrint(sink, "vn %.9g %.9g %.9g\nvn %.9g %.9g %.9g\n", static_cast<double>(n1.x),
                           static_cast<double>(n1.z), -static_cast<double>(n1.y), static_cast<double>(n2.x),
                           static_cast<double>(n2.z), -static_cast<double>(n2.y));
        }
    // Band -1 equals no real band, so the first coloured cell always gets a usemtl line. Normals
    // start at 1 because OBJ indices do.
    int band = -1, normal = 1;
    for (int i = 0; ok && i < last; i += s)
        for (int j = 0; ok && j < last; j += s) {
            int r = i / s, c = j / s;
            // One-based vertex numbers of the cell's corners. With side 65, the cell at r = 1, c =
            // 2 has a = 68, b = 133, cc = 134 and d = 69. The name cc avoids a clash with the
            // column c.
            int a = r * side + c + 1, b = (r + 1) * side + c + 1, cc = (r + 1) * side + c + 2, d = r * side + c + 2;
            if (t.coloured) {
                // The highest of the four corners decides the band, so both triangles of a cell
                // share one material.
                int cell = cellBand(
                    maxOf4(gridAt(g, i, j).z, gridAt(g, i, j + s).z, gridAt(g, i + s, j).z, gridAt(g, i + s, j + s).z),
                    1);
                // A material stays in force until the next usemtl, so a line is written only where
                // the band changes along the walk.
                if (cell != band)
                    ok = sinkPrint(sink, "usemtl %s\n", BAND_NAMES[cell]);
                band = cell;
            }
            // Both faces start at the cell's upper left and run counter-clockwise seen from above:
            // a, b, cc and cc, d, a. Each face repeats one normal at its three corners, which
            // keeps the facets flat.
            ok = ok &&
                sinkPrint(sink, "f %d//%d %d//%d %d//%d\nf %d//%d %d//%d %d//%d\n", a, normal, b, normal, cc, normal,
                          cc, normal + 1, d, normal + 1, a, normal + 1);
            // Steps past the two normals this cell used. It must advance once for every cell, or
            // all later faces take a neighbour's normals.
            normal += 2;
        }
    return ok;
}

int writeMtl(char *out, int capacity)
{
    int at = 0;
    bool ok = appendText(out, capacity, &at,
                         "# The viewer's height bands: brown below 0.5, white above 1.7, green between;\n"
                         "# its sRGB colours as linear light, as Blender and assimp read Kd.\n");
    for (Band b : {BAND_BROWN, BAND_GREEN, BAND_WHITE}) {
        const Rgb c = bandColor(b);
        double r = linearOf(c.r), g = linearOf(c.g), l = linearOf(c.b);
        ok = ok &&
            appendText(out, capacity, &at, "%snewmtl %s\nKa %.6g %.6g %.6g\nKd %.6g %.6g %.6g\nKs 0 0 0\nillum 1\n",
                       b == BAND_BROWN ? "" : "\n", BAND_NAMES[b], r, g, l, r, g, l);
    }
    return ok ? at : -1;
}

// A corner of the STL solid in millimetres. It holds floats because the file does, so a facet's
// normal is worked out from the very values written.
struct Vertex {
    float x, y, z;
};

// Writes the float's bits lowest byte first whatever the machine's own byte order: 1.0f, bits
// 0x3F800000, becomes 00 00 80 3F. Returns the position after the four bytes, so calls can be
// chained.
static unsigned char *putFloat(unsigned char *out, float f)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    for (int k = 0; k < 4; k++)
        *out++ = static_cast<unsigned char>(bits >> (8 * k));
    return out;
}

// One facet, its normal from its own corners (counter-clockwise seen from outside).
static bool facet(ExportSink *sink, Vertex p1, Vertex p2, Vertex p3)
{
    // The edges are p1 to p2 and p2 to p3, taken in double to limit cancellation. Their cross
    // product equals that of p1 to p2 and p1 to p3, so it points to the side from which the
    // corners run counter-clockwise.
    double ux = static_cast<double>(p2.x) - p1.x, uy = static_cast<double>(p2.y) - p1.y,
           uz = static_cast<double>(p2.z) - p1.z;
    double vx = static_cast<double>(p3.x) - p2.x, vy = static_cast<double>(p3.y) - p2.y,
           vz = static_cast<double>(p3.z) - p2.z;
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Twelve floats, the normal and three corners, make 48 bytes; the attribute count makes 50.
    // writeStlTo's size check relies on this.
    unsigned char record[50];
    unsigned char *at = record;
    at = putFloat(at, static_cast<float>(nx / length));
    at = putFloat(at, static_cast<float>(ny / length));
    at = putFloat(at, static_cast<float>(nz / length));
    for (Vertex p : {p1, p2, p3}) {
        at = putFloat(at, p.x);
        at = putFloat(at, p.y);
        at = putFloat(at, p.z);
    }
    at[0] = at[1] = 0;  // attribute byte count
    return sinkBytes(sink, record, sizeof record);
}

// Facets of the solid: two a cell on the surface, per boundary cell edge two
// on its wall and one in the base's fan.
static long long stlFacets(TerrainGrid g, int step)
{
    long long cells = g.last / step;
    return 2 * cells * cells + 4 * cells * 3;
}

long long stlBytes(TerrainGrid g, int step)
{
    return 84 + 50 * stlFacets(g, step);
}

bool writeStlTo(const ExportTerrain &t, TerrainGrid g, int s, double widthMm, double baseMm, ExportSink *sink)
{
    const int last = g.last;
    int cells = last / s;
    long long triangles = stlFacets(g, s);
    if ((!sink->drain && stlBytes(g, s) > sink->capacity - sink->at) || !(widthMm > 0) || !(baseMm > 0)) {
        sink->failed = true;
        return false;
    }
    float lo = 0, hi = 0;
    latticeRangeOn(g, s, &lo, &hi);
    double scale = widthMm / 2.0;  // millimetres per world unit
    // The top at (i, j), rows and columns in grid indices; its foot on the base plane z = 0.
    auto top = [&](int i, int j) {
        Point3 p = gridAt(g, i, j);
        return Vertex{static_cast<float>((static_cast<double>(p.x) + 1.0) * scale),
                      static_cast<float>((static_cast<double>(p.y) + 1.0) * scale),
                      static_cast<float>((static_cast<double>(p.z) - lo) * scale + baseMm)};
    };
    auto foot = [&](int i, int j) {
        Vertex v = top(i, j);
        return Vertex{v.x, v.y, 0.0f};
    };

    char hText[32], level[16];
    formatH(hText, sizeof hText, t.h);
    int finest = latticeLevel(g, s);
    int levelAt = 0;
    if (finest != t.level)
        appendText(level, sizeof level, &levelAt, "%d>%d", t.level, finest);
    else
        appendText(level, sizeof level, &levelAt, "%d", t.level);
    // 80 bytes, never beginning with "solid" (which marks a text STL); cut to fit.
    char header[160] = {};
    int headerAt = 0;
    appendText(header, sizeof header, &headerAt, "terrain seed %lu rng %lu L%s H%s %s, mm, z up",
               static_cast<unsigned long>(t.seed), static_cast<unsigned long>(t.rng), level, hText,
               t.mountain ? "mountain" : "landscape");
    header[80] = 0;
    unsigned char head[84] = {};
    std::memcpy(head, header, std::strlen(header));
    for (int k = 0; k < 4; k++)
        head[80 + k] = static_cast<unsigned char>(static_cast<std::uint32_t>(triangles) >> (8 * k));
    bool ok = sinkBytes(sink, head, sizeof head);

    for (int i = 0; ok && i < last; i += s)
        for (int j = 0; ok && j < last; j += s) {
            Vertex a = top(i, j), b = top(i + s, j), c = top(i + s, j + s), d = top(i, j + s);
            ok = facet(sink, a, b, c) && facet(sink, c, d, a);
        }

    // The boundary counter-clockwise seen from +z: bottom row (y = -1) toward +x,
    // right column up, top row toward -x, left column down. Each step P -> Q
    // is a surface edge run that way; its wall runs it back, and the base
    // fans from the centre under each foot edge, so every edge has two facets.
    Vertex centre = {static_cast<float>(scale), static_cast<float>(scale), 0.0f};
    for (int k = 0; ok && k < 4 * cells; k++) {
        int side = k / cells, at = (k % cells) * s;
        int pi, pj, qi, qj;
        if (side == 0) {
            pi = last, pj = at, qi = last, qj = at + s;
        } else if (side == 1) {
            pi = last - at, pj = last, qi = last - at - s, qj = last;
        } else if (side == 2) {
            pi = 0, pj = last - at, qi = 0, qj = last - at - s;
        } else {
            pi = at, pj = 0, qi = at + s, qj = 0;
        }
        Vertex p = top(pi, pj), q = top(qi, qj), pf = foot(pi, pj), qf = foot(qi, qj);
        ok = facet(sink, q, p, pf) && facet(sink, pf, qf, q) && facet(sink, centre, qf, pf);
    }
    return ok;
}

// What the .glb's binary chunk holds: counts and byte lengths of its arrays.
struct GlbLayout {
    bool flat;  // the viewer's lattice: own vertices per triangle, no indices
    long long vertices;
    long long indices;
    long long vec3Bytes;    // each of POSITION and NORMAL
    long long colourBytes;  // COLOR_0, four unsigned shorts a vertex; 0 with colours off
    long long indexBytes;
    // The vector arrays and the indices together; both the JSON's buffer length and the binary
    // chunk's length come from it.
    long long binBytes;
};

static GlbLayout glbLayout(const ExportTerrain &t, TerrainGrid g, int s)
{
    long long cells = g.last / s, side = cells + 1;
    GlbLayout l = {};
    l.flat = latticeLevel(g, s) == t.level;
    l.vertices = l.flat ? 6 * cells * cells : side * side;
    l.indices = l.flat ? 0 : 6 * cells * cells;
    l.vec3Bytes = 12 * l.vertices;
    l.colourBytes = t.coloured ? 8 * l.vertices : 0;
    l.indexBytes = 4 * l.indices;
    l.binBytes = 2 * l.vec3Bytes + l.colourBytes + l.indexBytes;
    return l;
}

// The JSON chunk, padded with spaces to a multiple of 4 bytes. Bytes or -1.
static int glbJson(const ExportTerrain &t, TerrainGrid g, int s, const GlbLayout &l, char *out, int capacity)
{
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool first = true;
    for (int i = 0; i <= g.last; i += s)
        for (int j = 0; j <= g.last; j += s) {
            Point3 p = gridAt(g, i, j);
            const float v[3] = {p.x, p.z, -p.y};
            for (int k = 0; k < 3; k++) {
                lo[k] = first || v[k] < lo[k] ? v[k] : lo[k];
                hi[k] = first || v[k] > hi[k] ? v[k] : hi[k];
            }
            first = false;
        }
    char hText[32], refined[48] = "";
    formatH(hText, sizeof hText, t.h);
    int refinedAt = 0;
    if (!l.flat)
        appendText(refined, sizeof refined, &refinedAt, "\"refinedLevel\":%d,", latticeLevel(g, s));
    const Rgb base = bandColor(t.coloured ? BAND_WHITE : BAND_GREEN);
    const double baseR = linearOf(base.r), baseG = linearOf(base.g), baseB = linearOf(base.b);
    ExportSink sink = fixedSink(out, capacity);
    // The command letters are checked to be 1-6 c m u d, so they need no escaping.
    sinkPrint(
        &sink,
        "{\"asset\":{\"version\":\"2.0\",\"generator\":\"terrain-export (fractal terrain, midpoint displacement)\","
        "\"extras\":{\"seed\":%lu,\"rng\":%lu,\"level\":%d,%s\"H\":%s,\"mode\":\"%s\",\"colours\":%s,"
        "\"commands\":\"%s\"}},"
        "\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"name\":\"terrain\",\"mesh\":0}],"
        "\"meshes\":[{\"name\":\"terrain\",\"primitives\":[{\"attributes\":{\"POSITION\":0,\"NORMAL\":1%s}%s,"
        "\"material\":0,\"mode\":4}]}],"
        "\"materials\":[{\"name\":\"terrain\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[%.9g,%.9g,%.9g,1],"
        "\"metallicFactor\":0,\"roughnessFactor\":1},\"doubleSided\":false}],"
        "\"buffers\":[{\"byteLength\":%lld}],",
        static_cast<unsigned long>(t.seed), static_cast<unsigned long>(t.rng), t.level, refined, hText,
        t.mountain ? "mountain" : "landscape", t.coloured ? "true" : "false", t.commands,
        t.coloured ? ",\"COLOR_0\":2" : "", l.flat ? "" : (t.coloured ? ",\"indices\":3" : ",\"indices\":2"), baseR,
        baseG, baseB, l.binBytes);
    int views = t.coloured ? 3 : 2;
    sinkPrint(&sink, "\"bufferViews\":[");
    for (int k = 0; k < views; k++)
        sinkPrint(&sink, "%s{\"buffer\":0,\"byteOffset\":%lld,\"byteLength\":%lld,\"target\":34962}", k ? "," : "",
                  k * l.vec3Bytes, k < 2 ? l.vec3Bytes : l.colourBytes);
    if (!l.flat)
        sinkPrint(&sink, ",{\"buffer\":0,\"byteOffset\":%lld,\"byteLength\":%lld,\"target\":34963}",
                  2 * l.vec3Bytes + l.colourBytes, l.indexBytes);
    sinkPrint(&sink,
              "],\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":%lld,\"type\":\"VEC3\","
              "\"min\":[%.9g,%.9g,%.9g],\"max\":[%.9g,%.9g,%.9g]},"
              "{\"bufferView\":1,\"componentType\":5126,\"count\":%lld,\"type\":\"VEC3\"}",
              l.vertices, static_cast<double>(lo[0]), static_cast<double>(lo[1]), static_cast<double>(lo[2]),
              static_cast<double>(hi[0]), static_cast<double>(hi[1]), static_cast<double>(hi[2]), l.vertices);
    if (t.coloured)
        sinkPrint(&sink,
                  ",{\"bufferView\":2,\"componentType\":5123,\"normalized\":true,\"count\":%lld,\"type\":\"VEC4\"}",
                  l.vertices);
    if (!l.flat)
        sinkPrint(&sink, ",{\"bufferView\":%d,\"componentType\":5125,\"count\":%lld,\"type\":\"SCALAR\"}", views,
                  l.indices);
    sinkPrint(&sink, "]}");
    while (!sink.failed && sink.at % 4 != 0)
        sinkPrint(&sink, " ");
    return sink.failed ? -1 : sink.at;
}

static bool putVec3(ExportSink *sink, float x, float y, float z)
{
    unsigned char bytes[12];
    // The innermost call runs first and hands on its end position, so the bytes come out as x, y,
    // z.
    putFloat(putFloat(putFloat(bytes, x), y), z);
    return sinkBytes(sink, bytes, sizeof bytes);
}

static bool putColour(ExportSink *sink, const Rgba16 &c)
{
    unsigned char bytes[8];
    for (int k = 0; k < 4; k++) {
        bytes[2 * k] = static_cast<unsigned char>(c.c[k] & 0xFF);
        bytes[2 * k + 1] = static_cast<unsigned char>(c.c[k] >> 8);
    }
    return sinkBytes(sink, bytes, sizeof bytes);
}

// Lowest byte first on any machine, as for the floats.
static bool putWord(ExportSink *sink, std::uint32_t w)
{
    unsigned char bytes[4] = {static_cast<unsigned char>(w), static_cast<unsigned char>(w >> 8),
                              static_cast<unsigned char>(w >> 16), static_cast<unsigned char>(w >> 24)};
    return sinkBytes(sink, bytes, sizeof bytes);
}

// Smooth normal at lattice vertex (i, j): the surface's gradient by central
// differences (one-sided at the border), +Y up.
static Point3 smoothNormal(TerrainGrid g, int s, int i, int j)
{
    // At the border the missing neighbour is replaced by the vertex itself, which leaves a
    // difference over one step instead of two. Dividing by the real distance between the two
    // points covers both cases.
    int left = j > 0 ? j - s : j, right = j < g.last ? j + s : j;
    int up = i > 0 ? i - s : i, down = i < g.last ? i + s : i;
    Point3 l = gridAt(g, i, left), r = gridAt(g, i, right), u = gridAt(g, up, j), d = gridAt(g, down, j);
    double dzdx = (static_cast<double>(r.z) - l.z) / (static_cast<double>(r.x) - l.x);
    // Up has the larger y, but numerator and denominator are taken in the same order, so the slope
    // is with respect to growing y.
    double dzdy = (static_cast<double>(u.z) - d.z) / (static_cast<double>(u.y) - d.y);
    // In the viewer's axes the normal is (-dzdx, -dzdy, 1); the axis change turns it into (-dzdx,
    // 1, dzdy). A slope of 0.75 along x has length 1.25 and gives (-0.6, 0.8, 0). The 1 under the
    // root keeps the length from being zero.
    double length = std::sqrt(dzdx * dzdx + dzdy * dzdy + 1.0);
    return Point3{static_cast<float>(-dzdx / length), static_cast<float>(1.0 / length),
                  static_cast<float>(dzdy / length)};
}

// One buffer for glbBytes and writeGlbTo, each of which fills it anew, so they must not run at the
// same time. The extra room is for the command letters inside the JSON.
static char glbText[4096 + EXPORT_MAX_KEYS];

// Builds the JSON just to learn its length, then adds the 12-byte file header and 8 bytes before
// each of the two chunks. The sum must stay the same as the total in writeGlbTo. Gives -1 if the
// JSON does not fit.
long long glbBytes(const ExportTerrain &t, TerrainGrid g, int step)
{
    GlbLayout l = glbLayout(t, g, step);
    int json = glbJson(t, g, step, l, glbText, sizeof glbText);
    return json < 0 ? -1 : 12 + 8 + json + 8 + l.binBytes;
}

bool writeGlbTo(const ExportTerrain &t, TerrainGrid g, int s, ExportSink *sink)
{
    GlbLayout l = glbLayout(t, g, s);
    int json = glbJson(t, g, s, l, glbText, sizeof glbText);
    long long total = 12 + 8 + json + 8 + l.binBytes;
    if (json < 0 || total > 0xFFFFFFFFll) {
        sink->failed = true;
        return false;
    }
    bool ok = putWord(sink, 0x46546C67u) && putWord(sink, 2) && putWord(sink, static_cast<std::uint32_t>(total)) &&
        putWord(sink, static_cast<std::uint32_t>(json)) && putWord(sink, 0x4E4F534Au) &&
        sinkBytes(sink, glbText, json) && putWord(sink, static_cast<std::uint32_t>(l.binBytes)) &&
        putWord(sink, 0x004E4942u);
    const int last = g.last;
    if (l.flat) {
        // Per cell the viewer's triangles A B C and C D A, each corner its own vertex.
        for (int pass = 0; pass < (t.coloured ? 3 : 2); pass++)
            for (int i = 0; ok && i < last; i += s)
                for (int j = 0; ok && j < last; j += s) {
                    Point3 a = gridAt(g, i, j), b = gridAt(g, i + s, j);
                    Point3 c = gridAt(g, i + s, j + s), d = gridAt(g, i, j + s);
                    const Point3 corners[6] = {a, b, c, c, d, a};
                    if (pass == 0) {
                        for (const Point3 &p : corners)
                            ok = ok && putVec3(sink, p.x, p.z, -p.y);
                    } else if (pass == 1) {
                        Point3 n1 = facetNormal(a, b, c), n2 = facetNormal(c, d, a);
                        for (int k = 0; k < 6; k++) {
                            const Point3 &n = k < 3 ? n1 : n2;
                            ok = ok && putVec3(sink, n.x, n.z, -n.y);
                        }
                    } else {
                        const Rgba16 colour = colour16(cellBand(maxOf4(a.z, d.z, b.z, c.z), 1));
                        for (int k = 0; k < 6; k++)
                            ok = ok && putColour(sink, colour);
                    }
                }
        return ok;
    }
    for (int pass = 0; pass < (t.coloured ? 3 : 2); pass++)
        for (int i = 0; ok && i <= last; i += s)
            for (int j = 0; ok && j <= last; j += s) {
                Point3 p = gridAt(g, i, j);
                if (pass == 0) {
                    ok = putVec3(sink, p.x, p.z, -p.y);
                } else if (pass == 1) {
                    Point3 n = smoothNormal(g, s, i, j);
                    ok = putVec3(sink, n.x, n.y, n.z);
                } else {
                    ok = putColour(sink, colour16(cellBand(p.z, 1)));  // a shared vertex: its own height's band
                }
            }
    const std::uint32_t side = static_cast<std::uint32_t>(last / s + 1);
    for (std::uint32_t r = 0; ok && r + 1 < side; r++)
        for (std::uint32_t c = 0; ok && c + 1 < side; c++) {
            std::uint32_t a = r * side + c, b = a + side, cc = b + 1, d = a + 1;
            ok = putWord(sink, a) && putWord(sink, b) && putWord(sink, cc) && putWord(sink, cc) && putWord(sink, d) &&
                putWord(sink, a);
        }
    return ok;
}
