// Sinks and lattices of any grid: every writer gives the same bytes through a
// small draining buffer as into one whole buffer, the viewer's lattice of a
// finer grid gives the viewer's files, and a failed drain fails the writer.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "export/export.h"
#include "terrain/terrain.h"

struct Collected {
    std::string bytes;
    long long failAfter;  // drain refuses once this many bytes were taken; -1 never
};

static bool collect(void *context, const unsigned char *bytes, int length)
{
    auto *c = static_cast<Collected *>(context);
    if (c->failAfter >= 0 && static_cast<long long>(c->bytes.size()) + length > c->failAfter)
        return false;
    c->bytes.append(reinterpret_cast<const char *>(bytes), static_cast<std::size_t>(length));
    return true;
}

// The writer's bytes through a draining sink of `capacity` bytes; false if it failed.
static bool drained(const std::function<bool(ExportSink *)> &write, int capacity, std::string *out,
                    long long failAfter = -1)
{
    std::vector<unsigned char> buffer(static_cast<std::size_t>(capacity));
    Collected c = {std::string(), failAfter};
    ExportSink sink = {buffer.data(), capacity, 0, 0, collect, &c, false};
    bool ok = write(&sink) && sinkFlush(&sink);
    *out = c.bytes;
    return ok && !sink.failed && sink.drained == static_cast<long long>(c.bytes.size());
}

static unsigned char whole[EXPORT_GLB_CAPACITY > EXPORT_OBJ_CAPACITY ? EXPORT_GLB_CAPACITY : EXPORT_OBJ_CAPACITY];

TEST(ExportSink, DrainedBytesEqualTheWholeBuffersForEveryWriter)
{
    for (int keys : {0, 1}) {
        ExportTerrain t = {};
        char error[256];
        ASSERT_EQ(terrainFromKeys(keys ? 77u : 5u, keys ? "4mc" : "6c", &t, error, sizeof error), 0) << error;
        TerrainGrid g = viewerGrid();
        int s = latticeStep(t.level);
        char *text = reinterpret_cast<char *>(whole);
        struct Writer {
            const char *name;
            std::function<int()> fixed;
            std::function<bool(ExportSink *)> streamed;
        };
        const Writer writers[] = {
            {"r16", [&] { return writeR16(t.level, whole, sizeof whole); },
             [&](ExportSink *k) { return writeR16To(g, s, k); }},
            {"json", [&] { return writeR16Json(t, text, sizeof whole); },
             [&](ExportSink *k) { return writeR16JsonTo(t, g, s, k); }},
            {"obj", [&] { return writeObj(t, "m.mtl", text, sizeof whole); },
             [&](ExportSink *k) { return writeObjTo(t, g, s, "m.mtl", k); }},
            {"stl", [&] { return writeStl(t, 120, 3, whole, sizeof whole); },
             [&](ExportSink *k) { return writeStlTo(t, g, s, 120, 3, k); }},
            {"glb", [&] { return writeGlb(t, whole, sizeof whole); },
             [&](ExportSink *k) { return writeGlbTo(t, g, s, k); }},
        };
        for (const Writer &w : writers) {
            int length = w.fixed();
            ASSERT_GT(length, 0) << w.name;
            std::string expected(reinterpret_cast<const char *>(whole), static_cast<std::size_t>(length));
            for (int capacity : {97, 4096, 1 << 20}) {
                std::string got;
                EXPECT_TRUE(drained(w.streamed, capacity, &got)) << w.name << " " << capacity;
                EXPECT_EQ(got == expected, true) << w.name << " " << capacity << ": " << got.size() << " bytes";
            }
            // A drain that fails half-way fails the writer, which stops there.
            std::string part;
            EXPECT_FALSE(drained(w.streamed, 97, &part, length / 2)) << w.name;
            EXPECT_LE(part.size(), static_cast<std::size_t>(length / 2)) << w.name;
            if (std::string(w.name) == "glb") {
                EXPECT_EQ(glbBytes(t, g, s), length);
            }
        }
    }
}

TEST(ExportSink, FixedSinkKeepsANulAfterTextAndFailsWhenFull)
{
    char buffer[8];
    ExportSink sink = fixedSink(buffer, sizeof buffer);
    EXPECT_TRUE(sinkPrint(&sink, "%s", "abcdef"));
    EXPECT_EQ(std::string(buffer), "abcdef");
    EXPECT_EQ(sink.at, 6);
    EXPECT_TRUE(sinkPrint(&sink, "%s", "g"));
    EXPECT_FALSE(sinkPrint(&sink, "%s", "h"));  // would leave no room for the NUL
    EXPECT_TRUE(sink.failed);
    EXPECT_FALSE(sinkBytes(&sink, "x", 1));
    ExportSink bytes = fixedSink(buffer, sizeof buffer);
    EXPECT_TRUE(sinkBytes(&bytes, "12345678", 8));
    EXPECT_FALSE(sinkBytes(&bytes, "9", 1));
}

TEST(ExportSink, CoarseLatticeOfAFinerGridWritesTheViewersFiles)
{
    // The level-L lattice of a level-8 grid synthesized to level L is the viewer's terrain, so
    // the same writers give the same bytes from either grid.
    ExportTerrain t = {};
    char error[256];
    ASSERT_EQ(terrainFromKeys(31, "5mc", &t, error, sizeof error), 0) << error;
    std::vector<Point3> points(static_cast<std::size_t>(gridSide(8)) * gridSide(8));
    TerrainGrid fine = {points.data(), 256};
    seedRandom(t.rng);
    generateTerrainOn(fine, t.level, t.h, t.mountain);
    int coarse = latticeStepOn(fine, t.level);
    std::string a, b;
    ASSERT_TRUE(drained([&](ExportSink *k) { return writeObjTo(t, fine, coarse, "m", k); }, 4096, &a));
    ASSERT_TRUE(
        drained([&](ExportSink *k) { return writeObjTo(t, viewerGrid(), latticeStep(t.level), "m", k); }, 4096, &b));
    EXPECT_EQ(a == b, true);
    ASSERT_TRUE(drained([&](ExportSink *k) { return writeGlbTo(t, fine, coarse, k); }, 4096, &a));
    ASSERT_TRUE(drained([&](ExportSink *k) { return writeGlbTo(t, viewerGrid(), latticeStep(t.level), k); }, 4096, &b));
    EXPECT_EQ(a == b, true);
}
