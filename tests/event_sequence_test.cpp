// Tens of thousands of random events through the real GLUT handlers on a
// real GL context, with the state's promises checked after every one.
#include <gtest/gtest.h>

#include <random>

#include <GL/glut.h>

#include "app/shell.h"
#include "input/input.h"
#include "tests/event_stream.h"
#include "tests/gl_context.h"

// Each round draws five random bytes, lets decodeEvent turn them into one event, passes it to the
// matching handler, and then asks OpenGL for errors and brokenInvariant for a broken promise. The
// loop never resets the viewer, so each event meets the state left by those before it. The fixed
// generator seed repeats the same draws, so the event number in a failure message leads back to
// the same sequence.
TEST(EventSequence, RandomEventsKeepEveryPromise)
{
    std::mt19937 rng(20261221);
    std::uniform_int_distribution<std::uint32_t> any;
    const int events = 40000;
    int kinds[EVENT_KINDS] = {};
    ASSERT_EQ(brokenInvariant(viewer), "");
    for (int n = 0; n < events; n++) {
        std::uint8_t raw[5];
        std::uint32_t word = any(rng);
        raw[0] = static_cast<std::uint8_t>(any(rng));
        // Low byte first, the order in which decodeEvent puts the argument together again.
        for (int k = 0; k < 4; k++)
            raw[1 + k] = static_cast<std::uint8_t>(word >> (8 * k));
        // Displays are the slow event on a software rasteriser: keep one in 50.
        if (raw[0] % EVENT_KINDS == DISPLAY_EVENT && n % 50 != 0)
            raw[0] = MOTION_EVENT;
        std::size_t pos = 0;
        Event e;
        ASSERT_TRUE(decodeEvent(raw, sizeof raw, pos, e));
        kinds[e.kind]++;
        switch (e.kind) {
        case KEY_EVENT:
            onKeyboard(static_cast<unsigned char>(e.a), 0, 0);
            break;
        case SPECIAL_EVENT:
            onSpecialKey(e.a, 0, 0);
            break;
        case BUTTON_EVENT:
            onMouse(e.a, e.b, 0, 0);
            break;
        case MOTION_EVENT:
            onMotion(e.a, e.b);
            break;
        case RESHAPE_EVENT:
            onReshape(e.a, e.b);
            break;
        default:
            onDisplay();
            break;
        }
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "event " << n << " kind " << e.kind;
        std::string broken = brokenInvariant(viewer);
        ASSERT_EQ(broken, "") << "after event " << n << " (kind " << e.kind << ", " << e.a << ", " << e.b << ")";
    }
    // Just 800 of the 40000 rounds may keep a display, so about 800 / 6 = 133 are expected; 50
    // leaves room for chance.
    for (int k = 0; k < EVENT_KINDS; k++)
        EXPECT_GT(kinds[k], 50) << "kind " << k << " hardly tried";
    onReshape(600, 600);
    onDisplay();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new GlContext);
    // The GlContext environment is set up in here, before the first test, and googletest deletes
    // it.
    return RUN_ALL_TESTS();
}
