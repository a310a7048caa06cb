// The real terrain-viewer on a real X server, driven by real key presses and
// drags, observed through its stdout, exit status, window and pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "tests/e2e/session.h"
#include "tests/matrix.h"
#include "tests/reference_terrain.h"

static const char *const BANNER = "GEO27 - TK4 - Fractal Mountain\n"
                                  "INPUTS:\n"
                                  "Left Mouse Button  - Click/Hold to Rotate Camera Azimuth/Elevation\n"
                                  "Right Mouse Button - Click/Hold to Zoom (Up/Down) or Twist (Left/Right)\n"
                                  "'1' to '6'         - Set Level of Detail / Subdivision\n"
                                  "Up and Down Arrows - Increase/Decrease the H Value (Roughness)\n"
                                  "'c' or 'C'         - Toggle Colored Mountain (1-unit only)\n"
                                  "'m' or 'M'         - Toggle Mountain / Landscape (1-unit only)\n"
                                  "'q' or 'Q'         - Quit Program\n";

struct Camera {
    int azimuth, elevation, twist;
    double zoom;
};

class Viewer : public ::testing::Test
{
protected:
    Session s;
    int px = 0, py = 0;  // where the test last put the pointer, window pixels

    void TearDown() override
    {
        endSession(s);
    }

    // The fixed clock gives a known terrain whose level-1 peak is white, so
    // that settle() always sees colouring change the picture.
    void start(bool fixedClock = true, std::vector<std::string> args = {"--not-a-glut-option"})
    {
        startSession(s, args, fixedClock);
    }

    void quitWith(const char *key)
    {
        xdo(s, std::string("key ") + key);
        ASSERT_TRUE(waitForExit(s)) << "viewer still running after '" << key << "'";
        EXPECT_EQ(s.status, 0);
        EXPECT_EQ(readStdout(s), BANNER);
    }

    // Gives the drag a known last position without moving the camera: a
    // middle-button drag reaches the motion handler with no drag mode.
    void primePointer(int x, int y)
    {
        std::ostringstream cmd;
        cmd << "mousemove --window %W " << x << " " << y - 1 << " mousedown 2 mousemove --window %W " << x << " " << y
            << " mouseup 2";
        xdo(s, cmd.str());
        px = x;
        py = y;
    }

    // n motion events of (dx, dy) pixels each, in one xdotool run.
    void moves(int dx, int dy, int n)
    {
        std::ostringstream cmd;
        for (int k = 0; k < n; k++) {
            px += dx;
            py += dy;
            cmd << " mousemove --window %W " << px << " " << py;
        }
        xdo(s, cmd.str());
    }

    void button(const char *action, int xButton)
    {
        xdo(s, std::string(action) + " " + std::to_string(xButton));
    }

    // The lit box of the fixed-clock level-1 mountain seen by a camera,
    // from the reference heights and a projection composed here.
    static void expectedBox(std::uint32_t seed, const Camera &c, int width, int height, Census &box)
    {
        float z[3][3];
        referenceLevelOne(seed, 0.6f, true, z);
        Mat4 m = cameraMatrix(c.azimuth, c.elevation, c.twist, c.zoom);
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        for (int r = 0; r < 3; r++) {
            for (int col = 0; col < 3; col++) {
                double wx, wy;
                project(m, -1.0 + col, 1.0 - r, z[r][col], width, height, wx, wy);
                minX = std::min(minX, wx);
                maxX = std::max(maxX, wx);
                minY = std::min(minY, wy);
                maxY = std::max(maxY, wy);
            }
        }
        box.minX = std::max(0, static_cast<int>(std::floor(minX)));
        box.maxX = std::min(width - 1, static_cast<int>(std::floor(maxX)));
        box.minY = std::max(0, static_cast<int>(std::floor(minY)));
        box.maxY = std::min(height - 1, static_cast<int>(std::floor(maxY)));
    }

    static bool boxMatches(const Census &got, const Census &want, int tolerance = 2)
    {
        return std::abs(got.minX - want.minX) <= tolerance && std::abs(got.maxX - want.maxX) <= tolerance &&
            std::abs(got.minY - want.minY) <= tolerance && std::abs(got.maxY - want.maxY) <= tolerance;
    }

