// The harness behind the end-to-end tests: processes, X connection, pixels.
#include "tests/e2e/session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef TERRAIN_VIEWER_PATH
#error "TERRAIN_VIEWER_PATH must name the built viewer"
#endif

// findByTitle compares the whole title, so this must match the viewer's window title exactly.
static const char *const TITLE = "GEO27 TK4 - Solution";

// Xlib's default handler ends the process on a protocol error. Windows can vanish while the tree
// is being walked, so errors are swallowed and callers go by the return values.
static int ignoreXErrors(Display *, XErrorEvent *)
{
    return 0;
}

// An overload next to the POSIX pause() from unistd.h, which takes no argument.
void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The shell's own lookup decides, with exit status 0 when found. tool goes into the command line
// as it stands, so it must be a plain name.
static bool onPath(const char *tool)
{
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Returns the first readable candidate, or an empty string, which startSession treats as a failure
// only when a fixed clock is asked for.
static std::string faketimeLibrary()
{
    const char *candidates[] = {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                                "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                                "/usr/lib/faketime/libfaketime.so.1"};
    for (const char *c : candidates)
        if (access(c, R_OK) == 0)
            return c;
    return "";
}

// Searches depth first, testing w before its children, and stops at the first match; 0 means none.
// The name and the child list belong to the caller of Xlib and are freed at each level.
static Window findByTitle(Display *dpy, Window w)
{
    char *name = nullptr;
    if (XFetchName(dpy, w, &name) && name) {
        bool match = std::strcmp(name, TITLE) == 0;
        XFree(name);
        if (match)
            return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
        for (unsigned k = 0; k < n && !found; k++)
            found = findByTitle(dpy, children[k]);
        if (children)
            XFree(children);
    }
    return found;
}

static void startXvfb(Session &s)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    s.xvfb = fork();
    ASSERT_GE(s.xvfb, 0);
    if (s.xvfb == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char *>(nullptr));
        // Reached only if exec fails; _exit keeps the child from running the test program's own
        // exit handlers.
        _exit(127);
    }
    // The parent must drop its copy of the write end, or a server that died would never show as
    // end of file and the loop would run to its deadline.
    close(fds[1]);
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        // Waits at most 100 ms at a time so that the deadline is looked at again; the number may
        // arrive in pieces and is gathered until the newline.
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buf[32];
            ssize_t got = read(fds[0], buf, sizeof buf);
            if (got <= 0)
                break;
            number.append(buf, static_cast<size_t>(got));
        }
    }
    close(fds[0]);
    ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb reported no display";
    // A report of 99 and a newline becomes the display name :99.
    s.display = ":" + number.substr(0, number.find('\n'));
}

// A file that cannot be opened gives an empty string.
static std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

static std::string readStderr(const Session &s)
{
    return readFile(s.dir + "/stderr");
}

