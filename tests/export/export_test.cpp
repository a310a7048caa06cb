// The export library against the viewer itself: key replay against the real
// keyboard commands, normals and bands against the drawing's own functions,
// and the STL solid's closure, orientation and volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <GL/glut.h>

#include "app/viewer.h"
#include "export/export.h"
#include "input/commands.h"
#include "input/input.h"
#include "render/render.h"
#include "terrain/terrain.h"

// Checks the export library against the running viewer, using what each leaves in the global
// heightGrid and viewer. One side builds a terrain, saveGrid copies it, the other side builds the
// same terrain over it, and gridIsSaved compares the two, so the copy has to be taken between the
// two builds. The link tests need no drawing: they parse addresses, print them back and compare
// fields, results and reasons. The OBJ and STL tests write into shared static buffers, then read
// the text or binary back and measure it against heightGrid or plain geometry.
static Point3 saved[GRID_N][GRID_N];

static void saveGrid()
{
    std::memcpy(saved, heightGrid, sizeof saved);
}
// Compares bytes, not values, so a height off by the last bit fails, and so does 0.0 against -0.0.
// The replay has to repeat the same floating-point steps, not just come close.
static bool gridIsSaved()
{
    return std::memcmp(saved, heightGrid, sizeof saved) == 0;
}

// The keys typed into the viewer's own handlers from its start.
static void typeKeys(std::uint32_t seed, const std::string &keys)
{
    // generateTerrain takes no arguments, so the state and the seed are both put in place before
    // it. Without the reset, the level, H and modes of the previous case would leak into this one.
    viewer = INITIAL_VIEWER;
    seedRandom(seed);
    generateTerrain();
    for (char c : keys) {
        // The arrows have no character code in GLUT and arrive through the special-key handler, so
        // the letters u and d stand for them here and must not reach runKey.
        if (c == 'u')
            runSpecialKey(GLUT_KEY_UP);
        else if (c == 'd')
            runSpecialKey(GLUT_KEY_DOWN);
        else
            runKey(static_cast<unsigned char>(c));
    }
}

TEST(ExportKeys, ReplayEqualsTheViewersKeys)
{
    // The long runs go past the ends of H, so refused steps are replayed too. From 0.6, six ups
    // reach 1.8 and the last two of "uuuuuuuu5" are refused; in "dddd2" two downs reach 0.2 and
    // the other two are refused. The seeds include both ends of the 32-bit range.
    const std::vector<std::pair<std::uint32_t, std::string>> cases = {
        {0, ""},       {1, "6"},      {42, "3c4m3"},      {7, "dddd2"},    {4294967295u, "uuuuuuuu5"},
        {99, "6m1m6"}, {5, "2d2u4d"}, {123456, "uuu6dm"}, {31, "33c44cm"}, {8, "ddduuuuuuuuud6"},
    };
    for (const auto &[seed, keys] : cases) {
        typeKeys(seed, keys);
        saveGrid();
        ExportTerrain t = {};
        char error[256];
        ASSERT_EQ(terrainFromKeys(seed, keys.c_str(), &t, error, sizeof error), 0) << error;
        SCOPED_TRACE(keys);
        EXPECT_TRUE(gridIsSaved());
        EXPECT_EQ(t.level, viewer.detailLevel);
        // H is a sum of rounded steps, so equal bits show that the replay added them in the same
        // order and precision as the viewer did.
        EXPECT_EQ(std::memcmp(&t.h, &viewer.hValue, sizeof t.h), 0);
        EXPECT_EQ(t.mountain, viewer.mountainMode);
        EXPECT_EQ(t.coloured, viewer.coloredMode);
        EXPECT_EQ(t.commands, keys);
        // The recorded state makes the same terrain in one synthesis, as a short link does.
        seedRandom(t.rng);
        // This holds only if t.rng is the generator state the final synthesis began from, which is
        // not simply the seed once earlier keys have drawn from the generator.
        generateTerrainWith(t.level, t.h, t.mountain);
        EXPECT_TRUE(gridIsSaved());
    }
}