    // Which second the fixed-clock viewer read: the start second, or the
    // next one on a slow start.
    std::uint32_t seedShown(const Image &img)
    {
        Census got = census(img);
        for (std::uint32_t seed : {FIXED_SEED, FIXED_SEED + 1}) {
            Census want;
            expectedBox(seed, {30, 60, 0, -11.0}, img.width, img.height, want);
            if (boxMatches(got, want))
                return seed;
        }
        ADD_FAILURE() << "the first frame matches no fixed-clock seed: box x " << got.minX << ".." << got.maxX << " y "
                      << got.minY << ".." << got.maxY;
        return 0;
    }

    void expectCamera(std::uint32_t seed, const Image &img, const Camera &c)
    {
        Census got = census(img), want;
        expectedBox(seed, c, img.width, img.height, want);
        EXPECT_TRUE(boxMatches(got, want))
            << "camera " << c.azimuth << " " << c.elevation << " " << c.twist << " " << c.zoom << ": box x " << got.minX
            << ".." << got.maxX << " y " << got.minY << ".." << got.maxY << ", expected x " << want.minX << ".."
            << want.maxX << " y " << want.minY << ".." << want.maxY;
    }
};

static int distinctColours(const Image &img)
{
    std::set<std::uint32_t> colours(img.px.begin(), img.px.end());
    return static_cast<int>(colours.size());
}

// The level-1 picture worked out in the test: for each pixel the nearest of
// the eight triangles, in the order drawn (cells row by row, A B C then C D A),
// and the colour the light gives it.
struct Facet {
    double sx[3], sy[3], depth[3];  // window x, y (down) and normalised depth of its corners
    int r, g, b;                    // lit colour, 0..255
};

static void levelOneFacets(std::uint32_t seed, const Camera &c, int width, int height, Facet facets[8])
{
    float z[3][3];
    referenceLevelOne(seed, 0.6f, true, z);
    Mat4 m = cameraMatrix(c.azimuth, c.elevation, c.twist, c.zoom);
    int n = 0;
    for (int r = 0; r < 2; r++) {
        for (int col = 0; col < 2; col++) {
            const int corner[4][2] = {{r, col}, {r + 1, col}, {r + 1, col + 1}, {r, col + 1}};  // A B C D
            const int tri[2][3] = {{0, 1, 2}, {2, 3, 0}};
            for (const auto &t : tri) {
                Facet &f = facets[n++];
                double p[3][3];
                for (int k = 0; k < 3; k++) {
                    int rr = corner[t[k]][0], cc = corner[t[k]][1];
                    p[k][0] = -1.0 + cc;
                    p[k][1] = 1.0 - rr;
                    p[k][2] = z[rr][cc];
                    double cz = m.m[2] * p[k][0] + m.m[6] * p[k][1] + m.m[10] * p[k][2] + m.m[14];
                    double cw = m.m[3] * p[k][0] + m.m[7] * p[k][1] + m.m[11] * p[k][2] + m.m[15];
                    project(m, p[k][0], p[k][1], p[k][2], width, height, f.sx[k], f.sy[k]);
                    f.depth[k] = cz / cw;
                }
                // Facet normal (P2 - P1) x (P3 - P2); light at (5, -9, 20) seen
                // from the first corner; ambient 0.2 + 0.2 and diffuse N.L on green.
                double u[3], v[3], nrm[3], l[3];
                for (int k = 0; k < 3; k++) {
                    u[k] = p[1][k] - p[0][k];
                    v[k] = p[2][k] - p[1][k];
                }
                nrm[0] = u[1] * v[2] - u[2] * v[1];
                nrm[1] = u[2] * v[0] - u[0] * v[2];
                nrm[2] = u[0] * v[1] - u[1] * v[0];
                const double light[3] = {5.0, -9.0, 20.0};
                for (int k = 0; k < 3; k++)
                    l[k] = light[k] - p[0][k];
                double ln = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
                double nn = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
                double diffuse = std::max(0.0, (nrm[0] * l[0] + nrm[1] * l[1] + nrm[2] * l[2]) / (ln * nn));
                auto channel = [&](double reflectance) {
                    return static_cast<int>(std::lround(255.0 * std::min(1.0, reflectance * (0.4 + diffuse))));
                };
                f.r = channel(0.1);
                f.g = channel(0.8);
                f.b = channel(0.1);
            }
        }
    }
}

