// Which terrain to export: a link's terrain, and the command letters replayed
// with the viewer's own rules on level, H and the modes, each synthesis from
// the terrain library into heightGrid.
#include "export/export.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/viewer.h"
#include "decimal/decimal.h"
#include "input/commands.h"
#include "terrain/terrain.h"

static char keyCopy[EXPORT_MAX_KEYS + 1];

// A synthesis as the viewer runs it from settings s, noting the stream's state before it.
static void synthesize(ExportTerrain *t, const ViewerState &s)
{
    t->rng = randomState();
    generateTerrainWith(s.detailLevel, s.hValue, s.mountainMode);
}

int checkCommandLetters(const char *keys, char *error, int capacity)
{
    for (const char *c = keys; *c; c++) {
        if ((*c >= '1' && *c <= '6') || *c == 'c' || *c == 'm' || *c == 'u' || *c == 'd')
            continue;
        // A byte that is no printable ASCII is named by its escape, so that the message stays text.
        char letter[2] = {*c, 0}, shown[4];
        quoteText(shown, sizeof shown, letter);
        return exportFail(error, capacity,
                          "unknown command letter '%s' at position %d of the keys (letters: 1-6 c m u d)", shown,
                          static_cast<int>(c - keys) + 1);
    }
    return 0;
}

int terrainFromKeys(std::uint32_t seed, const char *keys, ExportTerrain *t, char *error, int capacity)
{
    std::size_t count = std::strlen(keys);
    if (count > static_cast<std::size_t>(EXPORT_MAX_KEYS))
        return exportFail(error, capacity, "too many command letters: %zu (at most %d)", count, EXPORT_MAX_KEYS);
    if (checkCommandLetters(keys, error, capacity) != 0)
        return -1;
    std::memcpy(keyCopy, keys, count + 1);
    // The viewer's own start and its own command rules, letter by letter.
    ViewerState s = INITIAL_VIEWER;
    t->seed = seed;
    t->commands = keyCopy;
    seedRandom(seed);
    synthesize(t, s);
    for (std::size_t i = 0; i < count; i++)
        if (applyCommand(&s, keyCopy[i]))
            synthesize(t, s);
    t->level = s.detailLevel;
    t->h = s.hValue;
    t->mountain = s.mountainMode;
    t->coloured = s.coloredMode;
    return 0;
}

int terrainFromLink(const char *link, ExportTerrain *t, char *error, int capacity)
{
    LinkRequest r;
    if (parseLink(link, &r, error, capacity) != 0)
        return -1;
    if (!r.shortForm)
        return terrainFromKeys(r.seed, r.keys, t, error, capacity);
    keyCopy[0] = 0;
    *t = ExportTerrain{r.seed, r.rng, r.level, r.h, r.mountain, r.coloured, keyCopy};
    seedRandom(t->rng);
    generateTerrainWith(t->level, t->h, t->mountain);
    return 0;
}