TEST(ExportLinks, BothFormsGiveTheirTerrain)
{
    ExportTerrain t = {};
    char error[256];
    // The seed and rng differ on purpose: the heights have to come from rng, and seed is merely
    // carried along. An rng of 4000000000 does not fit a signed 32-bit integer, the %2C escapes
    // must decode to commas, and #top must not disturb the pointer field before it.
    ASSERT_EQ(terrainFromLink("https://x.example/a/b/?seed=9&rng=4000000000&level=5&h=1.4000001&mountain=0"
                              "&colours=1&view=30%2C60%2C-3%2C-11.5&pointer=10,-4#top",
                              &t, error, sizeof error),
              0)
        << error;
    saveGrid();
    seedRandom(4000000000u);
    generateTerrainWith(5, 1.4000001f, 0);
    EXPECT_TRUE(gridIsSaved());
    EXPECT_EQ(t.seed, 9u);
    EXPECT_EQ(t.rng, 4000000000u);
    EXPECT_EQ(t.h, 1.4000001f);
    EXPECT_EQ(t.coloured, 1);
    EXPECT_STREQ(t.commands, "");

    ASSERT_EQ(terrainFromLink("page.html?seed=77&keys=4mu&view=0,0,0,-6", &t, error, sizeof error), 0) << error;
    saveGrid();
    // Here the order is turned round: the link's grid is the saved one and the typed keys
    // overwrite heightGrid. The 'm' flips mountain mode off, hence the 0 below.
    typeKeys(77, "4mu");
    EXPECT_TRUE(gridIsSaved());
    EXPECT_EQ(t.level, 4);
    EXPECT_EQ(t.mountain, 0);
}

TEST(ExportLinks, ParsedFieldsAndTheirDefaults)
{
    LinkRequest r;
    char error[256] = "";
    // A field the link does not know, such as utm, is passed over. Leaving out view and pointer is
    // allowed and shows up as cleared flags.
    ASSERT_EQ(
        parseLink("?utm=a&seed=0&rng=4294967295&level=6&h=1.8000002&mountain=0&colours=1", &r, error, sizeof error), 0)
        << error;
    EXPECT_EQ(r.shortForm, 1);
    EXPECT_EQ(r.rng, 4294967295u);
    EXPECT_EQ(r.h, static_cast<float>(1.8000002));
    EXPECT_EQ(r.hasView, 0);
    EXPECT_EQ(r.hasPointer, 0);
    // An empty keys value is still a valid key link, and a bare x without '=' is ignored. The view
    // sits on its limits of 357, -357 and -16. The view=1 in the fragment would be malformed if it
    // were read. Since r still holds the previous link, shortForm and hasView must be overwritten.
    ASSERT_EQ(parseLink("p?seed=4294967295&keys=&view=0,357,-357,-16&x#view=1", &r, error, sizeof error), 0) << error;
    EXPECT_EQ(r.shortForm, 0);
    EXPECT_EQ(r.seed, 4294967295u);
    EXPECT_STREQ(r.keys, "");
    EXPECT_EQ(r.hasView, 1);
    EXPECT_EQ(r.azimuth, 0);
    EXPECT_EQ(r.elevation, 357);
    EXPECT_EQ(r.twist, -357);
    EXPECT_EQ(r.zoom, -16.0f);
    ASSERT_EQ(parseLink("?seed=3&rng=5&level=1&h=0.6&mountain=1&colours=0&view=3,-3,0,-6.5&pointer=-2147483647,7", &r,
                        error, sizeof error),
              0)
        << error;
    EXPECT_EQ(r.zoom, -6.5f);
    EXPECT_EQ(r.lastX, -2147483647);
    EXPECT_EQ(r.lastY, 7);
    // An address that names none of a link's fields is no link at all.
    EXPECT_EQ(parseLink("https://x.example/?utm=1", &r, error, sizeof error), 1);
    // parseLink has three results: 0 for a link it read, 1 for an address that is not a link, and
    // -1 for a link it refuses with a reason.
    EXPECT_EQ(parseLink("", &r, error, sizeof error), 1);
    // The fragment is cut first, as a browser cuts it: this query is empty.
    EXPECT_EQ(parseLink("http://h/#top?seed=5&keys=6", &r, error, sizeof error), 1);
}

TEST(ExportLinks, ARefusedLinkNamesItsOneReason)
{
    // One letter over the limit, so this refusal is about length; '6' itself is a valid command.
    const std::string many = "?seed=1&keys=" + std::string(EXPORT_MAX_KEYS + 1, '6');
    // The order of the checks shows in the first case: it starts with the unknown letter z, yet
    // the broken escape is what gets reported. %FF decodes, as the fifth case shows, so it is %00
    // that counts as broken there. Positions count decoded letters from 1, and a byte that cannot
    // be printed is named by its escape.
    const std::pair<const char *, const char *> cases[] = {
        {"?seed=1&keys=zz%00%FF", "keys holds a broken escape"},
        {"?seed=1&keys=6%4", "keys holds a broken escape"},
        {"?seed=1&keys=6%GG", "keys holds a broken escape"},
        {many.c_str(), "more than the 20000 command letters"},
        {"?seed=1&keys=6%FF", "unknown command letter '%FF' at position 2"},
        {"?seed=1&keys=6z", "unknown command letter 'z' at position 2"},
        {"?seed=%zz", "seed holds a broken escape"},
        {"?seed=1&rng=2&level=3&h=0.600&mountain=1&colours=0", "h \"0.600\" is not an H"},
    };
    for (const auto &c : cases) {
        LinkRequest r;
        char error[256] = "";
        EXPECT_EQ(parseLink(c.first, &r, error, sizeof error), -1) << c.first;
        EXPECT_NE(std::strstr(error, c.second), nullptr) << c.first << ": " << error;
    }
}

