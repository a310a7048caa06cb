// Mouse drag state machine, motion steps and limits, and the keyboard
// commands with their quiet cases (same level, refused H steps, other keys).
#include <gtest/gtest.h>

#include <cstring>

#include "app/viewer.h"
#include "input/input.h"
#include "terrain/terrain.h"
#include "tests/reference_terrain.h"

enum { L = 0, M = 1, R = 2, WHEEL_UP = 3, WHEEL_DOWN = 4, DN = 0, UP = 1 };

TEST(Mouse, ButtonEventsDriveTheDragAsOneTable)
{
    // Each row: the event, then the expected leftDown, rightDown, dragMode.
    struct Row {
        int button, state, left, right, mode;
    };
    const Row rows[] = {
        {L, DN, 1, 0, 0},                               // left first: rotate
        {R, DN, 1, 1, 0},                               // right joins: left keeps the drag
        {L, UP, 0, 1, 2},                               // left released: hand-over to right
        {L, DN, 1, 1, 2},                               // left pressed again: right keeps it
        {R, UP, 1, 0, 0},                               // right released: back to left
        {M, DN, 1, 0, 0},                               // middle press: nothing
        {M, UP, 1, 0, -1},                              // middle release ends the drag
        {WHEEL_UP, DN, 1, 0, -1},                       // wheel reported as buttons 3 and 4
        {WHEEL_UP, UP, 1, 0, -1},   {R, DN, 1, 1, -1},  // right with left still held: no drag resumes
        {R, UP, 1, 0, 0},                               // release one while the other is held: resumes
        {WHEEL_DOWN, UP, 1, 0, -1},                     // wheel ends a drag
        {L, UP, 0, 0, -1},          {R, DN, 0, 1, 2},   // right alone: zoom and twist
        {R, DN, 0, 1, 2},                               // repeated press changes nothing
        {R, UP, 0, 0, -1},          {L, UP, 0, 0, -1},  // stray release
    };
    // Through the GLUT handler, each event at its own pointer position.
    viewer = INITIAL_VIEWER;
    int n = 0;
    for (const Row &row : rows) {
        onMouse(row.button, row.state, 100 + 7 * n, 200 + 3 * n);
        EXPECT_EQ(viewer.leftDown, row.left) << "row " << n;
        EXPECT_EQ(viewer.rightDown, row.right) << "row " << n;
        EXPECT_EQ(viewer.dragMode, row.mode) << "row " << n;
        n++;
    }
    EXPECT_EQ(viewer.lastX, 0);  // buttons never record the pointer
    EXPECT_EQ(viewer.lastY, 0);
}

TEST(Mouse, MotionStepsPerModeAndDirection)
{
    // From (100, 100): the move, the mode, the expected camera fields.
    struct Row {
        int mode, x, y, azimuth, elevation, twist;
        float zoom;
    };
    const Row rows[] = {
        {0, 150, 100, 27, 60, 0, -11.0f},                                      // right: azimuth down
        {0, 99, 100, 33, 60, 0, -11.0f},                                       // left
        {0, 100, 400, 30, 63, 0, -11.0f},                                      // down, far: one step only
        {0, 100, 99, 30, 57, 0, -11.0f},                                       // up
        {0, 101, 101, 27, 63, 0, -11.0f},                                      // diagonal changes both
        {0, 100, 100, 30, 60, 0, -11.0f},                                      // no move, no change
        {2, 101, 100, 30, 60, 3, -11.0f},                                      // right: twist up
        {2, 90, 100, 30, 60, -3, -11.0f}, {2, 100, 101, 30, 60, 0, -11.5f},    // down: farther
        {2, 100, 50, 30, 60, 0, -10.5f},                                       // up: nearer
        {2, 50, 150, 30, 60, -3, -11.5f}, {-1, 500, -500, 30, 60, 0, -11.0f},  // no drag
    };
    for (const Row &row : rows) {
        ViewerState s = INITIAL_VIEWER;
        s.dragMode = row.mode;
        s.lastX = 100;
        s.lastY = 100;
        s = afterMotion(s, row.x, row.y);
        EXPECT_EQ(s.azimuth, row.azimuth) << row.mode << " " << row.x << "," << row.y;
        EXPECT_EQ(s.elevation, row.elevation) << row.mode << " " << row.x << "," << row.y;
        EXPECT_EQ(s.twist, row.twist) << row.mode << " " << row.x << "," << row.y;
        EXPECT_EQ(s.zoom, row.zoom) << row.mode << " " << row.x << "," << row.y;
        EXPECT_EQ(s.lastX, row.x);
        EXPECT_EQ(s.lastY, row.y);
    }
}

