// Export of the terrain on show: naming it by a link or by seed and keys,
// and writing a lattice of heightGrid, or of a finer grid, as 16-bit height
// maps, a GeoTIFF of its heights, an OBJ mesh, a closed STL solid and binary
// glTF, through sinks that drain a caller's buffer to a file. No GL, no files, no
// allocation; naming a terrain reseeds the random stream and synthesizes it.
#ifndef EXPORT_EXPORT_H
#define EXPORT_EXPORT_H

#include <cstdint>

#include "terrain/terrain.h"

// What a file says about the terrain it holds: enough to make it again.
struct ExportTerrain {
    std::uint32_t seed;    // the clock seed the session started from
    std::uint32_t rng;     // the random stream's state before this terrain's synthesis
    int level;             // 1..6
    float h;               // roughness, strictly inside (0.01, 1.99), the exact float held
    int mountain;          // 1 mountain, 0 landscape
    int coloured;          // 1 height bands, 0 all green
    const char *commands;  // command letters replayed since the start; "" for a short link
};

// Most command letters a link or --keys may carry.
constexpr int EXPORT_MAX_KEYS = 20000;

// Bytes that hold any text about a terrain (a link, the PNG's text, a line
// of a file): its command letters and 4 kB.
constexpr int EXPORT_TEXT_CAPACITY = EXPORT_MAX_KEYS + 4096;

// Finest level --refine continues a terrain to, and the cell count above
// which a mesh is called large.
constexpr int EXPORT_REFINE_MIN = 7;
constexpr int EXPORT_REFINE_MAX = TERRAIN_LEVEL_MAX;
constexpr long long EXPORT_LARGE_MESH_CELLS = 1000000;

// Bytes on their way to a file: buffer (capacity bytes) holds `at` of them.
// With drain set, the buffer is emptied into the file each time it fills, so a
// file of any size passes through it; without, the buffer is the whole file and
// a writer that overruns it fails. failed stays set after the first failure.
struct ExportSink {
    unsigned char *buffer;
    int capacity;
    int at;
    long long drained;  // bytes handed to drain before the buffer's
    bool (*drain)(void *context, const unsigned char *bytes, int length);
    void *context;
    bool failed;
};

// A sink that is the whole of buffer.
ExportSink fixedSink(void *buffer, int capacity);

// printf text into the sink; a fixed sink keeps a NUL after it. False once failed.
bool sinkPrint(ExportSink *sink, const char *format, ...);

// Raw bytes into the sink. False once failed.
bool sinkBytes(ExportSink *sink, const void *bytes, int length);

// Hands what the buffer holds to drain (nothing for a fixed sink). False once failed.
bool sinkFlush(ExportSink *sink);

// Every writer below that takes a grid g and a step writes the lattice of rows
// and columns 0, step, ... g.last: the viewer's is (viewerGrid(), latticeStep(level)),
// a terrain refined to level N is (its grid, 1). When the lattice is finer than
// t.level its files name the refined level too.

// Print size limits of the solid, millimetres: width (0, 10000], base (0, 1000].
constexpr double EXPORT_WIDTH_MM_MAX = 10000.0;
constexpr double EXPORT_BASE_MM_MAX = 1000.0;

// What a link asks for, read and checked but not acted on.
struct LinkRequest {
    std::uint32_t seed;
    int shortForm;                  // 1: the stream's state and the settings; 0: keys replayed from the start
    std::uint32_t rng;              // short form: the stream's state before the terrain's synthesis
    int level;                      // short form: 1..6
    float h;                        // short form: nearest a decimal 0.2..1.8 of two decimals, or a key-reached float
    int mountain, coloured;         // short form: 0 or 1
    const char *keys;               // long form: command letters 1-6 c m u d, at most EXPORT_MAX_KEYS; "" if none
    int hasView;                    // 1 when view=AZ,EL,TW,ZOOM was given
    int azimuth, elevation, twist;  // degrees, multiples of 3 in -357..357
    float zoom;                     // -16..-6 in steps of 0.5
    int hasPointer;                 // short form: 1 when pointer=X,Y was given
    int lastX, lastY;               // window pixels, magnitude below 2^31
};

