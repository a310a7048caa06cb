// The link grammar, read strictly: the page that opens a link and the command
// line that exports it both parse it here, so they open and refuse the same
// addresses. Every number is canonical decimal; no C library conversion.
#include "export/export.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <initializer_list>

#include "decimal/decimal.h"
#include "input/commands.h"

// Turns a link's query into a checked LinkRequest and writes one back as a short link. parseLink
// first splits the query at '&' and '=' and decodes each known field into its own slot of the
// static values table; only then do the text readers turn slots into numbers, and the presence of
// rng decides between short and long form. Refusals go through exportFail, whose -1 callers can
// return directly. The table is reused by each parse, so keys taken from a link last only until
// the next parseLink.
int exportFail(char *error, int capacity, const char *format, ...)
{
    // With capacity 0 the error buffer is not touched at all, and the result is still -1.
    if (capacity > 0) {
        va_list args;
        va_start(args, format);
        formatText(error, capacity, format, args);
        va_end(args);
    }
    return -1;
}

// The value 0 to 15 of a digit in either case, so 'C' gives 12; -1 for anything else lets
// decodeValue test both digits of an escape with a single comparison each.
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

enum Decoded { DECODED, BAD_ESCAPE, TOO_LONG };

// One query value with %XX decoded ('+' stays '+') into out: BAD_ESCAPE for a
// '%' without two hex digits or an escaped NUL, TOO_LONG past capacity - 1 bytes.
static Decoded decodeValue(const char *from, const char *to, char *out, std::size_t capacity)
{
    std::size_t n = 0;
    for (const char *p = from; p < to; p++) {
        char c = *p;
        if (c == '%') {
            int hi = to - p >= 3 ? hexDigit(p[1]) : -1, lo = to - p >= 3 ? hexDigit(p[2]) : -1;
            if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
                return BAD_ESCAPE;
            c = static_cast<char>(hi * 16 + lo);
            p += 2;
        }
        if (n + 1 >= capacity)
            return TOO_LONG;
        out[n++] = c;
    }
    out[n] = 0;
    return DECODED;
}

// A whole number at *s in canonical decimal (decimalCanonical's rule, ten
// digits at most, a sign only if allowed), within [least, most]; *s moves past it.
static bool readWhole(const char **s, bool sign, long long least, long long most, long long *value)
{
    double v = 0;
    const char *end = *s;
    if (!decimalCanonical(*s, &end, 10, 0, sign, &v) || v < static_cast<double>(least) || v > static_cast<double>(most))
        return false;
    *value = static_cast<long long>(v);
    *s = end;
    return true;
}

// All of s a canonical whole number in [least, most].
static bool wholeText(const char *s, bool sign, long long least, long long most, long long *value)
{
    // readWhole moves this function's own copy of s, so the test for the terminator sees what
    // follows the number: "12x" is read as 12 and then refused.
    return readWhole(&s, sign, least, most, value) && *s == 0;
}

// The H values a link may carry: the floats nearest 0.20, 0.21, ... 1.80
// (hundredths[k - LINK_H_HUNDREDTHS_MIN]), and every float the arrow keys
// reach from one of them (0.6's nine among them), so that the page's link
// after the slider and a key still reads back. Tables of this module's,
// filled once; a value may appear in `reached` more than once.
constexpr int H_HUNDREDTHS = LINK_H_HUNDREDTHS_MAX - LINK_H_HUNDREDTHS_MIN + 1;
constexpr int WALK_MAX = 16;  // each hundredth's walk by +-0.2 reaches at most nine
static float hundredths[H_HUNDREDTHS];
static float reached[H_HUNDREDTHS * WALK_MAX];
static int reachedCount = 0;

static void fillAcceptedH()
{
    if (reachedCount > 0)
        return;
    for (int k = 0; k < H_HUNDREDTHS; k++) {
        char text[8];
        int at = 0, c = LINK_H_HUNDREDTHS_MIN + k;
        appendText(text, sizeof text, &at, "%d.%d%d", c / 100, c / 10 % 10, c % 10);
        hundredths[k] = decimalToFloat(text, nullptr);
        // The walk from this hundredth: a step back need not land on the
        // float it came from, so every float reached is stepped from.
        float *walk = reached + reachedCount;
        int n = 0;
        walk[n++] = hundredths[k];
        for (int next = 0; next < n; next++)
            for (float delta : {0.2f, -0.2f}) {
                ViewerState s = INITIAL_VIEWER;
                s.hValue = walk[next];
                if (!linkHStepAccepted(s.hValue, delta) || !stepHValue(&s, delta))
                    continue;
                bool seen = false;
                for (int j = 0; j < n; j++)
                    seen = seen || walk[j] == s.hValue;
                if (!seen && n < WALK_MAX)
                    walk[n++] = s.hValue;
            }
        reachedCount += n;
    }
}

const char *const EXPORT_H_RULE = "an H from 0.2 to 1.8 with at most two decimals, written as its shortest text "
                                  "(0.7, 0.73), nor a float the arrow keys reach from one (1.4000001, 0.42000002)";