TEST(ExportLinks, EveryHWithTwoDecimalsOpensAndPrintsBack)
{
    // 0.2 to 1.8 by hundredths, each as its shortest text: "0.2", "0.73", "1".
    for (int hundredths = 20; hundredths <= 180; hundredths++) {
        char text[8];
        std::snprintf(text, sizeof text, "%d.%02d", hundredths / 100, hundredths % 100);
        // Strips trailing zeros and then the point: 20 gives "0.20" and then "0.2", 100 gives
        // "1.00" and then "1", and 73 keeps "0.73". Stopping once the point is gone keeps the cut
        // from reaching the whole part.
        for (char *end = text + std::strlen(text) - 1; *end == '0' || *end == '.'; end--) {
            bool point = *end == '.';
            *end = 0;
            if (point)
                break;
        }
        std::string link = std::string("?seed=1&rng=2&level=3&h=") + text + "&mountain=1&colours=0";
        LinkRequest r;
        char error[256] = "";
        ASSERT_EQ(parseLink(link.c_str(), &r, error, sizeof error), 0) << link << ": " << error;
        EXPECT_EQ(r.h, std::strtof(text, nullptr)) << text;
        char out[256];
        ASSERT_GT(formatLink(out, sizeof out, r), 0);
        // Searching for the text with "&h=" before it and "&" after it makes the match exact; a
        // longer form such as 0.20000000 would not pass.
        EXPECT_NE(std::strstr(out, (std::string("&h=") + text + "&").c_str()), nullptr) << out;
    }
    // The floats the keys reach, in full, open as themselves.
    const float *keys = nullptr;
    const int keyCount = reachableHValues(&keys);
    for (const char *h : {"0.20000003", "0.40000004", "1.4000001", "1.6000001", "1.8000002"}) {
        LinkRequest r;
        char error[256] = "";
        std::string link = std::string("?seed=1&rng=2&level=3&h=") + h + "&mountain=1&colours=0";
        ASSERT_EQ(parseLink(link.c_str(), &r, error, sizeof error), 0) << link << ": " << error;
        // An exact float comparison: these texts must give the very values the arrow keys reach,
        // not the neighbouring hundredths. 0.20000003 and 0.2 are different floats and both are
        // accepted.
        EXPECT_NE(std::find(keys, keys + keyCount, r.h), keys + keyCount) << h;
    }
}

TEST(ExportLinks, AnHNamesTheNearestAcceptedValueWithinHalfAStep)
{
    const float *keys = nullptr;
    reachableHValues(&keys);  // lowest first: 0.20000003 ...
    // Half a step is 0.005. So 0.7349 still names 0.73 and 0.196 names 0.2, while 0.195 and 1.81
    // fall outside the range and find nothing. 0.20000003 names the key value rather than the
    // hundredth beside it, because it is the nearer of the two. NaN finds nothing.
    const struct {
        double x;
        bool found;
        float h;
    } cases[] = {
        {0.2, true, 0.2f},   {0.73, true, 0.73f}, {0.733, true, 0.73f},        {0.7349, true, 0.73f},
        {0.196, true, 0.2f}, {1.8, true, 1.8f},   {0.20000003, true, keys[0]}, {0.195, false, 0},
        {1.81, false, 0},    {0.0, false, 0},     {std::nan(""), false, 0},
    };
    for (const auto &c : cases) {
        float h = -1;
        EXPECT_EQ(nearestH(c.x, &h), c.found) << c.x;
        // The output is checked only on success, so the test promises nothing about h after a
        // refusal.
        if (c.found) {
            EXPECT_EQ(h, c.h) << c.x;
        }
    }
}

