// Latency of the real viewer under Xvfb: key press to the changed frame on
// screen, and drag step to the changed frame, at level 6 in both modes.
// Events go in through XTest (what xdotool uses) with the clock read just
// before; the frame is seen by polling the window's pixels.
#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "tests/e2e/session.h"

using Clock = std::chrono::steady_clock;

static double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds from sending `send` to the first changed picture.
template <class Send> static double toFrame(Session &s, Send send)
{
    Image before = capture(s);
    auto t0 = Clock::now();
    send();
    XFlush(s.dpy);
    waitFor(
        s, [&](const Image &img) { return differingPixels(img, before) > 20; }, "a new frame");
    return ms(Clock::now() - t0);
}

static void measure(Session &s, const char *mode)
{
    KeyCode c = XKeysymToKeycode(s.dpy, XK_c);
    std::vector<double> keys, steps, polls;
    for (int k = 0; k < 31; k++)
        keys.push_back(toFrame(s, [&] {
            XTestFakeKeyEvent(s.dpy, c, True, 0);
            XTestFakeKeyEvent(s.dpy, c, False, 0);
        }));
    for (int k = 0; k < 31; k++) {
        auto t0 = Clock::now();
        capture(s);
        polls.push_back(ms(Clock::now() - t0));
    }
    // The window sits at (20, 20); a left drag in small steps.
    XTestFakeMotionEvent(s.dpy, -1, 320, 320, 0);
    XTestFakeButtonEvent(s.dpy, 1, True, 0);
    for (int k = 1; k <= 61; k++)
        steps.push_back(toFrame(s, [&] { XTestFakeMotionEvent(s.dpy, -1, 320 + k, 320, 0); }));
    XTestFakeButtonEvent(s.dpy, 1, False, 0);
    XFlush(s.dpy);
    std::printf("level 6 %-9s key to frame: median %.1f ms (min %.1f, max %.1f); drag step to frame: median %.1f ms, "
                "%.0f frames/s; one pixel poll %.1f ms\n",
                mode, median(keys), *std::min_element(keys.begin(), keys.end()),
                *std::max_element(keys.begin(), keys.end()), median(steps), 1000.0 / median(steps), median(polls));
}

TEST(Latency, KeyAndDragToFrameAtLevelSix)
{
    Session s;
    startSession(s, {}, true);
    xdo(s, "key 6");
    settle(s);
    measure(s, "mountain");
    xdo(s, "key m");
    waitFor(
        s, [](const Image &img) { return census(img).outline > 200; }, "landscape");
    settle(s);
    measure(s, "landscape");
    endSession(s);
}