bool linkHStepAccepted(float h, float delta)
{
    if (!hStepAccepted(h, delta))
        return false;
    // From 0.6's nine the viewer's own rule already stops at 0.2 and 1.8; from
    // a hundredth it would go on to 0.02 or 1.98.
    // A few floats' spacing (1.2e-7 at 1.8) either side: 0.2 or 1.8 reached by
    // a step lands within rounding of the float nearest it.
    constexpr double ROUNDING = 1e-6;
    double t = static_cast<float>(static_cast<double>(h) + delta);
    return t >= LINK_H_HUNDREDTHS_MIN / 100.0 - ROUNDING && t <= LINK_H_HUNDREDTHS_MAX / 100.0 + ROUNDING;
}

bool linkAcceptsH(float h)
{
    float v = 0.0f;
    return nearestH(h, &v) && v == h;
}

bool nearestH(double x, float *h)
{
    // NaN and every x far outside fail here, before any float conversion.
    if (!(x > 0.0 && x < 2.0))
        return false;
    fillAcceptedH();
    // A float the keys reach names itself (0.42000002 after 0.22 and the up
    // arrow): a decimal of fewer digits rounds to its hundredth's float.
    float f = static_cast<float>(x);
    for (int k = 0; k < reachedCount; k++)
        if (reached[k] == f) {
            *h = f;
            return true;
        }
    // Otherwise the nearest hundredth, within half the grammar's step of 0.01.
    double c = std::floor(x * 100.0 + 0.5);
    if (!(c >= LINK_H_HUNDREDTHS_MIN && c <= LINK_H_HUNDREDTHS_MAX && std::fabs(x - c / 100.0) <= 0.005))
        return false;
    *h = hundredths[static_cast<int>(c) - LINK_H_HUNDREDTHS_MIN];
    return true;
}

bool hFromText(const char *text, float *h)
{
    double x = 0;
    const char *end = text;
    float v = 0;
    if (!decimalCanonical(text, &end, 1, 9, false, &x) || *end != 0 || !nearestH(x, &v))
        return false;
    // The text must be the one the value prints as: "0.7" and not "0.70",
    // "0.20000003" for the keys' float and not "0.2000001".
    char shortest[DECIMAL_TEXT_MAX];
    formatH(shortest, sizeof shortest, v);
    if (std::strcmp(shortest, text) != 0)
        return false;
    *h = v;
    return true;
}

// view=AZ,EL,TW,ZOOM: angles multiples of 3 in -357..357, ZOOM -16..-6 in halves
// (-16, -11.5), all canonical decimal.
static bool viewText(const char *s, LinkRequest *r)
{
    long long a[3];
    for (int k = 0; k < 3; k++) {
        if (!readWhole(&s, true, -357, 357, &a[k]) || a[k] % 3 != 0 || *s != ',')
            return false;
        s++;
    }
    double zoom = 0;
    const char *end = s;
    if (!decimalCanonical(s, &end, 2, 1, true, &zoom) || *end != 0 || !(zoom >= -16.0 && zoom <= -6.0) ||
        zoom * 2.0 != static_cast<double>(static_cast<int>(zoom * 2.0)))
        return false;
    r->azimuth = static_cast<int>(a[0]);
    r->elevation = static_cast<int>(a[1]);
    r->twist = static_cast<int>(a[2]);
    r->zoom = static_cast<float>(zoom);
    return true;
}

// pointer=X,Y: two whole window pixels, each of magnitude below 2^31.
static bool pointerText(const char *s, LinkRequest *r)
{
    long long x = 0, y = 0;
    // The comma is looked at only once readWhole has moved s past X. The bounds are symmetric and
    // leave out -2147483648, so both values fit an int and so do their negatives.
    if (!readWhole(&s, true, -2147483647LL, 2147483647LL, &x) || *s++ != ',' ||
        !wholeText(s, true, -2147483647LL, 2147483647LL, &y))
        return false;
    r->lastX = static_cast<int>(x);
    r->lastY = static_cast<int>(y);
    return true;
}

void quoteText(char *out, int capacity, const char *text)
{
    const char *hex = "0123456789ABCDEF";
    int n = 0;
    for (const char *c = text; *c && n < 40 && n + 4 <= capacity; c++, n++) {
        unsigned char b = static_cast<unsigned char>(*c);
        if (b > ' ' && b < 0x7F) {
            *out++ = *c;
            continue;
        }
        *out++ = '%';
        *out++ = hex[b >> 4];
        *out++ = hex[b & 15];
    }
    if (capacity > 0)
        *out = 0;
}

// A value as a message quotes it (quoteText), in this module's own buffer.
static const char *quoted(const char *value)
{
    static char text[3 * 40 + 1];
    quoteText(text, sizeof text, value);
    return text;
}

