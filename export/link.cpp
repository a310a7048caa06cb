// The link grammar, read strictly: the page that opens a link and the command
// line that exports it both parse it here, so they open and refuse the same
// addresses. Every number is canonical decimal; no C library conversion.
#include "export/export.h"

#include <cstdarg>
#include <cstring>
#include <initializer_list>

#include "decimal/decimal.h"
#include "input/commands.h"

int exportFail(char *error, int capacity, const char *format, ...)
{
    if (capacity > 0) {
        va_list args;
        va_start(args, format);
        formatText(error, capacity, format, args);
        va_end(args);
    }
    return -1;
}

static int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One query value with %XX decoded ('+' stays '+'); false on a broken escape,
// an escaped NUL, or more than capacity - 1 bytes.
static bool decodeValue(const char *from, const char *to, char *out, std::size_t capacity)
{
    std::size_t n = 0;
    for (const char *p = from; p < to; p++) {
        char c = *p;
        if (c == '%') {
            int hi = to - p >= 3 ? hexDigit(p[1]) : -1, lo = to - p >= 3 ? hexDigit(p[2]) : -1;
            if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
                return false;
            c = static_cast<char>(hi * 16 + lo);
            p += 2;
        }
        if (n + 1 >= capacity)
            return false;
        out[n++] = c;
    }
    out[n] = 0;
    return true;
}

// A whole number at *s in canonical decimal (-?(0|[1-9][0-9]{0,9}), the sign
// only if allowed), within [least, most]; *s moves past it.
static bool readWhole(const char **s, bool sign, long long least, long long most, long long *value)
{
    const char *p = *s;
    bool negative = sign && *p == '-';
    if (negative)
        p++;
    if (*p < '0' || *p > '9' || (*p == '0' && p[1] >= '0' && p[1] <= '9'))
        return false;
    long long v = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        if (++digits > 10)
            return false;
        v = v * 10 + (*p - '0');
    }
    v = negative ? -v : v;
    if (v < least || v > most)
        return false;
    *value = v;
    *s = p;
    return true;
}

// All of s a canonical whole number in [least, most].
static bool wholeText(const char *s, bool sign, long long least, long long most, long long *value)
{
    return readWhole(&s, sign, least, most, value) && *s == 0;
}

// H as its shortest text (formatH's): a decimal from 0.2 to 1.8 with at most
// two decimals ("0.7", "0.73"), read as the float nearest it, or one of the
// floats the arrow keys reach ("0.20000003"). "0.70", "1.0" and ".7" are not
// shortest text and are refused.
static bool hText(const char *s, float *h)
{
    if (*s < '0' || *s > '9' || (s[1] != '.' && s[1] != 0))
        return false;
    const char *end = s;
    float v = decimalToFloat(s, &end);
    char shortest[DECIMAL_TEXT_MAX];
    formatH(shortest, sizeof shortest, v);
    if (*end != 0 || std::strcmp(shortest, s) != 0)
        return false;
    // Shortest text of a decimal with two decimals at most: "D", "D.D" or "D.DD".
    std::size_t length = std::strlen(s);
    int hundredths = (s[0] - '0') * 100 + (length > 2 ? (s[2] - '0') * 10 : 0) + (length > 3 ? s[3] - '0' : 0);
    if (!(length <= 4 && hundredths >= 20 && hundredths <= 180) && !hReachable(v))
        return false;
    *h = v;
    return true;
}

// view=AZ,EL,TW,ZOOM: angles multiples of 3 in -357..357, ZOOM -16..-6 in halves
// written -D, -DD, -D.0, -D.5 and the like.
static bool viewText(const char *s, LinkRequest *r)
{
    long long a[3];
    for (int k = 0; k < 3; k++) {
        if (!readWhole(&s, true, -357, 357, &a[k]) || a[k] % 3 != 0 || *s != ',')
            return false;
        s++;
    }
    if (*s++ != '-' || *s < '0' || *s > '9')
        return false;
    int units = *s++ - '0';
    if (*s >= '0' && *s <= '9')
        units = units * 10 + (*s++ - '0');
    int halves = units * 2;
    if (*s == '.') {
        if (s[1] != '0' && s[1] != '5')
            return false;
        halves += s[1] == '5' ? 1 : 0;
        s += 2;
    }
    if (*s != 0 || halves < 12 || halves > 32)
        return false;
    r->azimuth = static_cast<int>(a[0]);
    r->elevation = static_cast<int>(a[1]);
    r->twist = static_cast<int>(a[2]);
    r->zoom = static_cast<float>(-halves / 2.0);
    return true;
}