// Where the point (x, y) lies: 1 inside the facet, with its depth there;
// -1 outside; 0 within 1.5 pixels of an edge, where rasterisation may go
// either way.
static int facetAt(const Facet &f, double x, double y, double &depth)
{
    double area = (f.sx[1] - f.sx[0]) * (f.sy[2] - f.sy[0]) - (f.sx[2] - f.sx[0]) * (f.sy[1] - f.sy[0]);
    if (std::fabs(area) < 1e-6)
        return -1;  // seen edge-on
    double w[3];
    bool inside = true;
    for (int k = 0; k < 3; k++) {
        int a = (k + 1) % 3, b = (k + 2) % 3;
        double cross = (f.sx[b] - f.sx[a]) * (y - f.sy[a]) - (f.sy[b] - f.sy[a]) * (x - f.sx[a]);
        w[k] = cross / area;
        double distance = w[k] * std::fabs(area) / std::hypot(f.sx[b] - f.sx[a], f.sy[b] - f.sy[a]);
        if (distance < -1.5)
            return -1;
        if (distance < 1.5)
            inside = false;
    }
    depth = w[0] * f.depth[0] + w[1] * f.depth[1] + w[2] * f.depth[2];
    return inside ? 1 : 0;
}

TEST_F(Viewer, StartsWithBannerTitleAndSizeAndQuitsWithStatusZero)
{
    start(false, {"--no-such-option", "extra", "words"});
    int width = 0, height = 0;
    windowSize(s, width, height);
    EXPECT_EQ(width, 600);
    EXPECT_EQ(height, 600);
    EXPECT_EQ(readStdout(s), BANNER);  // written before the window, once
    Census c = census(capture(s));
    EXPECT_GT(c.green, 20000);  // an uncoloured, lit mountain
    EXPECT_EQ(c.warm + c.white + c.outline, 0);
    EXPECT_LE(distinctColours(capture(s)), 12);  // level 1: eight flat facets and black
    quitWith("q");
}

TEST_F(Viewer, UpperCaseQuitsToo)
{
    start();
    quitWith("Q");
}

TEST_F(Viewer, CloseRequestFromTheWindowSystemEndsTheProcess)
{
    start();
    requestClose(s);
    ASSERT_TRUE(waitForExit(s));
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(readStdout(s), BANNER);
}

TEST_F(Viewer, FirstFrameIsTheMountainSeededFromTheClock)
{
    start();
    Image img = settle(s);
    EXPECT_NE(seedShown(img), 0u);
}

TEST_F(Viewer, LevelKeysChangeTheMeshOnlyWhenTheLevelChanges)
{
    start();
    Image level1 = settle(s);
    xdo(s, "key 1 7 8 9 0 x");
    EXPECT_LE(differingPixels(settle(s), level1), 0) << "same level or unused keys changed the picture";
    xdo(s, "key 4");
    waitForChange(s, level1);
    Image level4 = settle(s);
    EXPECT_GT(distinctColours(level4), 4 * distinctColours(level1));
    xdo(s, "key 4");
    EXPECT_EQ(differingPixels(settle(s), level4), 0);
    xdo(s, "key 6");
    waitForChange(s, level4);
    EXPECT_GT(distinctColours(settle(s)), distinctColours(level4));
}

TEST_F(Viewer, ColouringShowsThreeBandsWithoutRegenerating)
{
    start();
    xdo(s, "key 6");
    Image plain = settle(s);
    xdo(s, "key c");
    waitFor(
        s, [](const Image &img) { return census(img).warm > 0; }, "colouring");
    Image coloured = settle(s, true);
    Census c = census(coloured);
    EXPECT_GT(c.warm, 1000) << "brown low ground";
    EXPECT_GT(c.green, 1000) << "green slopes";
    EXPECT_GT(c.white, 300) << "white peak";
    EXPECT_EQ(c.lit, census(plain).lit);  // the same terrain, recoloured
    xdo(s, "key C");
    Image back = waitFor(
        s, [](const Image &img) { return census(img).warm == 0; }, "colouring off");
    EXPECT_EQ(differingPixels(back, plain), 0);
}

