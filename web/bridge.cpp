// What the page reads of the viewer and the one thing it writes: the
// settings and camera for the readout and the link, the random stream's
// state, the restoring of a linked view in one synthesis, and links read
// and written by the viewer's own grammar.
#include <cstdint>

#include <GL/glut.h>
#include <emscripten.h>

#include "app/shell.h"
#include "app/viewer.h"
#include "decimal/decimal.h"
#include "export/export.h"
#include "input/commands.h"
#include "terrain/terrain.h"

// The seed the page starts the viewer with, in place of the calendar clock.
static std::uint32_t startSeed;

std::uint32_t clockSeed()
{
    return startSeed;
}

extern "C" {
// The seed (whole seconds) that the next start of the viewer's main takes as its clock.
EMSCRIPTEN_KEEPALIVE void webStartSeed(std::uint32_t seed)
{
    startSeed = seed;
}

// level, H, mountain, coloured, azimuth, elevation, twist, zoom, lastX, lastY,
// then the terrain's origin: seed and the stream's state before its synthesis.
EMSCRIPTEN_KEEPALIVE const double *webReadout(void)
{
    static double out[12];
    out[0] = viewer.detailLevel;
    out[1] = viewer.hValue;
    out[2] = viewer.mountainMode;
    out[3] = viewer.coloredMode;
    out[4] = viewer.azimuth;
    out[5] = viewer.elevation;
    out[6] = viewer.twist;
    out[7] = viewer.zoom;
    out[8] = viewer.lastX;
    out[9] = viewer.lastY;
    out[10] = origin.seed;
    out[11] = origin.rng;
    return out;
}

// The shortest text that reads back as the float h, as the export and the
// lesson print H: the link's H. NUL-terminated, overwritten by the next call.
EMSCRIPTEN_KEEPALIVE const char *webFloatText(float h)
{
    static char text[DECIMAL_TEXT_MAX];
    decimalShortest(text, static_cast<double>(h), true);
    return text;
}

// 1 when the arrow keys take the H step delta from h, else 0.
EMSCRIPTEN_KEEPALIVE int webHStepAccepted(float h, float delta)
{
    return hStepAccepted(h, delta) ? 1 : 0;
}

// A linked view, whose values the viewer's link grammar has read (level 1..6,
// an H the keys reach, flags 0 or 1, angles and zoom the drags reach): the
// stream goes back to where it stood before that terrain's synthesis, which
// runs once; the camera and the drag bookkeeping are set as they were. No
// button is held afterwards, as in the page that made the link.
EMSCRIPTEN_KEEPALIVE void webRestore(std::uint32_t rng, int level, float h, int mountain, int coloured, int azimuth,
                                     int elevation, int twist, float zoom, int lastX, int lastY)
{
    viewer.detailLevel = level;
    viewer.hValue = h;
    viewer.mountainMode = mountain;
    viewer.coloredMode = coloured;
    viewer.azimuth = azimuth;
    viewer.elevation = elevation;
    viewer.twist = twist;
    viewer.zoom = zoom;
    viewer.dragMode = -1;
    viewer.leftDown = 0;
    viewer.rightDown = 0;
    viewer.lastX = lastX;
    viewer.lastY = lastY;
    seedRandom(rng);
    generateTerrain();
    glutPostRedisplay();
}
}

// Links, read and written by the grammar terrain-export reads: the page puts
// an address's query into linkText and reads the request back.
static char linkText[EXPORT_TEXT_CAPACITY];
static char linkError[256];
static LinkRequest request;

extern "C" {
// Where the page writes a query: EXPORT_TEXT_CAPACITY bytes, the last one kept for a NUL.
EMSCRIPTEN_KEEPALIVE char *webLinkBuffer(void)
{
    return linkText;
}

// The buffer's size in bytes.
EMSCRIPTEN_KEEPALIVE int webLinkCapacity(void)
{
    return static_cast<int>(sizeof linkText);
}

// Reads the length bytes the page wrote: parseLink's 0, -1 or 1, or -1 for a
// query longer than the buffer. webLinkRequest and webLinkError tell the rest.
EMSCRIPTEN_KEEPALIVE int webParseLink(int length)
{
    if (length < 0 || length >= static_cast<int>(sizeof linkText)) {
        int at = 0;
        appendText(linkError, sizeof linkError, &at, "the link is %d bytes long, more than the %d that are read",
                   length, static_cast<int>(sizeof linkText) - 1);
        request = LinkRequest{};
        return -1;
    }
    linkText[length] = '\0';
    return parseLink(linkText, &request, linkError, sizeof linkError);
}

// seed, shortForm, rng, level, h, mountain, coloured, hasView, azimuth, elevation,
// twist, zoom, hasPointer, lastX, lastY of the last request read.
EMSCRIPTEN_KEEPALIVE const double *webLinkRequest(void)
{
    static double out[15];
    const LinkRequest &r = request;
    const double values[15] = {
        static_cast<double>(r.seed),       static_cast<double>(r.shortForm), static_cast<double>(r.rng),
        static_cast<double>(r.level),      static_cast<double>(r.h),         static_cast<double>(r.mountain),
        static_cast<double>(r.coloured),   static_cast<double>(r.hasView),   static_cast<double>(r.azimuth),
        static_cast<double>(r.elevation),  static_cast<double>(r.twist),     static_cast<double>(r.zoom),
        static_cast<double>(r.hasPointer), static_cast<double>(r.lastX),     static_cast<double>(r.lastY)};
    for (int k = 0; k < 15; k++)
        out[k] = values[k];
    return out;
}

// The last request's command letters (long form), NUL-terminated.
EMSCRIPTEN_KEEPALIVE const char *webLinkKeys(void)
{
    return request.keys ? request.keys : "";
}

// Why the last query was refused, NUL-terminated.
EMSCRIPTEN_KEEPALIVE const char *webLinkError(void)
{
    return linkError;
}

// The short link's query of these values, NUL-terminated ("" if it did not fit).
EMSCRIPTEN_KEEPALIVE const char *webFormatLink(std::uint32_t seed, std::uint32_t rng, int level, float h, int mountain,
                                               int coloured, int azimuth, int elevation, int twist, float zoom,
                                               int lastX, int lastY)
{
    static char out[256];
    LinkRequest r = {seed, 1,       rng,       level, h,    mountain, coloured, "",
                     1,    azimuth, elevation, twist, zoom, 1,        lastX,    lastY};
    if (formatLink(out, sizeof out, r) < 0)
        out[0] = '\0';
    return out;
}

// The H value of the link grammar nearest h (nearestH: within half a step), or NaN.
EMSCRIPTEN_KEEPALIVE float webNearestH(double h)
{
    float out = 0.0f;
    return nearestH(h, &out) ? out : __builtin_nanf("");
}

// The k-th (0-based) of the H values the keys reach from the start's, ascending;
// 0 past the last.
EMSCRIPTEN_KEEPALIVE float webReachableH(int k)
{
    const float *values = nullptr;
    int n = reachableHValues(&values);
    return k >= 0 && k < n ? values[k] : 0.0f;
}
}
