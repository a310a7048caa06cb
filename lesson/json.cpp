// The lesson's stats as one JSON object, with an ensemble's or without, the
// text that the page and the command line both read: every number printed so
// that it reads back exactly.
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
// 64 bits wide: wasm's long has 32, and a stream state reaches 2^32 - 1.
static void putInt(long long v)
{
    appendText(text, room, &used, "%lld", v);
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

// Either a double or null, as a slope or a spread that may not exist.
static void putOptional(bool has, double v)
{
    if (has)
        putDouble(v);
    else
        put("null");
}

static void putRings(const char *name, const LessonStats &st, const double *power)
{
    put(name);
    for (int i = 0; i < st.ringCount; i++) {
        put(i ? ",{\"k\":" : "{\"k\":");
        putInt(st.waves[i]);
        put(",\"p\":");
        putDouble(power[i]);
        put("}");
    }
    put("]");
}

static void putEnsemble(const LessonEnsemble &e)
{
    put(",\"ensemble\":{\"terrains\":");
    putInt(e.terrains);
    put(",\"slope\":{\"mean\":");
    putOptional(e.slopeCount > 0, e.slopeMean);
    put(",\"sd\":");
    putOptional(e.slopeCount > 1, e.slopeSd);
    put("},\"spectrumWindowedSlope\":{\"mean\":");
    putOptional(e.windowedCount > 0, e.windowedMean);
    put(",\"sd\":");
    putOptional(e.windowedCount > 1, e.windowedSd);
    put("},\"creaseRatio\":");
    putOptional(e.hasCreaseRatio, e.creaseRatio);
    put(",\"creaseMap\":[");
    for (int i = 0; i < e.side; i++) {
        put(i ? ",[" : "[");
        for (int j = 0; j < e.side; j++) {
            if (j)
                put(",");
            putDouble(e.creaseMap[i][j]);
        }
        put("]");
    }
    put("]}");
}

int lessonJsonCapacity(int lattice, int withEnsemble)
{
    // Per ring two {"k":K,"p":P} of at most 40 bytes; per crease-map number at
    // most 24 and a comma; the rest (passes, lags, histogram) within 8192.
    long rings = lattice > 0 ? 1L << (lattice - 1) : 0;
    long bytes = 8192 + 80 * rings + 100L * lattice;
    if (withEnsemble)
        bytes += 1024 + 25L * GRID_N * GRID_N;
    return static_cast<int>(bytes);
}

int formatStatsJson(char *out, int capacity, unsigned seed, unsigned rngState, int level, float h, int mountain)
{
    if (out == nullptr || capacity < 1)
        return -1;
    return formatLessonJson(out, capacity, seed, rngState, computeLessonStats(rngState, level, h, mountain), nullptr);
}

int formatLessonJson(char *out, int capacity, unsigned seed, unsigned rngState, const LessonStats &st,
                     const LessonEnsemble *ensemble)
{
    if (out == nullptr || capacity < 1)
        return -1;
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
    put(st.fourier ? ",\"method\":\"fourier\",\"refine\":" : ",\"method\":\"midpoint\",\"refine\":");
    if (st.lattice > st.level)
        putInt(st.lattice);
    else
        put("null");
    put(",\"passes\":[");
    for (int k = 0; k < st.lattice; k++) {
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
    for (int i = 0; i < st.lattice; i++) {
        put(i ? ",{\"lag\":" : "{\"lag\":");
        putInt(st.lags[i]);
        put(",\"s\":");
        putDouble(st.structure[i]);
        put("}");
    }
    put("],\"slope\":");
    putOptional(st.hasSlope, st.slope);
    putRings(",\"spectrum\":[", st, st.power);
    put(",\"spectrumSlope\":");
    putOptional(st.hasSpectrumSlope, st.spectrumSlope);
    putRings(",\"spectrumWindowed\":[", st, st.windowed);
    put(",\"spectrumWindowedSlope\":");
    putOptional(st.hasWindowedSlope, st.windowedSlope);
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
    put("]}");
    if (ensemble)
        putEnsemble(*ensemble);
    put("}");
    if (used < 0) {
        out[0] = '\0';
        return -1;
    }
    return used;
}
