// What the page reads of the viewer and the one thing it writes: the
// settings and camera for the readout and the link, the random stream's
// state, the restoring of a linked view in one synthesis, and links read
// and written by the viewer's own grammar.
#include <cmath>
#include <cstdint>

#include <GL/glut.h>
#include <emscripten.h>

#include "app/shell.h"
#include "app/viewer.h"
#include "decimal/decimal.h"
#include "export/export.h"
#include "terrain/terrain.h"
#include "web/contract.h"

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

// The viewer's state (web/contract.h), overwritten by the next call.
EMSCRIPTEN_KEEPALIVE const WebState *webState(void)
{
    static WebState out;
    out = WebState{};
    out.level = viewer.detailLevel;
    out.h = viewer.hValue;
    out.mountain = viewer.mountainMode;
    out.coloured = viewer.coloredMode;
    out.azimuth = viewer.azimuth;
    out.elevation = viewer.elevation;
    out.twist = viewer.twist;
    out.zoom = viewer.zoom;
    out.lastX = viewer.lastX;
    out.lastY = viewer.lastY;
    out.seed = origin.seed;
    out.rng = origin.rng;
    return &out;
}

// The shortest text that reads back as the float h, as the export and the
// lesson print H: the link's H. NUL-terminated, overwritten by the next call;
// null for an h that is not finite.
EMSCRIPTEN_KEEPALIVE const char *webFloatText(float h)
{
    static char text[DECIMAL_TEXT_MAX];
    if (!std::isfinite(h))
        return nullptr;
    decimalShortest(text, static_cast<double>(h), true);
    return text;
}

// 1 when the page's arrow keys take the H step delta from h (linkHStepAccepted:
// the viewer's rule, within the link's range), else 0; -1 for an h or delta
// that is not finite.
EMSCRIPTEN_KEEPALIVE int webHStepAccepted(float h, float delta)
{
    if (!std::isfinite(h) || !std::isfinite(delta))
        return -1;
    return linkHStepAccepted(h, delta) ? 1 : 0;
}
}

// Links, read and written by the grammar terrain-export reads: the page puts
// an address's query into linkText and reads the request back.
static char linkText[EXPORT_TEXT_CAPACITY];
static char linkError[256];
static LinkRequest request;
static char shortText[256];

// The short link of these values into shortText, when the link grammar reads
// it back as the very same values: what a link may hold is what the viewer
// may be set to (the grammar is the one home of the ranges). Else false, with
// the grammar's reason in linkError. Leaves the last request read as it was.
static bool shortLink(const LinkRequest &r)
{
    int at = 0;
    // formatLink converts the zoom to a whole number: only a finite one near the range.
    if (!std::isfinite(r.h) || !(std::fabs(r.zoom) <= 1000.0f)) {
        appendText(linkError, sizeof linkError, &at, "the link's h or zoom is not a finite number in range");
        return false;
    }
    if (formatLink(shortText, sizeof shortText, r) < 0) {
        appendText(linkError, sizeof linkError, &at, "the link's values do not fit its %d bytes",
                   static_cast<int>(sizeof shortText));
        return false;
    }
    const LinkRequest kept = request;
    LinkRequest back;
    bool read = parseLink(shortText, &back, linkError, sizeof linkError) == 0;
    request = kept;
    if (!read)
        return false;
    if (back.seed != r.seed || back.rng != r.rng || back.level != r.level || back.h != r.h ||
        back.mountain != r.mountain || back.coloured != r.coloured || back.azimuth != r.azimuth ||
        back.elevation != r.elevation || back.twist != r.twist || back.zoom != r.zoom || back.lastX != r.lastX ||
        back.lastY != r.lastY) {
        appendText(linkError, sizeof linkError, &at, "the link's values do not read back as themselves");
        return false;
    }
    return true;
}

static LinkRequest shortRequest(std::uint32_t seed, std::uint32_t rng, int level, float h, int mountain, int coloured,
                                int azimuth, int elevation, int twist, float zoom, int lastX, int lastY)
{
    return LinkRequest{seed, 1,       rng,       level, h,    mountain, coloured, "",
                       1,    azimuth, elevation, twist, zoom, 1,        lastX,    lastY};
}

extern "C" {
// A linked view: the settings, camera and pointer of a short link (any values
// the link grammar reads; others are refused with -1 and the reason in
// webLinkError, the viewer untouched). The stream goes back to the state rng,
// from where the terrain's synthesis runs once; the camera and the drag
// bookkeeping are set as they were, and no button is held afterwards, as in
// the page that made the link. Returns 0.
EMSCRIPTEN_KEEPALIVE int webRestore(std::uint32_t rng, int level, float h, int mountain, int coloured, int azimuth,
                                    int elevation, int twist, float zoom, int lastX, int lastY)
{
    if (!shortLink(shortRequest(origin.seed, rng, level, h, mountain, coloured, azimuth, elevation, twist, zoom, lastX,
                                lastY)))
        return -1;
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
    return 0;
}

// Where the page writes a query: LINK_CAPACITY (EXPORT_TEXT_CAPACITY) bytes, the last one kept for a NUL.
EMSCRIPTEN_KEEPALIVE char *webLinkBuffer(void)
{
    return linkText;
}

// Reads the length bytes the page wrote: parseLink's 0, -1 or 1, or -1 for a
// length outside the buffer. webLinkRequest, webLinkKeys and webLinkError tell the rest.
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

// The last request read (web/contract.h), overwritten by the next call.
EMSCRIPTEN_KEEPALIVE const WebLinkRequest *webLinkRequest(void)
{
    static WebLinkRequest out;
    const LinkRequest &r = request;
    out = WebLinkRequest{};
    out.seed = r.seed;
    out.shortForm = r.shortForm;
    out.rng = r.rng;
    out.level = r.level;
    out.h = r.h;
    out.mountain = r.mountain;
    out.coloured = r.coloured;
    out.hasView = r.hasView;
    out.azimuth = r.azimuth;
    out.elevation = r.elevation;
    out.twist = r.twist;
    out.zoom = r.zoom;
    out.hasPointer = r.hasPointer;
    out.lastX = r.lastX;
    out.lastY = r.lastY;
    return &out;
}

// The last request's command letters (long form), NUL-terminated; valid until
// the next webParseLink, webRestore or webLinkOf (the grammar's own copy).
EMSCRIPTEN_KEEPALIVE const char *webLinkKeys(void)
{
    return request.keys ? request.keys : "";
}

// Why the last query, restore or link was refused, NUL-terminated.
EMSCRIPTEN_KEEPALIVE const char *webLinkError(void)
{
    return linkError;
}

// The short link's query of these values, NUL-terminated; null for values the
// grammar would not read back as themselves, with the reason in webLinkError.
EMSCRIPTEN_KEEPALIVE const char *webLinkOf(std::uint32_t seed, std::uint32_t rng, int level, float h, int mountain,
                                           int coloured, int azimuth, int elevation, int twist, float zoom, int lastX,
                                           int lastY)
{
    if (!shortLink(
            shortRequest(seed, rng, level, h, mountain, coloured, azimuth, elevation, twist, zoom, lastX, lastY)))
        return nullptr;
    return shortText;
}

// The H value of the link grammar nearest h (nearestH: within half a step), or NaN.
EMSCRIPTEN_KEEPALIVE float webNearestH(double h)
{
    float out = 0.0f;
    return nearestH(h, &out) ? out : __builtin_nanf("");
}
}