TEST(Mouse, AnglesWrapByTruncatingRemainder)
{
    EXPECT_EQ(wrapAngle(0 - 3), -3);
    EXPECT_EQ(wrapAngle(357 + 3), 0);
    EXPECT_EQ(wrapAngle(-357 - 3), 0);
    EXPECT_EQ(wrapAngle(354 + 3), 357);
    EXPECT_EQ(wrapAngle(-354 - 3), -357);

    // Dragging right from azimuth 0: -3, -6, ... and after 120 steps 0 again.
    ViewerState s = INITIAL_VIEWER;
    s.azimuth = 0;
    s.dragMode = 0;
    for (int k = 1; k <= 120; k++) {
        s = afterMotion(s, s.lastX + 1, s.lastY);
        ASSERT_EQ(s.azimuth, k == 120 ? 0 : -3 * k) << k;
    }
    // Elevation up past 357 from 351.
    s.elevation = 351;
    for (int expected : {354, 357, 0, 3}) {
        s = afterMotion(s, s.lastX, s.lastY + 1);
        EXPECT_EQ(s.elevation, expected);
    }
}

TEST(Mouse, ZoomStopsAtItsLimits)
{
    ViewerState s = INITIAL_VIEWER;
    s.dragMode = 2;
    for (int k = 0; k < 10; k++)
        s = afterMotion(s, s.lastX, s.lastY + 1);
    EXPECT_EQ(s.zoom, -16.0f);
    s = afterMotion(s, s.lastX, s.lastY + 1);
    EXPECT_EQ(s.zoom, -16.0f);
    for (int k = 0; k < 25; k++)
        s = afterMotion(s, s.lastX, s.lastY - 1);
    EXPECT_EQ(s.zoom, -6.0f);
}

// Keyboard commands act on the program's state: each test starts from the
// initial settings and a known seed.
class Keyboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        viewer = INITIAL_VIEWER;
        seedRandom(2026);
        generateTerrain();
    }
    static bool gridEquals(const Point3 (&other)[GRID_N][GRID_N])
    {
        return std::memcmp(other, heightGrid, sizeof heightGrid) == 0;
    }
};

TEST_F(Keyboard, SameLevelDoesNotRegenerate)
{
    static Point3 before[GRID_N][GRID_N];
    runKey('3');
    EXPECT_EQ(viewer.detailLevel, 3);
    std::memcpy(before, heightGrid, sizeof before);
    std::uint32_t stream = randomState();
    runKey('3');
    EXPECT_TRUE(gridEquals(before));
    EXPECT_EQ(randomState(), stream);

    runKey('4');
    runKey('3');  // back at 3: a fresh terrain, not the first one
    EXPECT_EQ(viewer.detailLevel, 3);
    EXPECT_FALSE(gridEquals(before));
}

TEST_F(Keyboard, LevelKeysSynthesizeFromTheContinuingStream)
{
    std::uint32_t seedState = randomState();
    runKey('5');
    seedRandom(seedState);
    generateTerrainWith(5, 0.6f, 1);
    static Point3 expected[GRID_N][GRID_N];
    std::memcpy(expected, heightGrid, sizeof expected);
    seedRandom(seedState);
    viewer = INITIAL_VIEWER;
    runKey('5');
    EXPECT_TRUE(gridEquals(expected));
}

TEST_F(Keyboard, EverySynthesisRecordsTheStreamStateBeforeIt)
{
    static Point3 shown[GRID_N][GRID_N];
    const unsigned char keys[] = {'4', 'c', 'm', '4', '6'};
    for (unsigned char key : keys) {
        std::uint32_t before = randomState(), recorded = origin.rng;
        runKey(key);
        // A key that synthesizes notes the state it started from; one that does not leaves the note.
        EXPECT_EQ(origin.rng, randomState() != before ? before : recorded) << key;
    }
    runSpecialKey(101);
    // The note and the settings make the terrain on show again.
    std::memcpy(shown, heightGrid, sizeof shown);
    seedRandom(origin.rng);
    generateTerrainWith(viewer.detailLevel, viewer.hValue, viewer.mountainMode);
    EXPECT_TRUE(gridEquals(shown));
}

