// The lesson's stats as one JSON object, the text that the page and the
// command line both read: every number printed so that it reads back exactly.
#include "lesson/lesson.h"

#include <cmath>

#include "decimal/decimal.h"

// The caller's buffer, appended to by appendText; once full it stays full (used -1).
static char *text;
static int room, used;

static void put(const char *s)
{
    appendText(text, room, &used, "%s", s);
}
static void putInt(long v)
{
    appendText(text, room, &used, "%ld", v);
}

// Fewest significant digits that read back as v: as a double, or, for a
// float, as a float (at most 9 digits then, 17 for a double); null when
// not finite.
static void putShortest(double v, bool asFloat)
{
    if (!std::isfinite(v)) {
        put("null");
        return;
    }
    char buf[DECIMAL_TEXT_MAX];
    decimalShortest(buf, v, asFloat);
    put(buf);
}

static void putDouble(double v)
{
    putShortest(v, false);
}
static void putFloat(float v)
{
    putShortest(v, true);
}

int formatStatsJson(char *out, int capacity, unsigned seed, unsigned rngState, int level, float h, int mountain)
{
    if (out == nullptr || capacity < 1)
        return -1;
    const LessonStats &st = computeLessonStats(rngState, level, h, mountain);
    text = out;
    room = capacity;
    used = 0;
    out[0] = '\0';

    put("{\"seed\":");
    putInt(seed);
    put(",\"rng\":");
    putInt(rngState);
    put(",\"level\":");
    putInt(st.level);
    put(",\"h\":");
    putFloat(st.h);
    put(st.mountain ? ",\"mountain\":true" : ",\"mountain\":false");
    put(",\"passes\":[");
    for (int k = 0; k < st.level; k++) {
        put(k ? ",{\"pass\":" : "{\"pass\":");
        putInt(st.passes[k].pass);
        put(",\"spread\":");
        putFloat(st.passes[k].spread);
        put(",\"count\":");
        putInt(st.passes[k].count);
        put(",\"rms\":");
        putDouble(st.passes[k].rms);
        put("}");
    }
    put("],\"shaping\":");
    if (st.mountain) {
        put("{\"cone\":2,\"spread\":\"0.3 x |cone - z| / (H + 1)\",\"count\":");
        putInt(st.shapingCount);
        put(",\"rms\":");
        putDouble(st.shapingRms);
        put("}");
    } else {
        put("null");
    }
    put(",\"structure\":[");
    for (int i = 0; i < st.level; i++) {
        put(i ? ",{\"lag\":" : "{\"lag\":");
        putInt(st.lags[i]);
        put(",\"s\":");
        putDouble(st.structure[i]);
        put("}");
    }
    put("],\"slope\":");
    if (st.hasSlope)
        putDouble(st.slope);
    else
        put("null");
    put(",\"spectrum\":[");
    for (int i = 0; i < st.ringCount; i++) {
        put(i ? ",{\"k\":" : "{\"k\":");
        putInt(st.waves[i]);
        put(",\"p\":");
        putDouble(st.power[i]);
        put("}");
    }
    put("],\"spectrumSlope\":");
    if (st.hasSpectrumSlope)
        putDouble(st.spectrumSlope);
    else
        put("null");
    // The drawing's colour thresholds: brown below 0.5, white above 1.7.
    put(",\"histogram\":{\"marks\":[0.5,1.7],\"edges\":[");
    for (int i = 0; i <= st.binCount; i++) {
        if (i)
            put(",");
        putDouble(st.edges[i]);
    }
    put("],\"counts\":[");
    for (int i = 0; i < st.binCount; i++) {
        if (i)
            put(",");
        putInt(st.counts[i]);
    }
    put("]}}");
    if (used < 0) {
        out[0] = '\0';
        return -1;
    }
    return used;
}