// The page's arrow keys from a hundredth the slider set: the viewer's own rule
// within 0.2 .. 1.8, and every H they reach a link that reads back to itself.
TEST(ExportLinks, TheKeysFromEveryHundredthReachOnlyHValuesALinkCarries)
{
    // The first row separates the two rules: 0.22 less 0.2 is 0.02, which is above the viewer's
    // lower bound of 0.01 but below the page's 0.2, so the page refuses it. Likewise 1.61 plus 0.2
    // passes 1.8 without reaching 1.99.
    const struct {
        float h, delta;
        bool taken;
    } steps[] = {
        {0.22f, -0.2f, false}, {0.39f, -0.2f, false},       {0.4f, -0.2f, true},
        {1.61f, 0.2f, false},  {1.6f, 0.2f, true},          {0.22f, 0.2f, true},
        {0.6f, -0.2f, true},   {0.20000003f, -0.2f, false}, {1.8000002f, 0.2f, false},
    };
    for (const auto &c : steps)
        EXPECT_EQ(linkHStepAccepted(c.h, c.delta), c.taken) << c.h << " " << c.delta;
    // On 0.6's nine the page's rule is the viewer's.
    const float *keys = nullptr;
    // The rules can agree here because a step from either end, to about 0 or 2, leaves both
    // ranges, and the steps in between stay within both.
    for (int k = 0, n = reachableHValues(&keys); k < n; k++)
        for (float delta : {0.2f, -0.2f})
            EXPECT_EQ(linkHStepAccepted(keys[k], delta), hStepAccepted(keys[k], delta)) << keys[k];

    int walked = 0;
    for (int hundredths = 20; hundredths <= 180; hundredths++) {
        ViewerState s = INITIAL_VIEWER;
        ASSERT_TRUE(nearestH(hundredths / 100.0, &s.hValue));
        for (float delta : {0.2f, -0.2f})
            for (ViewerState t = s; linkHStepAccepted(t.hValue, delta) && stepHValue(&t, delta); walked++) {
                // The loop condition has already moved t by one step, so the link carries the new
                // H, not the starting one. The initializer is positional and depends on the order
                // of LinkRequest's fields.
                LinkRequest r = {1, 1, 7, 4, t.hValue, 0, 1, "", 0, 30, 60, 0, -11.0f, 0, 0, 0};
                char link[256], error[256];
                ASSERT_GT(formatLink(link, sizeof link, r), 0);
                LinkRequest back = {};
                ASSERT_EQ(parseLink(link, &back, error, sizeof error), 0) << link << ": " << error;
                EXPECT_EQ(back.h, t.hValue) << link;
            }
    }
    // Guards against loops that never run and so pass without checking anything. From 0.7, for
    // example, there are five steps up to 1.7 and two down to 0.3, seven in all, so an average of
    // four per starting value is a loose lower bound.
    EXPECT_GT(walked, 161 * 4);  // the walks went somewhere
}

