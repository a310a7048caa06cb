// End-to-end harness: a private Xvfb, the real terrain-viewer on it, real
// input through xdotool, and the window's pixels read back with XGetImage.
#ifndef TESTS_E2E_SESSION_H
#define TESTS_E2E_SESSION_H

#include <gtest/gtest.h>  // before Xlib, whose macros clash with it

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint32_t> px;  // 0x00RRGGBB, row-major from the top left

    int r(int x, int y) const
    {
        return (px[y * width + x] >> 16) & 255;
    }
    int g(int x, int y) const
    {
        return (px[y * width + x] >> 8) & 255;
    }
    int b(int x, int y) const
    {
        return px[y * width + x] & 255;
    }
};

// Pixel classes of the viewer's lit colours, with margins no shading reaches.
struct Census {
    int lit = 0;                                               // not black
    int green = 0;                                             // green facets
    int warm = 0;                                              // brown facets: red above blue
    int white = 0;                                             // white facets: grey and bright
    int outline = 0;                                           // outline grey: grey and dark
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;  // box of lit pixels
};

Census census(const Image &img);

// Pixels whose colour differs by more than `tolerance` in any channel.
int differingPixels(const Image &a, const Image &b, int tolerance = 8);

struct Session {
    pid_t xvfb = -1;
    pid_t viewer = -1;
    std::string display;  // ":N"
    std::string dir;      // holds the viewer's stdout and stderr
    Display *dpy = nullptr;
    Window window = 0;
    bool exited = false;
    int status = -1;  // exit status once exited
};

// Starts Xvfb and the viewer with extra command-line arguments; with a fixed
// clock the viewer reads 2026-01-01 00:00:00 UTC at start. Fails the test
// (fatally) when a tool is missing or the window does not appear in 20 s.
void startSession(Session &s, const std::vector<std::string> &args, bool fixedClock);
// Kills whatever still runs and removes the files.
void endSession(Session &s);

// The seed a fixed-clock viewer reads: 2026-01-01 00:00:00 UTC.
constexpr std::uint32_t FIXED_SEED = 1767225600u;

// Runs xdotool with the session's DISPLAY; "%W" in args stands for the window.
void xdo(Session &s, const std::string &args);

// Sleeps about ms milliseconds; only between polls.
void pause(int ms);

// The window's current pixels.
Image capture(Session &s);
// Polls until the picture differs from `before` by more than `minPixels`.
Image waitForChange(Session &s, const Image &before, int minPixels = 50);
// Polls until `done` holds for the picture; fails the test after 20 s.
template <class Pred> Image waitFor(Session &s, Pred done, const char *what)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    Image img = capture(s);
    while (!done(img)) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "timed out after 20 s waiting for " << what;
            return img;
        }
        pause(10);
        img = capture(s);
    }
    return img;
}

// After everything sent so far has been handled, the picture of the current
// state: toggles colouring twice and waits for each toggle to show.
Image settle(Session &s, bool coloured = false);

// Waits up to 20 s for the viewer to exit; returns whether it did.
bool waitForExit(Session &s);
std::string readStdout(const Session &s);

// Window size through the X server.
void windowSize(Session &s, int &width, int &height);
// Sends the window manager's close request (WM_DELETE_WINDOW).
void requestClose(Session &s);
// Maps a plain white window over the whole viewer window and returns it.
Window cover(Session &s);
// Destroys the cover, which exposes the viewer window again.
void uncover(Session &s, Window cover);

#endif