TEST_F(Keyboard, OtherKeysDoNothing)
{
    static Point3 before[GRID_N][GRID_N];
    std::memcpy(before, heightGrid, sizeof before);
    for (int key = 0; key < 256; key++) {
        int upper = key >= 'a' && key <= 'z' ? key - 32 : key;
        if ((upper >= '1' && upper <= '6') || upper == 'C' || upper == 'M' || upper == 'Q')
            continue;
        runKey(static_cast<unsigned char>(key));
    }
    for (int key = 0; key < 300; key++)
        if (key != 101 && key != 103)
            runSpecialKey(key);
    ViewerState s = INITIAL_VIEWER;
    EXPECT_EQ(std::memcmp(&viewer, &s, sizeof s), 0);
    EXPECT_TRUE(gridEquals(before));
}

TEST_F(Keyboard, ColourAndModeInEitherCase)
{
    static Point3 before[GRID_N][GRID_N];
    std::memcpy(before, heightGrid, sizeof before);
    runKey('c');
    EXPECT_EQ(viewer.coloredMode, 1);
    EXPECT_TRUE(gridEquals(before));  // colouring does not regenerate
    runKey('C');
    EXPECT_EQ(viewer.coloredMode, 0);

    runKey('m');
    EXPECT_EQ(viewer.mountainMode, 0);
    EXPECT_FALSE(gridEquals(before));
    runKey('M');
    EXPECT_EQ(viewer.mountainMode, 1);
}

TEST_F(Keyboard, ToggleMountainIsAFreshSynthesisInTheNewMode)
{
    // Off gives a fresh landscape, on again a fresh mountain shaped once,
    // each from the stream where the last synthesis left it.
    for (char key : {'m', 'M'}) {
        float z[3][3];
        std::uint32_t after = referenceLevelOne(randomState(), 0.6f, key == 'M', z);
        runKey(key);
        EXPECT_EQ(viewer.mountainMode, key == 'M' ? 1 : 0);
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++)
                EXPECT_EQ(heightGrid[r * 32][c * 32].z, z[r][c]) << key << " " << r * 32 << "," << c * 32;
        EXPECT_EQ(randomState(), after) << key;
    }
}

TEST_F(Keyboard, QuitEndsWithStatusZeroInEitherCase)
{
    EXPECT_EXIT(runKey('q'), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(runKey('Q'), ::testing::ExitedWithCode(0), "");
}

TEST_F(Keyboard, HWalksDownAndUpToTheRefusals)
{
    const int down = 103, up = 101;
    // Expected values: 0.6f plus or minus 0.2f, summed in double, rounded to float.
    auto step = [](float h, float d) { return static_cast<float>(double(h) + d); };
    float h = 0.6f;
    for (int k = 0; k < 2; k++) {
        std::uint32_t stream = randomState();
        runSpecialKey(down);
        h = step(h, -0.2f);
        EXPECT_EQ(viewer.hValue, h);
        EXPECT_NE(randomState(), stream);
    }
    EXPECT_NEAR(viewer.hValue, 0.2, 1e-6);
    static Point3 before[GRID_N][GRID_N];
    std::memcpy(before, heightGrid, sizeof before);
    std::uint32_t stream = randomState();
    runSpecialKey(down);  // about 0: refused, no synthesis
    EXPECT_EQ(viewer.hValue, h);
    EXPECT_EQ(randomState(), stream);
    EXPECT_TRUE(gridEquals(before));

    for (int k = 0; k < 8; k++) {
        runSpecialKey(up);
        h = step(h, 0.2f);
    }
    EXPECT_EQ(viewer.hValue, h);
    EXPECT_NEAR(viewer.hValue, 1.8, 1e-6);
    stream = randomState();
    runSpecialKey(up);  // about 2.0: refused
    EXPECT_EQ(viewer.hValue, h);
    EXPECT_EQ(randomState(), stream);
}

TEST(HStep, AcceptanceBounds)
{
    struct Case {
        float h, delta;
        bool accepted;
    };
    const Case cases[] = {
        {0.6f, -0.2f, true},  {0.2f, -0.2f, false}, {0.21f, -0.2f, false},  // sum 0.0099999..., just below 0.01
        {0.22f, -0.2f, true}, {1.8f, 0.2f, false},  {1.78f, 0.2f, true},    // t = 1.98 < 1.99
        {1.79f, 0.2f, false},  // t rounds to 1.99f, not below the double 1.99
    };
    for (const Case &c : cases)
        EXPECT_EQ(hStepAccepted(c.h, c.delta), c.accepted) << c.h << " " << c.delta;
}
