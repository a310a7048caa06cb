// The lattice as meshes: the OBJ surface with the viewer's triangles, facet
// normals and band materials, and the STL solid closed by four walls and a
// base for printing, each edge shared by two facets of opposite direction.
#include "export/export.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "terrain/terrain.h"

// The viewer's facet normal (render/draw.cpp, whose library needs GL), with
// the same roundings: unit normal of P1 P2 P3, counter-clockwise from its front.
static Point3 unitNormal(Point3 p1, Point3 p2, Point3 p3)
{
    Point3 u = {static_cast<float>(static_cast<double>(p2.x) - p1.x),
                static_cast<float>(static_cast<double>(p2.y) - p1.y),
                static_cast<float>(static_cast<double>(p2.z) - p1.z)};
    Point3 v = {static_cast<float>(static_cast<double>(p3.x) - p2.x),
                static_cast<float>(static_cast<double>(p3.y) - p2.y),
                static_cast<float>(static_cast<double>(p3.z) - p2.z)};
    Point3 n = {static_cast<float>(static_cast<double>(u.y) * v.z - static_cast<double>(u.z) * v.y),
                static_cast<float>(static_cast<double>(u.z) * v.x - static_cast<double>(u.x) * v.z),
                static_cast<float>(static_cast<double>(u.x) * v.y - static_cast<double>(u.y) * v.x)};
    float length = static_cast<float>(std::sqrt(static_cast<double>(n.x) * n.x + static_cast<double>(n.y) * n.y +
                                                static_cast<double>(n.z) * n.z));
    return Point3{static_cast<float>(static_cast<double>(n.x) / length),
                  static_cast<float>(static_cast<double>(n.y) / length),
                  static_cast<float>(static_cast<double>(n.z) / length)};
}

enum Band { BROWN, GREEN, WHITE };
static const char *const BAND_NAMES[] = {"brown", "green", "white"};

// The viewer's cell colour (render/draw.cpp): its highest corner, taken as
// max(max(A, D), max(B, C)) with strict comparisons, below 0.5 brown, above
// the double 1.7 white.
static Band cellBand(Point3 a, Point3 b, Point3 c, Point3 d)
{
    float ad = a.z > d.z ? a.z : d.z;
    float bc = b.z > c.z ? b.z : c.z;
    float h = ad > bc ? ad : bc;
    if (h < 0.5)
        return BROWN;
    if (h > 1.7)
        return WHITE;
    return GREEN;
}

int writeObj(const ExportTerrain &t, const char *mtlName, char *out, int capacity)
{
    int s = latticeStep(t.level);
    int side = GRID_MAX / s + 1;
    char hText[32];
    formatH(hText, sizeof hText, t.h);
    int at = 0;
    bool ok = exportAppend(out, capacity, &at,
                     "# Fractal terrain: seed %lu, rng %lu, level %d, H %s, %s.\n"
                     "# +Y up: the viewer's (x, y, z) is written as (x, z, -y), x and z in -1..1 world units.\n",
                     static_cast<unsigned long>(t.seed), static_cast<unsigned long>(t.rng), t.level, hText,
                     t.mountain ? "mountain" : "landscape");
    if (t.coloured)
        ok = ok && exportAppend(out, capacity, &at, "mtllib %s\n", mtlName);
    for (int i = 0; ok && i <= GRID_MAX; i += s)
        for (int j = 0; ok && j <= GRID_MAX; j += s) {
            Point3 p = heightGrid[i][j];
            ok = exportAppend(out, capacity, &at, "v %.9g %.9g %.9g\n", static_cast<double>(p.x),
                        static_cast<double>(p.z), -static_cast<double>(p.y));
        }
    for (int i = 0; ok && i < GRID_MAX; i += s)
        for (int j = 0; ok && j < GRID_MAX; j += s) {
            Point3 a = heightGrid[i][j], b = heightGrid[i + s][j];
            Point3 c = heightGrid[i + s][j + s], d = heightGrid[i][j + s];
            Point3 n1 = unitNormal(a, b, c), n2 = unitNormal(c, d, a);
            ok = exportAppend(out, capacity, &at, "vn %.9g %.9g %.9g\nvn %.9g %.9g %.9g\n",
                        static_cast<double>(n1.x), static_cast<double>(n1.z), -static_cast<double>(n1.y),
                        static_cast<double>(n2.x), static_cast<double>(n2.z), -static_cast<double>(n2.y));
        }
    int band = -1, normal = 1;
    for (int i = 0; ok && i < GRID_MAX; i += s)
        for (int j = 0; ok && j < GRID_MAX; j += s) {
            int r = i / s, c = j / s;
            int a = r * side + c + 1, b = (r + 1) * side + c + 1, cc = (r + 1) * side + c + 2, d = r * side + c + 2;
            if (t.coloured) {
                int cell = cellBand(heightGrid[i][j], heightGrid[i + s][j], heightGrid[i + s][j + s],
                                    heightGrid[i][j + s]);
                if (cell != band)
                    ok = exportAppend(out, capacity, &at, "usemtl %s\n", BAND_NAMES[cell]);
                band = cell;
            }
            ok = ok && exportAppend(out, capacity, &at, "f %d//%d %d//%d %d//%d\nf %d//%d %d//%d %d//%d\n", a, normal, b,
                              normal, cc, normal, cc, normal + 1, d, normal + 1, a, normal + 1);
            normal += 2;
        }
    return ok ? at : -1;
}