// These values index FIELD_NAMES, values and present alike, so a new field needs its name at the
// same position. FIELDS is both the count and the mark for a name that is not known.
enum Field { SEED, RNG, LEVEL, HVALUE, MOUNTAIN, COLOURS, VIEW, POINTER, KEYS, FIELDS };
static const char *const FIELD_NAMES[FIELDS] = {"seed",    "rng",  "level",   "h",   "mountain",
                                                "colours", "view", "pointer", "keys"};
// Each slot has room for the longest key string, which makes the table about 180 kB, too much to
// put on the stack lightly. Being static, it also lets r->keys stay valid after parseLink returns.
static char values[FIELDS][EXPORT_MAX_KEYS + 1];

int parseLink(const char *link, LinkRequest *r, char *error, int capacity)
{
    *r = LinkRequest{};
    r->keys = "";
    // A browser cuts the fragment off first: in "/#top?seed=5" the query is empty.
    const char *stop = std::strchr(link, '#');
    if (!stop)
        stop = link + std::strlen(link);
    const char *query = static_cast<const char *>(std::memchr(link, '?', static_cast<std::size_t>(stop - link)));
    query = query ? query + 1 : stop;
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
            Decoded d = decodeValue(eq ? eq + 1 : end, end, values[field], sizeof values[field]);
            if (d == BAD_ESCAPE)
                return exportFail(error, capacity,
                                  "the link's %s holds a broken escape (a %% not followed by two hex digits, or %%00)",
                                  FIELD_NAMES[field]);
            if (d == TOO_LONG && field == KEYS)
                return exportFail(error, capacity, "the link holds more than the %d command letters that are replayed",
                                  EXPORT_MAX_KEYS);
            if (d == TOO_LONG)
                return exportFail(error, capacity, "the link's %s is longer than %d bytes", FIELD_NAMES[field],
                                  EXPORT_MAX_KEYS);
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
        return exportFail(error, capacity, "the link's seed \"%s\" is not a whole number from 0 to 4294967295",
                          quoted(values[SEED]));
    r->seed = static_cast<std::uint32_t>(v);
    if (present[VIEW]) {
        if (!viewText(values[VIEW], r))
            return exportFail(error, capacity,
                              "the link's view \"%s\" is not AZ,EL,TW,ZOOM (angles multiples of 3 in -357..357, "
                              "zoom -16..-6 in steps of 0.5)",
                              quoted(values[VIEW]));
        r->hasView = 1;
    }
    if (!present[RNG]) {
        if (present[LEVEL] || present[HVALUE] || present[MOUNTAIN] || present[COLOURS] || present[POINTER])
            return exportFail(error, capacity, "the link has level, h, mountain, colours or pointer but no rng");
        const char *keys = present[KEYS] ? values[KEYS] : "";
        if (checkCommandLetters(keys, error, capacity) != 0)
            return -1;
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
        return exportFail(error, capacity, "the link's rng \"%s\" is not a whole number from 0 to 4294967295",
                          quoted(values[RNG]));
    r->rng = static_cast<std::uint32_t>(v);
    if (!wholeText(values[LEVEL], false, 1, 6, &v))
        return exportFail(error, capacity, "the link's level \"%s\" is not 1 to 6", quoted(values[LEVEL]));
    r->level = static_cast<int>(v);
    if (!hFromText(values[HVALUE], &r->h))
        return exportFail(error, capacity, "the link's h \"%s\" is not %s", quoted(values[HVALUE]), EXPORT_H_RULE);
    if (!wholeText(values[MOUNTAIN], false, 0, 1, &v))
        return exportFail(error, capacity, "the link's mountain \"%s\" is not 0 or 1", quoted(values[MOUNTAIN]));
    r->mountain = static_cast<int>(v);
    if (!wholeText(values[COLOURS], false, 0, 1, &v))
        return exportFail(error, capacity, "the link's colours \"%s\" is not 0 or 1", quoted(values[COLOURS]));
    r->coloured = static_cast<int>(v);
    if (present[POINTER]) {
        if (!pointerText(values[POINTER], r))
            return exportFail(error, capacity, "the link's pointer \"%s\" is not X,Y in whole pixels",
                              quoted(values[POINTER]));
        r->hasPointer = 1;
    }
    return 0;
}

// r must hold values parseLink accepts, because none are checked here. hasView and hasPointer are
// not consulted: view and pointer are written in any case, so their fields must be set, zoom
// within -16..-6 included.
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
    // The cast drops the fraction: for -7.5 this compares -15 with -14 and finds a half, for -8
    // both sides are -16. Printing -7.5 with %.0f would round it to -8 and lose the half step.
    bool half = zoom * 2.0 != static_cast<double>(static_cast<long>(zoom)) * 2.0;
    ok = ok &&
        appendText(out, capacity, &at, half ? "&view=%d,%d,%d,%.1f" : "&view=%d,%d,%d,%.0f", r.azimuth, r.elevation,
                   r.twist, zoom);
    ok = ok && appendText(out, capacity, &at, "&pointer=%d,%d", r.lastX, r.lastY);
    // Any append that did not fit has made ok false, so a link cut short is reported as -1 and not
    // as a length.
    return ok ? at : -1;
}