// Starts the server first, then the viewer on its display, then waits for a visible window and a
// first drawn frame. Each step needs the one before. On failure it returns early with s partly
// filled, which endSession can still clear up.
void startSession(Session &s, const std::vector<std::string> &args, bool fixedClock)
{
    ASSERT_TRUE(onPath("Xvfb")) << "Xvfb is not installed (Debian package xvfb); ./test.sh installs it";
    ASSERT_TRUE(onPath("xdotool")) << "xdotool is not installed; ./test.sh installs it";
    std::string faketime = faketimeLibrary();
    if (fixedClock) {
        ASSERT_FALSE(faketime.empty()) << "libfaketime is not installed (Debian package libfaketime)";
    }
    startXvfb(s);
    if (s.display.empty())
        return;

    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char dirTemplate[] = "/tmp/terrain-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    s.dir = dirTemplate;
    s.viewer = fork();
    ASSERT_GE(s.viewer, 0);
    if (s.viewer == 0) {
        int out = open((s.dir + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open((s.dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        // Set in the child after the fork, so the test process keeps its own environment.
        setenv("DISPLAY", s.display.c_str(), 1);
        if (fixedClock) {
            setenv("LD_PRELOAD", faketime.c_str(), 1);
            // The @ makes the faked clock start at this time and run on from there; the monotonic
            // clock stays real, and TZ fixes how the time is read.
            setenv("FAKETIME", "@2026-01-01 00:00:00", 1);
            setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
            setenv("TZ", "UTC", 1);
        }
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(TERRAIN_VIEWER_PATH));
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        // execv needs a null pointer at the end; the others point into args, which outlives the
        // call.
        argv.push_back(nullptr);
        execv(TERRAIN_VIEWER_PATH, argv.data());
        _exit(127);
    }

    XSetErrorHandler(ignoreXErrors);
    s.dpy = XOpenDisplay(s.display.c_str());
    ASSERT_NE(s.dpy, nullptr) << "cannot open " << s.display;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        Window w = findByTitle(s.dpy, DefaultRootWindow(s.dpy));
        XWindowAttributes a;
        // A window can exist before it is mapped, and only a viewable one can be captured.
        if (w && XGetWindowAttributes(s.dpy, w, &a) && a.map_state == IsViewable) {
            s.window = w;
            break;
        }
        // waitpid gives 0 while the viewer still runs, so a crash or a failed exec is reported at
        // once with its stderr and not after 20 s.
        ASSERT_EQ(waitpid(s.viewer, &s.status, WNOHANG), 0) << "viewer died at start: " << readStderr(s);
        pause(20);
    }
    ASSERT_NE(s.window, 0u) << "no window titled \"" << TITLE << "\" within 20 s";
    // With no window manager GLUT's window sits at (-1, -1), partly off the
    // screen, where XGetImage refuses it: place it as a manager would.
    xdo(s, "windowmove --sync %W 20 20 windowfocus --sync %W");
    // Black pixels count as background; more than 1000 others are taken as a drawn picture.
    waitFor(
        s, [](const Image &img) { return census(img).lit > 1000; }, "the first frame");
}

// Each part is guarded by what was really started, so this also works after a start that failed
// halfway.
void endSession(Session &s)
{
    if (s.dpy)
        XCloseDisplay(s.dpy);
    s.dpy = nullptr;
    // A viewer already reaped by waitForExit is left alone, as its process number may belong to
    // another process by then.
    if (s.viewer > 0 && !s.exited) {
        kill(s.viewer, SIGKILL);
        waitpid(s.viewer, nullptr, 0);
    }
    if (s.xvfb > 0) {
        // SIGTERM, not SIGKILL, lets the server remove its lock file and socket.
        kill(s.xvfb, SIGTERM);
        waitpid(s.xvfb, nullptr, 0);
    }
    if (!s.dir.empty())
        std::system(("rm -rf '" + s.dir + "'").c_str());
}

// Puts the window's number in place of every %W and waits for xdotool to finish. A failure is
// recorded, but the test goes on.
void xdo(Session &s, const std::string &args)
{
    std::string a = args;
    for (size_t at; (at = a.find("%W")) != std::string::npos;)
        a.replace(at, 2, std::to_string(s.window));
    std::string cmd = "DISPLAY=" + s.display + " xdotool " + a;
    int rc = std::system(cmd.c_str());
    EXPECT_EQ(rc, 0) << cmd;
}

// Returns an empty image when the window or its pixels cannot be read. Pixels are stored row by
// row as 0xRRGGBB.
Image capture(Session &s)
{
    Image img;
    XWindowAttributes a;
    if (!XGetWindowAttributes(s.dpy, s.window, &a))
        return img;
    XImage *x = XGetImage(s.dpy, s.window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!x)
        return img;
    img.width = a.width;
    img.height = a.height;
    img.px.resize(static_cast<size_t>(a.width) * a.height);
    // The quick path copies whole rows and relies on a little-endian host. Source rows are
    // bytes_per_line apart, which may be more than width * 4.
    if (x->bits_per_pixel == 32 && x->byte_order == LSBFirst) {
        for (int y = 0; y < a.height; y++) {
            std::memcpy(&img.px[static_cast<size_t>(y) * a.width], x->data + static_cast<size_t>(y) * x->bytes_per_line,
                        static_cast<size_t>(a.width) * 4);
            // The top byte carries no colour and may hold anything, so it is cleared to keep
            // comparisons exact.
            for (int xx = 0; xx < a.width; xx++)
                img.px[y * a.width + xx] &= 0xFFFFFFu;
        }
    } else {
        for (int y = 0; y < a.height; y++)
            for (int xx = 0; xx < a.width; xx++)
                img.px[y * a.width + xx] = static_cast<std::uint32_t>(XGetPixel(x, xx, y)) & 0xFFFFFFu;
    }
    XDestroyImage(x);
    return img;
}

// Sorts the pixels that are not black by colour; the first matching class wins. (200, 150, 100) is
// warm, (40, 40, 40) is outline, and (55, 55, 55) falls between the two grey limits and counts
// only as lit.
Census census(const Image &img)
{
    Census c;
    for (int y = 0; y < img.height; y++) {
        for (int x = 0; x < img.width; x++) {
            int r = img.r(x, y), g = img.g(x, y), b = img.b(x, y);
            if (r + g + b == 0)
                continue;
            c.lit++;
            c.minX = std::min(c.minX, x);
            c.maxX = std::max(c.maxX, x);
            c.minY = std::min(c.minY, y);
            c.maxY = std::max(c.maxY, y);
            bool grey = std::abs(r - g) <= 6 && std::abs(g - b) <= 6;
            if (g > r + 30 && g > b + 30)
                c.green++;
            else if (r > b + 20 && r >= g)
                c.warm++;
            else if (grey && r > 60)
                c.white++;
            else if (grey && r <= 50)
                c.outline++;
        }
    }
    return c;
}

int differingPixels(const Image &a, const Image &b, int tolerance)
{
    // Images of different sizes cannot be matched pixel by pixel, so they count as differing by
    // more than any threshold in practical use.
    if (a.width != b.width || a.height != b.height)
        return 1 << 30;
    int n = 0;
    for (size_t k = 0; k < a.px.size(); k++) {
        std::uint32_t p = a.px[k], q = b.px[k];
        for (int shift = 0; shift <= 16; shift += 8) {
            // Channels are compared one by one, and the break counts a pixel once however many of
            // its channels differ.
            if (std::abs(static_cast<int>((p >> shift) & 255) - static_cast<int>((q >> shift) & 255)) > tolerance) {
                n++;
                break;
            }
        }
    }
    return n;
}

Image waitForChange(Session &s, const Image &before, int minPixels)
{
    return waitFor(
        s, [&](const Image &img) { return differingPixels(img, before) > minPixels; }, "the picture to change");
}

// Green is left out, so a picture of green and outline alone does not count as coloured.
static bool colourful(const Image &img)
{
    Census c = census(img);
    return c.warm + c.white > 20;
}

// Toggles colouring and back, waiting for each to show. X delivers keys in order, so once both are
// seen, input sent earlier has been handled too. wasColoured must describe the picture as it will
// be after that earlier input, or the first wait ends too soon.
Image settle(Session &s, bool wasColoured)
{
    xdo(s, "key c");
    waitFor(
        s, [&](const Image &img) { return colourful(img) != wasColoured; }, "colouring to toggle");
    xdo(s, "key c");
    return waitFor(
        s, [&](const Image &img) { return colourful(img) == wasColoured; }, "colouring to toggle back");
}

// Polls for up to 20 s and reaps the viewer. Like a shell, it reports a death by signal as 128
// plus its number: SIGKILL, 9, gives 137. On false the viewer is still running and endSession will
// end it.
bool waitForExit(Session &s)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(s.viewer, &status, WNOHANG) == s.viewer) {
            s.exited = true;
            s.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        pause(10);
    }
    return false;
}

