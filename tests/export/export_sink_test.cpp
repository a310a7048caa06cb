// Sinks and lattices of any grid: every writer gives the same bytes through a
// small draining buffer as into one whole buffer, the viewer's lattice of a
// finer grid gives the viewer's files, a failed drain fails the writer, and
// the page's GeoTIFF is terrain-export's libtiff's byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "export/export.h"
#include "export/geotiff.h"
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

// Every writer's bytes are the same through a draining buffer of any size as
// through one fixed buffer of the whole file, and a drain that fails half-way
// fails the writer. What the bytes mean, the decoders of the CLI's tests read.
TEST(ExportSink, EveryWriterGivesTheSameBytesThroughAnyBuffer)
{
    for (int keys : {0, 1}) {
        ExportTerrain t = {};
        char error[256];
        ASSERT_EQ(terrainFromKeys(keys ? 77u : 5u, keys ? "4mc" : "6c", &t, error, sizeof error), 0) << error;
        TerrainGrid g = viewerGrid();
        int s = latticeStep(t.level);
        struct Writer {
            const char *name;
            std::function<bool(ExportSink *)> write;
            long long size;  // what the writer's size function says, or -1
        };
        const Writer writers[] = {
            {"r16", [&](ExportSink *k) { return writeR16To(g, s, k); }, -1},
            {"json", [&](ExportSink *k) { return writeR16JsonTo(t, g, s, k); }, -1},
            {"obj", [&](ExportSink *k) { return writeObjTo(t, g, s, "m.mtl", k); }, -1},
            {"stl", [&](ExportSink *k) { return writeStlTo(t, g, s, 120, 3, k); }, stlBytes(g, s)},
            {"glb", [&](ExportSink *k) { return writeGlbTo(t, g, s, k); }, glbBytes(t, g, s)},
            {"tif", [&](ExportSink *k) { return writeTifTo(t, g, s, k); }, tifBytes(t, g, s)},
        };
        for (const Writer &w : writers) {
            std::vector<unsigned char> whole(1 << 21);
            ExportSink fixed = fixedSink(whole.data(), static_cast<int>(whole.size()));
            ASSERT_TRUE(w.write(&fixed)) << w.name;
            std::string expected(reinterpret_cast<const char *>(whole.data()), static_cast<std::size_t>(fixed.at));
            ASSERT_GT(expected.size(), 0u) << w.name;
            if (w.size >= 0) {
                EXPECT_EQ(w.size, fixed.at) << w.name;
            }
            for (int capacity : {97, 4096, 1 << 20}) {
                std::string got;
                EXPECT_TRUE(drained(w.write, capacity, &got)) << w.name << " " << capacity;
                EXPECT_EQ(got == expected, true) << w.name << " " << capacity << ": " << got.size() << " bytes";
            }
            // A drain that fails half-way fails the writer, which stops there.
            std::string part;
            EXPECT_FALSE(drained(w.write, 97, &part, fixed.at / 2)) << w.name;
            EXPECT_LE(part.size(), static_cast<std::size_t>(fixed.at / 2)) << w.name;
            // A fixed buffer one byte short fails it.
            ExportSink short1 = fixedSink(whole.data(), fixed.at - 1);
            EXPECT_FALSE(w.write(&short1) && !short1.failed) << w.name;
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

TEST(ExportSink, ThePagesGeoTiffIsLibtiffsByteForByte)
{
    // (seed, keys, refined level or 0): every level of the viewer, both modes, and
    // the page's refined sizes with the levels between.
    const std::vector<std::tuple<std::uint32_t, const char *, int>> cases = {
        {1, "", 0},   {2, "2c", 0}, {3, "3m", 0},  {4, "4", 0},  {5, "5mc", 0}, {6, "6", 0},
        {7, "6m", 0}, {8, "3", 7},  {9, "6mc", 8}, {10, "2", 9}, {11, "6", 10}, {12, "4m", 10},
    };
    std::vector<Point3> points(static_cast<std::size_t>(gridSide(10)) * gridSide(10));
    for (const auto &[seed, keys, n] : cases) {
        SCOPED_TRACE(std::string(keys) + " refined to " + std::to_string(n));
        ExportTerrain t = {};
        char error[256];
        ASSERT_EQ(terrainFromKeys(seed, keys, &t, error, sizeof error), 0) << error;
        TerrainGrid g = viewerGrid();
        int s = latticeStep(t.level);
        if (n) {
            g = TerrainGrid{points.data(), 1 << n};
            s = 1;
            seedRandom(t.rng);
            generateTerrainOn(g, n, t.h, t.mountain);
        }
        std::string mine, libtiffs;
        ASSERT_TRUE(drained([&](ExportSink *k) { return writeTifTo(t, g, s, k); }, 4096, &mine));
        ASSERT_TRUE(drained([&](ExportSink *k) { return encodeTif(t, g, s, k, "test"); }, 97, &libtiffs));
        EXPECT_EQ(static_cast<long long>(mine.size()), tifBytes(t, g, s));
        ASSERT_EQ(mine.size(), libtiffs.size());
        std::size_t first = 0;
        while (first < mine.size() && mine[first] == libtiffs[first])
            first++;
        EXPECT_EQ(first, mine.size()) << "the first byte that differs";
    }
}