int writeMtl(char *out, int capacity)
{
    int at = 0;
    bool ok = exportAppend(out, capacity, &at,
                     "# The viewer's height bands: brown below 0.5, white above 1.7, green between.\n"
                     "newmtl brown\nKa 0.6 0.5 0.3\nKd 0.6 0.5 0.3\nKs 0 0 0\nillum 1\n\n"
                     "newmtl green\nKa 0.1 0.8 0.1\nKd 0.1 0.8 0.1\nKs 0 0 0\nillum 1\n\n"
                     "newmtl white\nKa 1 1 1\nKd 1 1 1\nKs 0 0 0\nillum 1\n");
    return ok ? at : -1;
}

struct Vertex {
    float x, y, z;
};

struct StlWriter {
    unsigned char *out;
    int at;
    int triangles;
};

static void putFloat(StlWriter *w, float f)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    for (int k = 0; k < 4; k++)
        w->out[w->at++] = static_cast<unsigned char>(bits >> (8 * k));
}

// One facet, its normal from its own corners (counter-clockwise seen from outside).
static void facet(StlWriter *w, Vertex p1, Vertex p2, Vertex p3)
{
    double ux = static_cast<double>(p2.x) - p1.x, uy = static_cast<double>(p2.y) - p1.y,
           uz = static_cast<double>(p2.z) - p1.z;
    double vx = static_cast<double>(p3.x) - p2.x, vy = static_cast<double>(p3.y) - p2.y,
           vz = static_cast<double>(p3.z) - p2.z;
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    putFloat(w, static_cast<float>(nx / length));
    putFloat(w, static_cast<float>(ny / length));
    putFloat(w, static_cast<float>(nz / length));
    for (Vertex p : {p1, p2, p3}) {
        putFloat(w, p.x);
        putFloat(w, p.y);
        putFloat(w, p.z);
    }
    w->out[w->at++] = 0;  // attribute byte count
    w->out[w->at++] = 0;
    w->triangles++;
}

int writeStl(const ExportTerrain &t, double widthMm, double baseMm, unsigned char *out, int capacity)
{
    int s = latticeStep(t.level);
    int cells = GRID_MAX / s;
    int triangles = 2 * cells * cells + 8 * cells + 4 * cells;
    if (84 + 50 * triangles > capacity || !(widthMm > 0) || !(baseMm > 0))
        return -1;
    float lo = 0, hi = 0;
    latticeRange(t.level, &lo, &hi);
    double scale = widthMm / 2.0;  // millimetres per world unit
    // The top at (i, j), rows and columns in grid indices; its foot on the base plane z = 0.
    auto top = [&](int i, int j) {
        Point3 p = heightGrid[i][j];
        return Vertex{static_cast<float>((static_cast<double>(p.x) + 1.0) * scale),
                      static_cast<float>((static_cast<double>(p.y) + 1.0) * scale),
                      static_cast<float>((static_cast<double>(p.z) - lo) * scale + baseMm)};
    };
    auto foot = [&](int i, int j) {
        Vertex v = top(i, j);
        return Vertex{v.x, v.y, 0.0f};
    };

    char hText[32];
    formatH(hText, sizeof hText, t.h);
    // 80 bytes, never beginning with "solid" (which marks a text STL); cut to fit.
    char header[160] = {};
    int headerAt = 0;
    exportAppend(header, sizeof header, &headerAt, "terrain seed %lu rng %lu L%d H%s %s, mm, z up",
                 static_cast<unsigned long>(t.seed), static_cast<unsigned long>(t.rng), t.level, hText,
                 t.mountain ? "mountain" : "landscape");
    header[80] = 0;
    std::memset(out, 0, 80);
    std::memcpy(out, header, std::strlen(header));
    StlWriter w = {out, 84, 0};

    for (int i = 0; i < GRID_MAX; i += s)
        for (int j = 0; j < GRID_MAX; j += s) {
            Vertex a = top(i, j), b = top(i + s, j), c = top(i + s, j + s), d = top(i, j + s);
            facet(&w, a, b, c);
            facet(&w, c, d, a);
        }

    // The boundary counter-clockwise seen from +z: bottom row (y = -1) toward +x,
    // right column up, top row toward -x, left column down. Each step P -> Q
    // is a surface edge run that way; its wall runs it back, and the base
    // fans from the centre under each foot edge, so every edge has two facets.
    Vertex centre = {static_cast<float>(scale), static_cast<float>(scale), 0.0f};
    for (int k = 0; k < 4 * cells; k++) {
        int side = k / cells, at = (k % cells) * s;
        int pi, pj, qi, qj;
        if (side == 0) {
            pi = GRID_MAX, pj = at, qi = GRID_MAX, qj = at + s;
        } else if (side == 1) {
            pi = GRID_MAX - at, pj = GRID_MAX, qi = GRID_MAX - at - s, qj = GRID_MAX;
        } else if (side == 2) {
            pi = 0, pj = GRID_MAX - at, qi = 0, qj = GRID_MAX - at - s;
        } else {
            pi = at, pj = 0, qi = at + s, qj = 0;
        }
        Vertex p = top(pi, pj), q = top(qi, qj), pf = foot(pi, pj), qf = foot(qi, qj);
        facet(&w, q, p, pf);
        facet(&w, pf, qf, q);
        facet(&w, centre, qf, pf);
    }
    for (int k = 0; k < 4; k++)
        out[80 + k] = static_cast<unsigned char>(static_cast<std::uint32_t>(w.triangles) >> (8 * k));
    return w.at;
}