// The H values a link carries with two decimals, in hundredths: 0.20 .. 1.80.
constexpr int LINK_H_HUNDREDTHS_MIN = 20;
constexpr int LINK_H_HUNDREDTHS_MAX = 180;

// The H values the link grammar accepts are the floats nearest 0.20, 0.21, ...
// 1.80 and those the arrow keys reach from them (0.6's nine among them). Matching any H to them:
// the nearest to x, when within half a step (0.005); false otherwise or for NaN.
bool nearestH(double x, float *h);

// Whether h is itself one of the H values the link grammar accepts.
bool linkAcceptsH(float h);

// Whether the page takes the arrow keys' H step delta (+-0.2) from h: the
// viewer's own rule (hStepAccepted), and the result within rounding of 0.2 to
// 1.8 (from a hundredth the viewer's rule alone would go on to 0.02 or 1.98).
bool linkHStepAccepted(float h, float delta);

// An H as a link or --compare-h writes it, canonical decimal (README, Links)
// and the shortest text of the accepted value it names (formatH's). False otherwise.
bool hFromText(const char *text, float *h);

// What hFromText accepts, in words: "an H from 0.2 to 1.8 ...", for messages.
extern const char *const EXPORT_H_RULE;

// The command letters 1-6 c m u d, the only ones a link or --keys may carry:
// 0, or -1 with the first other letter and its position in error.
int checkCommandLetters(const char *keys, char *error, int capacity);

// text as a refusal quotes it, on one line: its first 40 bytes, each one
// that is not printable ASCII (space and controls included) as %XX.
void quoteText(char *out, int capacity, const char *text);

// Reads either link form: short ?seed&rng&level&h&mountain&colours[&view][&pointer],
// long ?seed[&keys][&view]; cut at '#' first, as a browser cuts it, then anything
// up to '?' ignored, unknown names passed over, every number canonical decimal. Returns 0 with r filled (r->keys points
// into this module's own copy), -1 with a one-line reason in error (capacity bytes,
// NUL-terminated), or 1 when the address names none of a link's fields (no link).
int parseLink(const char *link, LinkRequest *r, char *error, int capacity);

// A refusal's reason, formatText's text of format, into error (capacity bytes,
// NUL-terminated when capacity > 0); returns -1.
int exportFail(char *error, int capacity, const char *format, ...);

// The short link's query of r's short-form values, view and pointer:
// "?seed=S&rng=R&level=L&h=H&mountain=M&colours=C&view=A,E,T,Z&pointer=X,Y",
// which parseLink reads back as the same values. Returns its length, or -1.
int formatLink(char *out, int capacity, const LinkRequest &r);

// parseLink, then the link's terrain synthesized into heightGrid and t filled
// (t->commands points into this module's own copy). Returns 0, or -1 with a reason.
int terrainFromLink(const char *link, ExportTerrain *t, char *error, int capacity);

// Seed the stream, synthesize the start (level 1, H 0.6, mountain), then replay
// each letter 1-6 c m u d as the viewer's keys act. Returns 0, or -1 with a reason.
int terrainFromKeys(std::uint32_t seed, const char *keys, ExportTerrain *t, char *error, int capacity);

// The shortest %.Ng (N 1..9) of h that strtof reads back as h, e.g. "0.6", "1.4000001".
void formatH(char *out, int capacity, float h);

// Default file name without extension: terrain-seed<S>-L<L>-H<h>-<mountain|landscape>, h to its
// hundredth with one decimal at least (0.6, 1.0, 0.73),
// and -<side> for a lattice refined to level refine (0: the viewer's, no suffix).
void exportStem(char *out, int capacity, const ExportTerrain &t, int refine);

// Level of a lattice: log2 of its cells per side (g.last / step).
int latticeLevel(TerrainGrid g, int step);

// Lowest and highest height of the lattice.
void latticeRangeOn(TerrainGrid g, int step, float *lowest, float *highest);