TEST(ExportLinks, BadLinksAreRefusedWithAReason)
{
    // Most entries spoil one thing in a link that is otherwise good. 4294967296 and 2147483648 are
    // one past the unsigned and signed 32-bit limits, a view angle of 1 is no multiple of 3, and a
    // zoom of -11.25 is off the half steps. Repeated fields, a missing field, and keys mixed with
    // the short form are refused too. Numbers have one spelling, so 01, 0.70, .6, 6e-1, +3 and -0
    // all fail.
    const char *bad[] = {
        "no-query-at-all",
        "?rng=1&level=1&h=0.6&mountain=1&colours=0",
        "?seed=-1",
        "?seed=4294967296",
        "?seed=12x",
        "?seed=",
        "?seed=1&keys=12x",
        "?seed=1&keys=Q",
        "?seed=1&seed=2",
        "?seed=1&rng=2&level=7&h=0.6&mountain=1&colours=0",
        "?seed=1&rng=2&level=0&h=0.6&mountain=1&colours=0",
        "?seed=1&rng=2&level=3&h=2&mountain=1&colours=0",
        "?seed=1&rng=2&level=3&h=0.01&mountain=1&colours=0",
        "?seed=1&rng=2&level=3&h=abc&mountain=1&colours=0",
        "?seed=1&rng=2&level=3&h=0.6&mountain=2&colours=0",
        "?seed=1&rng=2&level=3&h=0.6&mountain=1",
        "?seed=1&rng=2&level=3&h=0.6&mountain=1&colours=0&view=1,0,0,-11",
        "?seed=1&rng=2&level=3&h=0.6&mountain=1&colours=0&view=0,0,0,-17",
        "?seed=1&rng=2&level=3&h=0.6&mountain=1&colours=0&view=0,0,0,-11.25",
        "?seed=1&rng=2&level=3&h=0.6&mountain=1&colours=0&pointer=1",
        "?seed=1&level=3",
        "?seed=1&view=0,0,360,-11",
        "?seed=1&keys=%zz",
        // Canonical numbers only, and an H the arrow keys reach.
        "?seed=01",
        "?seed=1%00",
        "?seed=1&rng=2&level=03&h=0.6&mountain=1&colours=0",
        "?seed=1&rng=2&level=3&h=0.70&mountain=1&colours=0",
        "?seed=1&rng=2&level=3&h=1.0&mountain=1&colours=0",
        "?seed=1&rng=2&level=3&h=0.19&mountain=1&colours=0",
        "?seed=1&rng=2&level=3&h=1.81&mountain=1&colours=0",
        "?seed=1&rng=2&level=3&h=0.725&mountain=1&colours=0",
        "?seed=1&rng=2&level=3&h=0.2000001&mountain=1&colours=0",
        "?seed=1&rng=2&level=3&h=0.60000002&mountain=1&colours=0",
        "?seed=1&rng=2&level=3&h=.6&mountain=1&colours=0",
        "?seed=1&rng=2&level=3&h=6e-1&mountain=1&colours=0",
        "?seed=1&rng=2&level=3&h=0.6&mountain=01&colours=0",
        "?seed=1&rng=2&level=3&h=0.6&mountain=1&colours=0&keys=6",
        "?seed=1&rng=2&level=3&h=0.6&mountain=1&colours=0&view=+3,0,0,-11",
        "?seed=1&rng=2&level=3&h=0.6&mountain=1&colours=0&pointer=2147483648,0",
        "?seed=1&keys=6+c",
        "?seed=1&rng=2&level=3&h=0.600&mountain=1&colours=0",
        "?seed=1&view=0,0,0,-06",
        "?seed=1&view=0,0,0,-16.0",
        "?seed=1&view=0,0,0,-6.",
        "?seed=1&view=-0,0,0,-11",
        "?seed=1&view=0,0,0,-0",
        "?seed=1&rng=2&level=3&h=0.6&mountain=1&colours=0&pointer=-0,0",
        "?seed=1&rng=2&level=3&h=0.6&mountain=1&colours=0&pointer=0,-0",
        "?seed=1e3",
        "?seed=0x10",
        "?seed",
    };
    for (const char *link : bad) {
        ExportTerrain t = {};
        char error[256] = "";
        // Even an address without a query gives -1 here: terrainFromLink must deliver a terrain or
        // a reason, so it has no separate result for "not a link".
        EXPECT_EQ(terrainFromLink(link, &t, error, sizeof error), -1) << link;
        // The buffer is cleared for each link, so a message left from the previous one cannot
        // satisfy this.
        EXPECT_GT(std::strlen(error), 10u) << link;
    }
}

TEST(ExportText, HReadsBackAsTheSameFloat)
{
    // Every H the keys reach from 0.6, and a few held nowhere else.
    std::vector<float> values = {1.4000001f, 0.0100001f, 1.98999f, 0.123456789f};
    for (float delta : {0.2f, -0.2f})
        for (float h = 0.6f; static_cast<double>(h) + delta > 0.01 && h + delta < 1.99;) {
            // Adding in double and rounding to float at each step lets small errors build up. From
            // 0.6, the first step down gives 0.40000004 and the second 0.20000003, and those are
            // the values the text has to preserve.
            h = static_cast<float>(static_cast<double>(h) + delta);
            values.push_back(h);
        }
    for (float v : values) {
        char text[32];
        formatH(text, sizeof text, v);
        EXPECT_EQ(std::strtof(text, nullptr), v) << text;
        // The shortest: one significant digit fewer no longer reads back.
        int digits = 0;
        bool leading = true;
        // Zeros before the first nonzero digit are not significant: 0.0100001 counts six digits
        // and 1.4000001 counts eight.
        for (const char *c = text; *c; c++)
            if (*c >= '0' && *c <= '9' && !(leading && *c == '0')) {
                digits++;
                leading = false;
            }
        // A single digit cannot be shortened, and %g treats a precision of 0 as 1, so the check
        // would compare the number with itself.
        if (digits > 1) {
            char shorter[320];
            // For 1.4000001, seven digits print as 1.4, which reads back as a different float, so
            // the eighth digit is needed.
            std::snprintf(shorter, sizeof shorter, "%.*g", digits - 1, static_cast<double>(v));
            EXPECT_NE(std::strtof(shorter, nullptr), v) << text;
        }
    }
}