// Output to a file is usually buffered until exit, so the text is complete only after waitForExit
// has returned true.
std::string readStdout(const Session &s)
{
    return readFile(s.dir + "/stdout");
}

void windowSize(Session &s, int &width, int &height)
{
    XWindowAttributes a;
    XGetWindowAttributes(s.dpy, s.window, &a);
    width = a.width;
    height = a.height;
}

// Sends the message a window manager sends when its close button is pressed; the server here runs
// without one.
void requestClose(Session &s)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = s.window;
    e.xclient.message_type = XInternAtom(s.dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(s.dpy, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window, which is the
    // viewer.
    XSendEvent(s.dpy, s.window, False, NoEventMask, &e);
    // No reply is awaited here, so without the flush the request could stay in Xlib's buffer.
    XFlush(s.dpy);
}

// Puts a white window over the viewer's with 10 pixels to spare on each side, hence the 20 added
// to width and height. The caller hands the result to uncover().
Window cover(Session &s)
{
    XWindowAttributes a;
    XGetWindowAttributes(s.dpy, s.window, &a);
    int x = 0, y = 0;
    Window child;
    // The attributes give a position relative to the parent, so the window's origin is translated
    // to root coordinates.
    XTranslateCoordinates(s.dpy, s.window, DefaultRootWindow(s.dpy), 0, 0, &x, &y, &child);
    unsigned long white = WhitePixel(s.dpy, DefaultScreen(s.dpy));
    Window w = XCreateSimpleWindow(s.dpy, DefaultRootWindow(s.dpy), x - 10, y - 10, a.width + 20, a.height + 20, 0,
                                   white, white);
    XSetWindowAttributes override;
    // Keeps a window manager from moving or framing the window; it has to be set before mapping.
    override.override_redirect = True;
    XChangeWindowAttributes(s.dpy, w, CWOverrideRedirect, &override);
    XMapRaised(s.dpy, w);
    // Waits until the server has carried out the mapping, so the viewer is covered on return.
    XSync(s.dpy, False);
    return w;
}

void uncover(Session &s, Window cover)
{
    XDestroyWindow(s.dpy, cover);
    XSync(s.dpy, False);
}
