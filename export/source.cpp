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

// printf's text for the conversions the export writes, with numbers by the
// project's own printer (see export.h).
int exportFormat(char *out, int room, const char *format, va_list args)
{
    int n = 0;
    auto emit = [&](char c) {
        if (n < room - 1)
            out[n] = c;
        n++;
    };
    auto emitText = [&](const char *t, int most) {
        for (int i = 0; (most < 0 || i < most) && t[i]; i++)
            emit(t[i]);
    };
    auto emitUnsigned = [&](unsigned long long v, bool negative) {
        char digits[24];
        int k = 0;
        do {
            digits[k++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        if (negative)
            emit('-');
        while (k)
            emit(digits[--k]);
    };
    for (const char *f = format; *f; f++) {
        if (*f != '%') {
            emit(*f);
            continue;
        }
        f++;
        int precision = -1;
        if (*f == '.') {
            f++;
            if (*f == '*') {
                precision = va_arg(args, int);
                f++;
            } else {
                precision = 0;
                for (; *f >= '0' && *f <= '9'; f++)
                    precision = precision * 10 + (*f - '0');
            }
        }
        char size = 0;
        if (f[0] == 'l' && f[1] == 'l')
            size = 'L', f += 2;
        else if (*f == 'l' || *f == 'z')
            size = *f++;
        char number[DECIMAL_TEXT_MAX];
        switch (*f) {
        case '%':
            emit('%');
            break;
        case 's':
            emitText(va_arg(args, const char *), precision);
            break;
        case 'c':
            emit(static_cast<char>(va_arg(args, int)));
            break;
        case 'd': {
            long long v = size == 'L' ? va_arg(args, long long) : size == 'l' ? va_arg(args, long) : va_arg(args, int);
            emitUnsigned(v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v), v < 0);
            break;
        }
        case 'u':
            emitUnsigned(size == 'L' ? va_arg(args, unsigned long long) : size == 'l' ? va_arg(args, unsigned long)
                         : size == 'z' ? va_arg(args, std::size_t) : va_arg(args, unsigned), false);
            break;
        case 'g':
            decimalG(number, va_arg(args, double), precision < 0 ? 6 : precision);
            emitText(number, -1);
            break;
        case 'f':
            decimalF(number, va_arg(args, double), precision < 0 ? 6 : precision);
            emitText(number, -1);
            break;
        default:
            return -1;
        }
    }
    if (room > 0)
        out[n < room - 1 ? n : room - 1] = 0;
    return n;
}

static int fail(char *error, int capacity, const char *format, ...)
{
    if (capacity > 0) {
        va_list args;
        va_start(args, format);
        exportFormat(error, capacity, format, args);
        va_end(args);
    }
    return -1;
}

// A synthesis as the viewer runs it from settings s, noting the stream's state before it.
static void synthesize(ExportTerrain *t, const ViewerState &s)
{
    t->rng = randomState();
    generateTerrainWith(s.detailLevel, s.hValue, s.mountainMode);
}

int terrainFromKeys(std::uint32_t seed, const char *keys, ExportTerrain *t, char *error, int capacity)
{
    std::size_t count = std::strlen(keys);
    if (count > static_cast<std::size_t>(EXPORT_MAX_KEYS))
        return fail(error, capacity, "too many command letters: %zu (at most %d)", count, EXPORT_MAX_KEYS);
    for (std::size_t i = 0; i < count; i++) {
        char c = keys[i];
        if (!((c >= '1' && c <= '6') || c == 'c' || c == 'm' || c == 'u' || c == 'd'))
            return fail(error, capacity,
                        "unknown command letter '%c' at position %zu of the keys (letters: 1-6 c m u d)",
                        c, i + 1);
    }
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

bool exportAppend(char *out, int capacity, int *at, const char *format, ...)
{
    if (*at < 0 || *at >= capacity)
        return false;
    va_list args;
    va_start(args, format);
    int n = exportFormat(out + *at, capacity - *at, format, args);
    va_end(args);
    if (n < 0 || n >= capacity - *at) {
        *at = -1;
        return false;
    }
    *at += n;
    return true;
}