// A line counts only once its newline is seen, so text after the last newline is dropped.
static std::vector<std::string> lines(const char *text, int length)
{
    std::vector<std::string> out;
    std::string line;
    for (int k = 0; k < length; k++) {
        if (text[k] == '\n') {
            out.push_back(line);
            line.clear();
        } else {
            line += text[k];
        }
    }
    return out;
}

// Room for the level-6 OBJ (about 730 kB) and STL.
static char objText[1 << 21];

// The OBJ against the drawing: every lattice height, the viewer's own
// facetNormal turned to +Y up, cellColor's band where it changes.
TEST(ExportObj, VerticesNormalsAndBandsAreTheViewers)
{
    for (auto [keys, seed] : std::vector<std::pair<std::string, std::uint32_t>>{
             {"c", 3}, {"6c", 42}, {"4mc", 17}, {"5uuuuc", 8}, {"3", 1}, {"6dd", 5}}) {
        ExportTerrain t = {};
        char error[256];
        ASSERT_EQ(terrainFromKeys(seed, keys.c_str(), &t, error, sizeof error), 0);
        ExportSink sink = fixedSink(objText, sizeof objText);
        ASSERT_TRUE(writeObjTo(t, viewerGrid(), latticeStep(t.level), "x.mtl", &sink));
        int length = sink.at;
        // Vertices outnumber cells by one along each side: 4 cells a side give 5 by 5 vertices
        // and, at two triangles a cell, 32 faces with a normal each.
        int s = latticeStep(t.level), side = GRID_MAX / s + 1;
        std::vector<std::string> all = lines(objText, length);
        std::vector<Point3> v, vn;
        std::vector<std::string> faces, bands;
        std::string band;
        for (const std::string &l : all) {
            float a, b, c;
            // A usemtl line applies to the faces after it until the next one, so each face is
            // stored with the band then in force. The test on l[1] keeps "vn" lines out of the
            // vertices.
            if (std::sscanf(l.c_str(), "v %f %f %f", &a, &b, &c) == 3 && l[1] == ' ')
                v.push_back({a, b, c});
            else if (std::sscanf(l.c_str(), "vn %f %f %f", &a, &b, &c) == 3)
                vn.push_back({a, b, c});
            else if (l.rfind("usemtl ", 0) == 0)
                bands.push_back(band = l.substr(7));
            else if (l[0] == 'f')
                faces.push_back(l + " " + band);
        }
        SCOPED_TRACE(keys);
        ASSERT_EQ(static_cast<int>(v.size()), side * side);
        ASSERT_EQ(vn.size(), static_cast<std::size_t>(2 * (side - 1) * (side - 1)));
        ASSERT_EQ(faces.size(), vn.size());
        EXPECT_EQ(all[2] == "mtllib x.mtl", t.coloured == 1);
        for (int i = 0, k = 0; i <= GRID_MAX; i += s)
            for (int j = 0; j <= GRID_MAX; j += s, k++) {
                Point3 p = heightGrid[i][j];
                // A quarter turn makes the height the second coordinate: (0.5, 0.25, 0.1) becomes
                // (0.5, 0.1, -0.25). Negating y keeps it a rotation; a plain swap would mirror the
                // terrain and reverse the winding. The comparison is exact, so the printed text
                // must carry enough digits for each float.
                ASSERT_TRUE(v[k].x == p.x && v[k].y == p.z && v[k].z == -p.y) << i << "," << j;
            }
        int f = 0;
        std::string previous;
        int changes = 0;
        for (int i = 0; i < GRID_MAX; i += s)
            for (int j = 0; j < GRID_MAX; j += s) {
                Point3 a = heightGrid[i][j], b = heightGrid[i + s][j], c = heightGrid[i + s][j + s],
                       d = heightGrid[i][j + s];
                // Both triangles share the diagonal from a to c and run the same way round, which
                // the corner lists below must follow.
                Point3 n[2] = {facetNormal(a, b, c), facetNormal(c, d, a)};
                // The highest corner decides the colour of the whole cell, so its two triangles
                // always share a band.
                Rgb colour = cellColor(maxOf4(a.z, d.z, b.z, c.z), 1);
                std::string name = colour.r == 1.0f ? "white" : colour.r > 0.5f ? "brown" : "green";
                int r = i / s, q = j / s;
                // OBJ indices start at 1 and run row by row. With 5 vertices a side, row 1 and
                // column 2 give A = 8, B = 13, C = 14 and D = 9.
                int A = r * side + q + 1, B = A + side, C = B + 1, D = A + 1;
                int corners[2][3] = {{A, B, C}, {C, D, A}};
                for (int k = 0; k < 2; k++, f++) {
                    Point3 m = vn[f];
                    ASSERT_TRUE(m.x == n[k].x && m.y == n[k].z && m.z == -n[k].y) << f;
                    char expected[96];
                    // Normals are not shared between facets: all three corners of face f use
                    // normal f + 1. The double slash leaves out the texture index.
                    std::snprintf(expected, sizeof expected, "f %d//%d %d//%d %d//%d", corners[k][0], f + 1,
                                  corners[k][1], f + 1, corners[k][2], f + 1);
                    std::string face = faces[f];
                    ASSERT_EQ(face.substr(0, std::strlen(expected)), expected);
                    if (t.coloured) {
                        // The extra 1 skips the space put between the face and its band when the
                        // line was stored.
                        ASSERT_EQ(face.substr(std::strlen(expected) + 1), name) << f;
                    }
                }
                // previous carries over from one row to the next, so a new row alone calls for no
                // new usemtl. The first cell counts as a change because previous starts empty.
                if (name != previous)
                    changes++;
                previous = name;
            }
        EXPECT_EQ(static_cast<int>(bands.size()), t.coloured ? changes : 0);
    }
}

