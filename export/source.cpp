// Which terrain to export: the two link forms read strictly, and the command
// letters replayed with the viewer's own rules on level, H and the modes,
// each synthesis from the terrain library into heightGrid.
#include "export/export.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "decimal/decimal.h"
#include "terrain/terrain.h"

static char keyCopy[EXPORT_MAX_KEYS + 1];

// printf's text for the conversions the export writes, with numbers by the
// project's own printer: %s and %.*s, %c, %d, %u (with l or z), %.Ng and
// %.Nf (N digits or *), %%. Writes at most room - 1 bytes and a NUL; returns
// the whole text's length, or -1 for any other conversion.
static int formatText(char *out, int room, const char *format, va_list args)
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
        if (*f == 'l' || *f == 'z')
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
            long v = size == 'l' ? va_arg(args, long) : va_arg(args, int);
            emitUnsigned(v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v), v < 0);
            break;
        }
        case 'u':
            emitUnsigned(size == 'l' ? va_arg(args, unsigned long)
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
        formatText(error, capacity, format, args);
        va_end(args);
    }
    return -1;
}

// The keyboard's rule on an H step (input/keyboard.cpp's hStepAccepted, kept
// here because the input library brings GLUT): the double sum must exceed 0.01
// and its float rounding stay below 1.99.
static bool stepAccepted(float h, float delta)
{
    double sum = static_cast<double>(h) + delta;
    float t = static_cast<float>(sum);
    return sum > 0.01 && t < 1.99;
}

// A synthesis as the viewer runs it, noting the stream's state before it.
static void synthesize(ExportTerrain *t)
{
    t->rng = randomState();
    generateTerrainWith(t->level, t->h, t->mountain);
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
    t->seed = seed;
    t->level = 1;
    t->h = 0.6f;
    t->mountain = 1;
    t->coloured = 0;
    t->commands = keyCopy;
    seedRandom(seed);
    synthesize(t);
    for (std::size_t i = 0; i < count; i++) {
        char c = keyCopy[i];
        if (c >= '1' && c <= '6') {
            if (c - '0' != t->level) {
                t->level = c - '0';
                synthesize(t);
            }
        } else if (c == 'c') {
            t->coloured = !t->coloured;
        } else if (c == 'm') {
            t->mountain = !t->mountain;
            synthesize(t);
        } else {
            float delta = c == 'u' ? 0.2f : -0.2f;
            if (stepAccepted(t->h, delta)) {
                t->h = static_cast<float>(static_cast<double>(t->h) + delta);
                synthesize(t);
            }
        }
    }
    return 0;
}

// One query value with %XX decoded; false on a broken escape or overflow.
static bool decodeValue(const char *from, const char *to, char *out, std::size_t capacity)
{
    std::size_t n = 0;
    for (const char *p = from; p < to; p++) {
        char c = *p;
        if (c == '%') {
            if (to - p < 3)
                return false;
            char hex[3] = {p[1], p[2], 0};
            char *end = nullptr;
            long v = std::strtol(hex, &end, 16);
            if (end != hex + 2)
                return false;
            c = static_cast<char>(v);
            p += 2;
        }
        if (n + 1 >= capacity)
            return false;
        out[n++] = c;
    }
    out[n] = 0;
    return true;
}

// A whole decimal number with no sign, in [0, most].
static bool readUnsigned(const char *s, unsigned long long most, unsigned long long *value)
{
    if (*s < '0' || *s > '9')
        return false;
    errno = 0;
    char *end = nullptr;
    unsigned long long v = std::strtoull(s, &end, 10);
    if (errno != 0 || *end != 0 || v > most)
        return false;
    *value = v;
    return true;
}

// A whole decimal number, optionally negative, in [least, most]; stops at stop.
static const char *readInt(const char *s, long least, long most, char stop, long *value)
{
    const char *digits = *s == '-' ? s + 1 : s;
    if (*digits < '0' || *digits > '9')
        return nullptr;
    errno = 0;
    char *end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (errno != 0 || *end != stop || v < least || v > most)
        return nullptr;
    *value = v;
    return end;
}

// view=AZ,EL,TW,ZOOM: angles multiples of 3 in -357..357, ZOOM -16..-6 in halves.
static bool viewValid(const char *s)
{
    for (int k = 0; k < 3; k++) {
        long angle = 0;
        s = readInt(s, -357, 357, ',', &angle);
        if (!s || angle % 3 != 0)
            return false;
        s++;
    }
    if (*s != '-')
        return false;
    const char *end = nullptr;
    double zoom = decimalToDouble(s, &end);
    if (*end != 0 || !(zoom >= -16.0 && zoom <= -6.0))
        return false;
    double halves = zoom * 2.0;
    return halves == static_cast<double>(static_cast<long>(halves));
}

// pointer=X,Y: two whole numbers.
static bool pointerValid(const char *s)
{
    long v = 0;
    s = readInt(s, -1000000000L, 1000000000L, ',', &v);
    return s && readInt(s + 1, -1000000000L, 1000000000L, 0, &v);
}

enum Field { SEED, RNG, LEVEL, HVALUE, MOUNTAIN, COLOURS, VIEW, POINTER, KEYS, FIELDS };
static const char *const FIELD_NAMES[FIELDS] = {"seed", "rng", "level", "h", "mountain",
                                                "colours", "view", "pointer", "keys"};