TEST_F(Viewer, LandscapeModeHasOutlinesAndMountainModeNone)
{
    start();
    Image level1 = settle(s);
    xdo(s, "key 4");
    waitForChange(s, level1);
    Image mountain = settle(s);
    EXPECT_EQ(census(mountain).outline, 0);
    xdo(s, "key m");
    Image landscape = waitFor(
        s, [](const Image &img) { return census(img).outline > 200; }, "outlines");
    // A landscape has no single peak: its top edge sits well below the mountain's.
    EXPECT_GT(census(settle(s)).minY, census(mountain).minY + 40);
    xdo(s, "key M");
    Image back = waitFor(
        s, [](const Image &img) { return census(img).outline == 0; }, "outlines gone");
    EXPECT_LT(census(back).minY, census(landscape).minY);
}

TEST_F(Viewer, ArrowKeysStepHAndRefusedStepsChangeNothing)
{
    start();
    Image before = settle(s);
    xdo(s, "key 3");
    waitForChange(s, before);
    before = settle(s);
    for (int k = 0; k < 6; k++) {  // 0.6 up to 1.8
        xdo(s, "key Up");
        before = waitForChange(s, before);
        before = settle(s);
    }
    xdo(s, "key Up Left Right Home F1");  // 2.0 refused; other special keys do nothing
    EXPECT_EQ(differingPixels(settle(s), before), 0);
    for (int k = 0; k < 8; k++) {  // 1.8 down to 0.2
        xdo(s, "key Down");
        before = waitForChange(s, before);
        before = settle(s);
    }
    xdo(s, "key Down");  // about 0: refused
    EXPECT_EQ(differingPixels(settle(s), before), 0);
}

TEST_F(Viewer, LeftDragTurnsByThreeDegreesPerEvent)
{
    start();
    Image first = settle(s);
    std::uint32_t seed = seedShown(first);
    primePointer(300, 300);
    EXPECT_EQ(differingPixels(settle(s), first), 0) << "a middle-button drag moved the camera";
    button("mousedown", 1);
    moves(1, 0, 40);  // azimuth 30 - 120
    expectCamera(seed, settle(s), {-90, 60, 0, -11.0});
    moves(0, 1, 10);  // elevation 60 + 30
    expectCamera(seed, settle(s), {-90, 90, 0, -11.0});
    moves(0, -1, 10);
    moves(1, 0, 79);
    moves(150, 0, 1);  // a long move is still one step: 120 in all
    button("mouseup", 1);
    EXPECT_LE(differingPixels(settle(s), first), 40) << "azimuth -330 should look like 30";
}

TEST_F(Viewer, RightDragTwistsAndZoomsBetweenTheLimits)
{
    start();
    std::uint32_t seed = seedShown(settle(s));
    primePointer(300, 300);
    button("mousedown", 3);
    moves(0, 1, 10);  // -11 to -16
    Image far = settle(s);
    expectCamera(seed, far, {30, 60, 0, -16.0});
    moves(0, 1, 6);  // at the limit: nothing
    EXPECT_EQ(differingPixels(settle(s), far), 0);
    moves(1, 0, 30);  // twist 90, seen whole from afar
    expectCamera(seed, settle(s), {30, 60, 90, -16.0});
    moves(0, -1, 20);  // -16 to -6
    Image near = settle(s);
    expectCamera(seed, near, {30, 60, 90, -6.0});
    moves(0, -1, 4);
    EXPECT_EQ(differingPixels(settle(s), near), 0);
    button("mouseup", 3);
    EXPECT_GT(census(near).lit, 4 * census(far).lit);
}

TEST_F(Viewer, BothButtonsHandTheDragOver)
{
    start();
    std::uint32_t seed = seedShown(settle(s));
    primePointer(300, 300);
    button("mousedown", 1);
    button("mousedown", 3);
    moves(1, 0, 10);  // left came first: azimuth 30 - 30
    button("mouseup", 1);
    moves(1, 0, 10);  // right takes over: twist 30
    button("mousedown", 1);
    moves(0, -1, 4);  // right keeps it: zoom -11 + 2
    button("mouseup", 3);
    moves(0, 1, 5);  // back to left: elevation 60 + 15
    button("mouseup", 1);
    expectCamera(seed, settle(s), {0, 75, 30, -9.0});
}

