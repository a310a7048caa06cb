// libFuzzer target: any byte string as an address, read by the link grammar
// the page and terrain-export share. A refusal has a one-line reason; a link
// that opens prints through formatLink to a link that reads back as the same
// state, and for the older form replays to the terrain that short link makes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/viewer.h"
#include "export/export.h"
#include "terrain/terrain.h"

[[noreturn]] static void broken(const char *what, const char *text)
{
    std::fprintf(stderr, "broken promise: %s: %s\n", what, text);
    std::abort();
}

// The state a viewer holds after opening r: the start's camera and pointer where r names none.
static LinkRequest opened(LinkRequest r)
{
    if (!r.hasView) {
        r.azimuth = INITIAL_VIEWER.azimuth;
        r.elevation = INITIAL_VIEWER.elevation;
        r.twist = INITIAL_VIEWER.twist;
        r.zoom = INITIAL_VIEWER.zoom;
    }
    if (!r.hasPointer)
        r.lastX = r.lastY = 0;
    r.hasView = r.hasPointer = 1;
    return r;
}

static bool sameState(const LinkRequest &a, const LinkRequest &b)
{
    return a.seed == b.seed && a.rng == b.rng && a.level == b.level && std::memcmp(&a.h, &b.h, sizeof a.h) == 0 &&
        a.mountain == b.mountain && a.coloured == b.coloured && a.azimuth == b.azimuth && a.elevation == b.elevation &&
        a.twist == b.twist && a.zoom == b.zoom && a.lastX == b.lastX && a.lastY == b.lastY;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Exactly the bytes and a NUL, so that any read past the address is caught.
    std::vector<char> text(data, data + size);
    text.push_back(0);
    LinkRequest r;
    char error[256];
    std::memset(error, 'Z', sizeof error);
    int status = parseLink(text.data(), &r, error, sizeof error);
    if (status != 0) {
        if (status != 1 && status != -1)
            broken("parseLink returned", text.data());
        if (!std::memchr(error, 0, sizeof error) || std::strchr(error, '\n') || (status == -1 && !error[0]))
            broken("a refusal without a one-line reason", text.data());
        return 0;
    }
    LinkRequest want = opened(r);
    if (!r.shortForm) {
        // Replays of many letters are slow and add nothing a short one does not.
        if (std::strlen(r.keys) > 64)
            return 0;
        ExportTerrain t;
        if (terrainFromKeys(r.seed, r.keys, &t, error, sizeof error) != 0)
            broken("an opened link's keys are refused", text.data());
        want.rng = t.rng;
        want.level = t.level;
        want.h = t.h;
        want.mountain = t.mountain;
        want.coloured = t.coloured;
    }
    char link[256];
    if (formatLink(link, sizeof link, want) < 0)
        broken("formatLink does not fit", text.data());
    LinkRequest back;
    if (parseLink(link, &back, error, sizeof error) != 0 || !back.shortForm)
        broken(error, link);
    if (!sameState(opened(back), want))
        broken("formatLink's link reads back as another state", link);
    if (!r.shortForm) {
        // The short link makes again the terrain the replay left.
        static Point3 replayed[GRID_N][GRID_N];
        std::memcpy(replayed, heightGrid, sizeof replayed);
        ExportTerrain t;
        if (terrainFromLink(link, &t, error, sizeof error) != 0 ||
            std::memcmp(replayed, heightGrid, sizeof replayed) != 0)
            broken("the short link of a replay makes another terrain", link);
    }
    return 0;
}