static char values[FIELDS][EXPORT_MAX_KEYS + 1];

int terrainFromLink(const char *link, ExportTerrain *t, char *error, int capacity)
{
    const char *query = std::strchr(link, '?');
    if (!query)
        return fail(error, capacity, "the link has no '?seed=...' part");
    query++;
    const char *stop = std::strchr(query, '#');
    if (!stop)
        stop = query + std::strlen(query);
    bool present[FIELDS] = {};
    for (const char *p = query; p < stop;) {
        const char *amp = static_cast<const char *>(std::memchr(p, '&', static_cast<std::size_t>(stop - p)));
        const char *end = amp ? amp : stop;
        const char *eq = static_cast<const char *>(std::memchr(p, '=', static_cast<std::size_t>(end - p)));
        if (end > p) {
            if (!eq)
                return fail(error, capacity, "the link's part '%.*s' has no '='", static_cast<int>(end - p), p);
            int field = FIELDS;
            for (int f = 0; f < FIELDS; f++)
                if (std::strlen(FIELD_NAMES[f]) == static_cast<std::size_t>(eq - p) &&
                    std::strncmp(p, FIELD_NAMES[f], static_cast<std::size_t>(eq - p)) == 0)
                    field = f;
            // Names the viewer does not use (a tracker's, say) are passed over.
            if (field < FIELDS) {
                if (present[field])
                    return fail(error, capacity, "the link names %s twice", FIELD_NAMES[field]);
                if (!decodeValue(eq + 1, end, values[field], sizeof values[field]))
                    return fail(error, capacity, "the link's %s is badly escaped or too long", FIELD_NAMES[field]);
                present[field] = true;
            }
        }
        p = amp ? amp + 1 : stop;
    }
    if (!present[SEED])
        return fail(error, capacity, "the link has no seed");
    unsigned long long seed = 0;
    if (!readUnsigned(values[SEED], 0xFFFFFFFFull, &seed))
        return fail(error, capacity, "the link's seed \"%s\" is not a whole number from 0 to 4294967295",
                    values[SEED]);
    if (present[VIEW] && !viewValid(values[VIEW]))
        return fail(error, capacity,
                    "the link's view \"%s\" is not AZ,EL,TW,ZOOM (angles multiples of 3 in -357..357, "
                    "zoom -16..-6 in steps of 0.5)", values[VIEW]);
    if (!present[RNG]) {
        if (present[LEVEL] || present[HVALUE] || present[MOUNTAIN] || present[COLOURS] || present[POINTER])
            return fail(error, capacity, "the link has level, h, mountain, colours or pointer but no rng");
        return terrainFromKeys(static_cast<std::uint32_t>(seed), present[KEYS] ? values[KEYS] : "", t, error,
                               capacity);
    }
    if (present[KEYS])
        return fail(error, capacity, "the link has both rng and keys");
    for (int f : {LEVEL, HVALUE, MOUNTAIN, COLOURS})
        if (!present[f])
            return fail(error, capacity, "the link has rng but no %s", FIELD_NAMES[f]);
    unsigned long long rng = 0, level = 0, mountain = 0, coloured = 0;
    if (!readUnsigned(values[RNG], 0xFFFFFFFFull, &rng))
        return fail(error, capacity, "the link's rng \"%s\" is not a whole number from 0 to 4294967295",
                    values[RNG]);
    if (!readUnsigned(values[LEVEL], 6, &level) || level < 1)
        return fail(error, capacity, "the link's level \"%s\" is not 1 to 6", values[LEVEL]);
    if (!readUnsigned(values[MOUNTAIN], 1, &mountain))
        return fail(error, capacity, "the link's mountain \"%s\" is not 0 or 1", values[MOUNTAIN]);
    if (!readUnsigned(values[COLOURS], 1, &coloured))
        return fail(error, capacity, "the link's colours \"%s\" is not 0 or 1", values[COLOURS]);
    const char *hText = values[HVALUE];
    const char *hEnd = nullptr;
    float h = decimalToFloat(hText, &hEnd);
    if (!((*hText >= '0' && *hText <= '9') || *hText == '.') || *hEnd != 0 ||
        !(static_cast<double>(h) > 0.01 && static_cast<double>(h) < 1.99))
        return fail(error, capacity, "the link's h \"%s\" is not a number strictly between 0.01 and 1.99", hText);
    if (present[POINTER] && !pointerValid(values[POINTER]))
        return fail(error, capacity, "the link's pointer \"%s\" is not X,Y in whole pixels", values[POINTER]);
    keyCopy[0] = 0;
    t->seed = static_cast<std::uint32_t>(seed);
    t->rng = static_cast<std::uint32_t>(rng);
    t->level = static_cast<int>(level);
    t->h = h;
    t->mountain = static_cast<int>(mountain);
    t->coloured = static_cast<int>(coloured);
    t->commands = keyCopy;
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
    int n = formatText(out + *at, capacity - *at, format, args);
    va_end(args);
    if (n < 0 || n >= capacity - *at) {
        *at = -1;
        return false;
    }
    *at += n;
    return true;
}