TEST_F(Viewer, MiddleButtonAndWheelEndADragAndThePointerMayLeave)
{
    start();
    std::uint32_t seed = seedShown(settle(s));
    primePointer(300, 300);
    button("mousedown", 1);
    moves(1, 0, 5);     // azimuth 15
    xdo(s, "click 2");  // middle release ends the drag
    moves(1, 0, 10);
    button("mouseup", 1);
    expectCamera(seed, settle(s), {15, 60, 0, -11.0});
    button("mousedown", 3);
    xdo(s, "click 5");  // wheel: GLUT buttons 3 and 4 end it too
    moves(0, 1, 5);
    button("mouseup", 3);
    expectCamera(seed, settle(s), {15, 60, 0, -11.0});
    // A left drag that leaves the window keeps turning until release outside.
    button("mousedown", 1);
    moves(200, 0, 1);  // x 500
    moves(200, 0, 2);  // x 700 and 900: outside the 600-pixel window
    button("mouseup", 1);
    expectCamera(seed, settle(s), {6, 60, 0, -11.0});
}

TEST_F(Viewer, ResizeStretchesThePictureAndKeepsTheCamera)
{
    start();
    Image square = settle(s);
    std::uint32_t seed = seedShown(square);
    xdo(s, "windowsize --sync %W 900 600");
    Image wide = waitFor(
        s, [](const Image &img) { return img.width == 900 && census(img).lit > 0; }, "900 x 600");
    wide = settle(s);
    ASSERT_EQ(wide.width, 900);
    expectCamera(seed, wide, {30, 60, 0, -11.0});  // the same view, 1.5 times wider
    Census a = census(square), b = census(wide);
    EXPECT_NEAR((b.maxX - b.minX) / double(a.maxX - a.minX), 1.5, 0.02);
    EXPECT_NEAR(b.maxY - b.minY, a.maxY - a.minY, 2);
    xdo(s, "windowsize --sync %W 600 600");
    waitFor(
        s, [](const Image &img) { return img.width == 600; }, "600 x 600");
    EXPECT_EQ(differingPixels(settle(s), square), 0);
}

TEST_F(Viewer, NearFlanksHideFarOnesWhenTheCameraTurnsRound)
{
    start();
    std::uint32_t seed = seedShown(settle(s));
    primePointer(300, 300);
    button("mousedown", 1);
    moves(-1, 0, 50);  // azimuth 30 + 150
    moves(0, 1, 20);   // elevation 60 + 60: from below the ground
    button("mouseup", 1);
    const Camera turned{180, 120, 0, -11.0};
    Image img = settle(s);
    expectCamera(seed, img, turned);
    // Every pixel clear of the edges shows the nearest facet; where that is
    // not the facet drawn last, only the depth buffer can make it so.
    Facet facets[8];
    levelOneFacets(seed, turned, img.width, img.height, facets);
    int checked = 0, wrong = 0, telling = 0;
    for (int y = 0; y < img.height; y++) {
        for (int x = 0; x < img.width; x++) {
            int nearest = -1, last = -1;
            double best = 2.0;
            bool clear = true;
            for (int k = 0; k < 8; k++) {
                double depth = 0;
                int where = facetAt(facets[k], x + 0.5, y + 0.5, depth);
                clear = clear && where != 0;
                if (where == 1) {
                    last = k;
                    if (depth < best) {
                        best = depth;
                        nearest = k;
                    }
                }
            }
            if (!clear || nearest < 0)
                continue;
            const Facet &f = facets[nearest], &l = facets[last];
            checked++;
            wrong +=
                std::abs(img.r(x, y) - f.r) > 3 || std::abs(img.g(x, y) - f.g) > 3 || std::abs(img.b(x, y) - f.b) > 3;
            telling += std::abs(l.r - f.r) + std::abs(l.g - f.g) + std::abs(l.b - f.b) > 12;
        }
    }
    EXPECT_GT(telling, 10000) << "the view should hide facets drawn after the ones in front";
    EXPECT_LE(wrong, checked / 200) << wrong << " of " << checked << " pixels show another facet's colour";
}