// Large enough for the finest viewer lattice: 8960 facets at level 6 take 84 + 50 * 8960 = 448084
// bytes.
static unsigned char stl[1 << 20];

// The viewer's lattice as an STL into stl; its length, or -1.
static int viewerStl(const ExportTerrain &t, double widthMm, double baseMm, int capacity = sizeof stl)
{
    ExportSink sink = fixedSink(stl, capacity);
    bool ok = writeStlTo(t, viewerGrid(), latticeStep(t.level), widthMm, baseMm, &sink);
    // Both the writer's result and the sink's flag must be good before the length means anything.
    return ok && !sink.failed ? sink.at : -1;
}

// The file's floats are widened to double so that the cross products and volume sums below add
// little rounding of their own.
struct Facet {
    double n[3];
    double p[3][3];
};

// Binary STL has an 80-byte header, a 4-byte count and 50 bytes a facet: twelve floats and a
// 2-byte attribute. The records are not aligned for floats, hence memcpy. It copies in host byte
// order, so the test needs a little-endian machine, as the format is.
static std::vector<Facet> readStl(const unsigned char *b, int length)
{
    std::uint32_t count = 0;
    std::memcpy(&count, b + 80, 4);
    EXPECT_EQ(length, static_cast<int>(84 + 50 * count));
    std::vector<Facet> out;
    for (std::uint32_t k = 0; k < count; k++) {
        const unsigned char *r = b + 84 + 50 * k;
        float f[12];
        std::memcpy(f, r, sizeof f);
        Facet x;
        for (int a = 0; a < 3; a++) {
            x.n[a] = f[a];
            for (int c = 0; c < 3; c++)
                x.p[a][c] = f[3 + 3 * a + c];
        }
        out.push_back(x);
    }
    return out;
}