// pointer=X,Y: two whole window pixels, each of magnitude below 2^31.
static bool pointerText(const char *s, LinkRequest *r)
{
    long long x = 0, y = 0;
    if (!readWhole(&s, true, -2147483647LL, 2147483647LL, &x) || *s++ != ',' ||
        !wholeText(s, true, -2147483647LL, 2147483647LL, &y))
        return false;
    r->lastX = static_cast<int>(x);
    r->lastY = static_cast<int>(y);
    return true;
}

enum Field { SEED, RNG, LEVEL, HVALUE, MOUNTAIN, COLOURS, VIEW, POINTER, KEYS, FIELDS };
static const char *const FIELD_NAMES[FIELDS] = {"seed",    "rng",  "level",   "h",   "mountain",
                                                "colours", "view", "pointer", "keys"};
static char values[FIELDS][EXPORT_MAX_KEYS + 1];

int parseLink(const char *link, LinkRequest *r, char *error, int capacity)
{
    *r = LinkRequest{};
    r->keys = "";
    const char *query = std::strchr(link, '?');
    query = query ? query + 1 : link + std::strlen(link);
    const char *stop = std::strchr(query, '#');
    if (!stop)
        stop = query + std::strlen(query);
    bool present[FIELDS] = {};
    bool any = false;
    for (const char *p = query; p < stop;) {
        const char *amp = static_cast<const char *>(std::memchr(p, '&', static_cast<std::size_t>(stop - p)));
        const char *end = amp ? amp : stop;
        const char *eq = static_cast<const char *>(std::memchr(p, '=', static_cast<std::size_t>(end - p)));
        const char *nameEnd = eq ? eq : end;
        int field = FIELDS;
        for (int f = 0; f < FIELDS; f++)
            if (std::strlen(FIELD_NAMES[f]) == static_cast<std::size_t>(nameEnd - p) &&
                std::strncmp(p, FIELD_NAMES[f], static_cast<std::size_t>(nameEnd - p)) == 0)
                field = f;
        // A finer level is a file's, asked of the command line or the Download group, never a view's.
        if (nameEnd - p == 6 && std::strncmp(p, "refine", 6) == 0)
            return exportFail(error, capacity,
                              "the link does not carry refine: finer sizes are made by terrain-export "
                              "--refine N (7 to 12) or the page's Download group");
        // Names the viewer does not use (a tracker's, say) are passed over;
        // a name without '=' has the empty value.
        if (field < FIELDS) {
            any = true;
            if (present[field])
                return exportFail(error, capacity, "the link names %s twice", FIELD_NAMES[field]);
            if (!decodeValue(eq ? eq + 1 : end, end, values[field], sizeof values[field])) {
                if (field == KEYS)
                    return exportFail(error, capacity,
                                      "the link holds more than the %d command letters that are replayed, "
                                      "or a broken escape",
                                      EXPORT_MAX_KEYS);
                return exportFail(error, capacity, "the link's %s is badly escaped or too long", FIELD_NAMES[field]);
            }
            present[field] = true;
        }
        p = amp ? amp + 1 : stop;
    }
    if (!any) {
        exportFail(error, capacity, "the link has no '?seed=...' part");
        return 1;
    }
    if (!present[SEED])
        return exportFail(error, capacity, "the link has no seed");
    long long v = 0;
    if (!wholeText(values[SEED], false, 0, 4294967295LL, &v))
        return exportFail(error, capacity, "the link's seed \"%.40s\" is not a whole number from 0 to 4294967295",
                          values[SEED]);
    r->seed = static_cast<std::uint32_t>(v);
    if (present[VIEW]) {
        if (!viewText(values[VIEW], r))
            return exportFail(error, capacity,
                              "the link's view \"%.40s\" is not AZ,EL,TW,ZOOM (angles multiples of 3 in -357..357, "
                              "zoom -16..-6 in steps of 0.5)",
                              values[VIEW]);
        r->hasView = 1;
    }
    if (!present[RNG]) {
        if (present[LEVEL] || present[HVALUE] || present[MOUNTAIN] || present[COLOURS] || present[POINTER])
            return exportFail(error, capacity, "the link has level, h, mountain, colours or pointer but no rng");
        const char *keys = present[KEYS] ? values[KEYS] : "";
        for (const char *c = keys; *c; c++)
            if (!((*c >= '1' && *c <= '6') || *c == 'c' || *c == 'm' || *c == 'u' || *c == 'd'))
                return exportFail(error, capacity,
                                  "unknown command letter '%c' at position %d of the keys (letters: 1-6 c m u d)", *c,
                                  static_cast<int>(c - keys) + 1);
        r->keys = keys;
        return 0;
    }
    if (present[KEYS])
        return exportFail(error, capacity, "the link has both rng and keys");
    for (int f : {LEVEL, HVALUE, MOUNTAIN, COLOURS})
        if (!present[f])
            return exportFail(error, capacity, "the link has rng but no %s", FIELD_NAMES[f]);
    r->shortForm = 1;
    if (!wholeText(values[RNG], false, 0, 4294967295LL, &v))
        return exportFail(error, capacity, "the link's rng \"%.40s\" is not a whole number from 0 to 4294967295",
                          values[RNG]);
    r->rng = static_cast<std::uint32_t>(v);
    if (!wholeText(values[LEVEL], false, 1, 6, &v))
        return exportFail(error, capacity, "the link's level \"%.40s\" is not 1 to 6", values[LEVEL]);
    r->level = static_cast<int>(v);
    if (!hText(values[HVALUE], &r->h))
        return exportFail(error, capacity,
                          "the link's h \"%.40s\" is not an H from 0.2 to 1.8 in its shortest text with at most "
                          "two decimals (0.7, 0.73), nor one the arrow keys reach (0.20000003, ... 1.8000002)",
                          values[HVALUE]);
    if (!wholeText(values[MOUNTAIN], false, 0, 1, &v))
        return exportFail(error, capacity, "the link's mountain \"%.40s\" is not 0 or 1", values[MOUNTAIN]);
    r->mountain = static_cast<int>(v);
    if (!wholeText(values[COLOURS], false, 0, 1, &v))
        return exportFail(error, capacity, "the link's colours \"%.40s\" is not 0 or 1", values[COLOURS]);
    r->coloured = static_cast<int>(v);
    if (present[POINTER]) {
        if (!pointerText(values[POINTER], r))
            return exportFail(error, capacity, "the link's pointer \"%.40s\" is not X,Y in whole pixels",
                              values[POINTER]);
        r->hasPointer = 1;
    }
    return 0;
}

int formatLink(char *out, int capacity, const LinkRequest &r)
{
    char hText[32];
    formatH(hText, sizeof hText, r.h);
    int at = 0;
    bool ok = appendText(out, capacity, &at, "?seed=%lu&rng=%lu&level=%d&h=%s&mountain=%d&colours=%d",
                         static_cast<unsigned long>(r.seed), static_cast<unsigned long>(r.rng), r.level, hText,
                         r.mountain, r.coloured);
    // The zoom is a whole or half unit: one decimal at most, as the view reads it.
    double zoom = static_cast<double>(r.zoom);
    bool half = zoom * 2.0 != static_cast<double>(static_cast<long>(zoom)) * 2.0;
    ok = ok &&
        appendText(out, capacity, &at, half ? "&view=%d,%d,%d,%.1f" : "&view=%d,%d,%d,%.0f", r.azimuth, r.elevation,
                   r.twist, zoom);
    ok = ok && appendText(out, capacity, &at, "&pointer=%d,%d", r.lastX, r.lastY);
    return ok ? at : -1;
}