// One row (0..side-1) of the lattice's 16-bit height samples as the PNG stores
// them, 2 * side bytes, each big-endian: round((z - lowest) / (highest - lowest)
// * 65535) in double, all 0 on flat ground; columns from x = -1, row 0 is y = +1.
void heightRowBigEndian(TerrainGrid g, int step, int row, float lowest, float highest, unsigned char *out);

// The samples as little-endian 16-bit words (.r16). False once the sink failed.
bool writeR16To(TerrainGrid g, int step, ExportSink *sink);

// The PNG's text chunks as "key\0value\0" pairs, in order: seed, rng, commands,
// level, H, mode, colours, height-min, height-max, extent. Returns bytes, or -1.
int writePngTextOn(const ExportTerrain &t, TerrainGrid g, int step, char *out, int capacity);

// The .json sidecar of the .r16 (size, byte order, min, max, extent and the terrain).
bool writeR16JsonTo(const ExportTerrain &t, TerrainGrid g, int step, ExportSink *sink);

// Wavefront OBJ, +Y up: v x z -y (%.9g), one vn per triangle, faces in the viewer's order and
// winding; with colours, mtllib mtlName and usemtl where the band changes.
bool writeObjTo(const ExportTerrain &t, TerrainGrid g, int step, const char *mtlName, ExportSink *sink);

// The .mtl with the three bands' materials brown, green, white, their colours
// as linear light. Bytes or -1.
int writeMtl(char *out, int capacity);

// Binary STL of the closed solid in millimetres, z up: the surface, four walls and the base,
// widthMm across x and y, baseMm below the lowest point, the base at z = 0.
bool writeStlTo(const ExportTerrain &t, TerrainGrid g, int step, double widthMm, double baseMm, ExportSink *sink);

// Size in bytes of what writeStlTo writes for that lattice: 84 and 50 a facet.
long long stlBytes(TerrainGrid g, int step);

// Binary glTF 2.0, one mesh, +Y up as in the OBJ, world units, POSITION and NORMAL
// (COLOR_0, normalised unsigned shorts, with colours on) and one material,
// doubleSided false; colours as linear light. The viewer's
// lattice is flat-shaded: each triangle its own vertices and the viewer's facet
// normal, colours the cell's band. A finer lattice shares its vertices (32-bit
// indices) with smooth normals, each vertex coloured by its own height's band.
// The asset's extras name seed, rng, level, H and mode.
bool writeGlbTo(const ExportTerrain &t, TerrainGrid g, int step, ExportSink *sink);

// Size in bytes of what writeGlbTo writes for that lattice.
long long glbBytes(const ExportTerrain &t, TerrainGrid g, int step);

// One row (0..side-1) of the lattice's heights as they are held, columns from x = -1.
void heightRow(TerrainGrid g, int step, int row, float *out);

// What the GeoTIFF of a lattice's heights says, for every writer of it: side x side
// 32-bit float samples, rows from y = +1, in strips of rowsPerStrip rows, uncompressed.
struct TifFields {
    int side;
    int rowsPerStrip;
    double pixelScale[3];       // ModelPixelScaleTag: 2 / (side - 1) in x and y, 0 in z
    double tiepoint[6];         // ModelTiepointTag: sample (0, 0) at x = -1, y = +1
    std::uint16_t geoKeys[12];  // GeoKeyDirectoryTag: a model of its own, pixel-is-point
    char description[256];      // ImageDescription: the terrain and the sampling
};
// Its Software tag.
constexpr const char *EXPORT_SOFTWARE = "terrain-export";

// The GeoTIFF's fields for terrain t's lattice of g, the description naming t.
void tifFields(const ExportTerrain &t, TerrainGrid g, int step, TifFields *out);

// The GeoTIFF as terrain-export's libtiff lays it out, byte for byte, by this
// module alone, for the page's worker, which has no libtiff.
bool writeTifTo(const ExportTerrain &t, TerrainGrid g, int step, ExportSink *sink);

// Size in bytes of that GeoTIFF.
long long tifBytes(const ExportTerrain &t, TerrainGrid g, int step);

#endif