TEST_F(Viewer, AnExposeRedrawsTheSameTerrain)
{
    start();
    Image level1 = settle(s);
    xdo(s, "key 4");
    waitForChange(s, level1);
    Image before = settle(s);
    Window over = cover(s);
    auto whitePixels = [](const Image &img) {
        return static_cast<int>(std::count(img.px.begin(), img.px.end(), 0xFFFFFFu));
    };
    // The server keeps no copy of what the cover hides.
    EXPECT_EQ(census(capture(s)).green, 0) << "the covered window still shows the terrain";
    uncover(s, over);
    // Until the viewer redraws, the window shows what the cover left or its
    // background: white, or nothing lit.
    Image back = waitFor(
        s, [&](const Image &img) { return whitePixels(img) == 0 && census(img).lit > 1000; }, "the redraw");
    EXPECT_EQ(differingPixels(back, before), 0);
}

static long residentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
    return -1;
}

// Sends a random mix of at least `count` X events: keys (press and release),
// motion inside and far outside the window, presses and releases of all
// three buttons, wheel clicks and resizes. Returns the colouring it leaves.
static bool storm(Session &s, std::uint32_t seed, int count, bool coloured, int &xEvents)
{
    std::mt19937 rng(seed);
    const char *const keys[] = {"1",  "2",    "3",    "4",  "5", "6", "c", "C",     "m",      "M",
                                "Up", "Down", "Left", "F5", "x", "7", "0", "space", "Escape", "Home"};
    int commands = 0;
    xEvents = 0;
    std::ostringstream chunk;
    auto flush = [&] {
        if (commands > 0)
            xdo(s, chunk.str());
        chunk.str("");
        commands = 0;
    };
    while (xEvents < count) {
        int kind = static_cast<int>(rng() % 20);
        if (kind < 7) {
            const char *key = keys[rng() % (sizeof keys / sizeof keys[0])];
            if (key[0] == 'c' || key[0] == 'C')
                coloured = !coloured;
            chunk << " key " << key;
            xEvents += 2;
        } else if (kind < 14) {
            chunk << " mousemove --window %W -- " << static_cast<int>(rng() % 1000) - 200 << " "
                  << static_cast<int>(rng() % 1000) - 200;
            xEvents += 1;
        } else if (kind < 18) {
            chunk << (rng() % 2 ? " mousedown " : " mouseup ") << 1 + rng() % 3;
            xEvents += 1;
        } else if (kind < 19) {
            chunk << " click " << 4 + rng() % 2;
            xEvents += 2;
        } else {
            chunk << " windowsize %W " << 1 + rng() % 1000 << " " << 1 + rng() % 900;
            xEvents += 1;
        }
        if (++commands == 100)
            flush();
    }
    flush();
    xdo(s, "mouseup 1 mouseup 2 mouseup 3 windowsize --sync %W 600 600 key 6");
    return coloured;
}

TEST_F(Viewer, SurvivesAStormOfThousandsOfEventsWithoutGrowing)
{
    start();
    xdo(s, "key 6");
    Image level6 = settle(s);
    // A first, shorter storm takes every path once (landscape lines, colours,
    // window sizes), so the driver's one-time buffers and compiled shaders
    // are in place before the measured one.
    int warmEvents = 0, xEvents = 0;
    bool coloured = storm(s, 1, 600, false, warmEvents);
    settle(s, coloured);
    const long before = residentKb(s.viewer);
    ASSERT_GT(before, 0);
    coloured = storm(s, 424242, 2500, coloured, xEvents);
    Image after = settle(s, coloured);
    EXPECT_EQ(after.width, 600);
    EXPECT_GT(census(after).lit, census(level6).lit / 4);  // still drawing a terrain
    const long grown = residentKb(s.viewer) - before;
    std::printf("storm: %d X events after %d warm-up; resident %ld kB before, %+ld kB after\n", xEvents, warmEvents,
                before, grown);
    EXPECT_LE(grown, 8 * 1024);
    quitWith("q");
}