// Every edge in both directions exactly once; normals along the winding;
// the divergence-theorem volume positive and equal to the columns under the surface.
TEST(ExportStl, ClosedOutwardSolidOfTheRightSize)
{
    for (auto [keys, width, base] : std::vector<std::tuple<std::string, double, double>>{
             {"", 100, 5}, {"6", 100, 5}, {"3m", 150, 2}, {"6muuuu", 60, 20}, {"2dd", 10000, 1000}, {"5", 0.5, 0.1}}) {
        SCOPED_TRACE(keys);
        ExportTerrain t = {};
        char error[256];
        ASSERT_EQ(terrainFromKeys(11, keys.c_str(), &t, error, sizeof error), 0);
        int length = viewerStl(t, width, base);
        ASSERT_GT(length, 0);
        // Many readers take a file that begins with "solid" for the text form of STL.
        EXPECT_NE(std::memcmp(stl, "solid", 5), 0);
        std::vector<Facet> facets = readStl(stl, length);
        int cells = 1 << t.level;
        // The surface takes two triangles a cell, and the walls and base together take 12 for each
        // cell along a side. Level 6 gives 8192 + 768 = 8960.
        ASSERT_EQ(facets.size(), static_cast<std::size_t>(2 * cells * cells + 12 * cells));

        // Keys are directed edges by coordinate, so facets that meet must store exactly equal
        // corners; a rounding difference between surface and wall would show up as an open edge.
        std::map<std::tuple<float, float, float, float, float, float>, int> edges;
        double volume = 0, lowest = 1e30, highest = -1e30, minX = 1e30, maxX = -1e30;
        for (const Facet &f : facets) {
            for (int a = 0; a < 3; a++) {
                const double *p = f.p[a], *q = f.p[(a + 1) % 3];
                edges[{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]),
                       static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2])}]++;
                lowest = std::fmin(lowest, p[2]);
                highest = std::fmax(highest, p[2]);
                minX = std::fmin(minX, p[0]);
                maxX = std::fmax(maxX, p[0]);
            }
            double u[3], v[3], c[3];
            for (int k = 0; k < 3; k++) {
                u[k] = f.p[1][k] - f.p[0][k];
                v[k] = f.p[2][k] - f.p[0][k];
            }
            c[0] = u[1] * v[2] - u[2] * v[1];
            c[1] = u[2] * v[0] - u[0] * v[2];
            c[2] = u[0] * v[1] - u[1] * v[0];
            // The length of the cross product is twice the triangle's area, so requiring more than
            // zero rules out collapsed facets, whose normal would be undefined.
            double area2 = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
            ASSERT_GT(area2, 0.0);
            double dot = (c[0] * f.n[0] + c[1] * f.n[1] + c[2] * f.n[2]) / area2;
            ASSERT_GT(dot, 0.999);  // the stored normal is the winding's
            const double *a = f.p[0], *b = f.p[1], *d = f.p[2];
            // The signed volume of the tetrahedron from the origin to this facet. Over a closed
            // surface wound outward these add up to the enclosed volume; wound inward the total
            // would be negative.
            volume += (a[0] * (b[1] * d[2] - b[2] * d[1]) - a[1] * (b[0] * d[2] - b[2] * d[0]) +
                       a[2] * (b[0] * d[1] - b[1] * d[0])) /
                6.0;
        }
        for (const auto &[e, n] : edges) {
            auto reverse = std::make_tuple(std::get<3>(e), std::get<4>(e), std::get<5>(e), std::get<0>(e),
                                           std::get<1>(e), std::get<2>(e));
            // One use in each direction means that exactly two facets meet at the edge and that
            // they agree on which side is out.
            ASSERT_EQ(n, 1);
            ASSERT_EQ(edges.count(reverse), 1u);
        }
        // Columns: each surface triangle's plan area times its mean height above the base plane.
        float lo = 0, hi = 0;
        latticeRangeOn(viewerGrid(), latticeStep(t.level), &lo, &hi);
        double columns = 0;
        // Relies on the writer putting the surface triangles before the walls and base.
        for (std::size_t k = 0; k < static_cast<std::size_t>(2 * cells * cells); k++) {
            const Facet &f = facets[k];
            double plan = ((f.p[1][0] - f.p[0][0]) * (f.p[2][1] - f.p[0][1]) -
                           (f.p[2][0] - f.p[0][0]) * (f.p[1][1] - f.p[0][1])) /
                2.0;
            ASSERT_GT(plan, 0.0);
            // A column with a slanted top holds its plan area times the mean of its three heights:
            // area 2 under heights 5, 6 and 7 holds 12. The base plane is z = 0.
            columns += plan * (f.p[0][2] + f.p[1][2] + f.p[2][2]) / 3.0;
        }
        EXPECT_NEAR(volume, columns, 1e-6 * columns);
        EXPECT_GT(volume, 0.0);
        EXPECT_EQ(lowest, 0.0);
        // The lattice spans 2 units, from -1 to 1, so the scale is width / 2, and its lowest point
        // sits baseMm above the bottom. A height range of 0.3 at width 100 and base 5 peaks at 0.3
        // * 50 + 5 = 20.
        EXPECT_NEAR(highest, (static_cast<double>(hi) - lo) * width / 2 + base, 1e-5 * highest);
        EXPECT_EQ(minX, 0.0);
        EXPECT_NEAR(maxX, width, 1e-6 * width);
    }
}

TEST(ExportStl, TooSmallABufferOrBadSizesWriteNothing)
{
    ExportTerrain t = {};
    char error[256];
    ASSERT_EQ(terrainFromKeys(1, "6", &t, error, sizeof error), 0);
    // Room for one facet fewer than the 8960 that level 6 needs, so the very last record is the
    // one that does not fit.
    EXPECT_EQ(viewerStl(t, 100, 5, 84 + 50 * 8959), -1);
    EXPECT_EQ(viewerStl(t, 0, 5), -1);
    EXPECT_EQ(viewerStl(t, 100, -1), -1);
    ExportSink small = fixedSink(objText, 1000);
    EXPECT_FALSE(writeObjTo(t, viewerGrid(), latticeStep(t.level), "m", &small));
}
