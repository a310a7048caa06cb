// GLUT for the browser: the one window is the page's canvas, the handlers
// are called from the page's input events (through viewer.js) by the web* entry
// points below, and redisplay requests are served once per animation frame.
#include <GL/glut.h>

#include <emscripten.h>

#include "web/gl/fixed_function.h"
#include "web/gl/webgl.h"

static unsigned int displayMode;
static int windowWidth = 300, windowHeight = 300;  // GLUT's default size
static void (*keyboardFunc)(unsigned char, int, int);
static void (*specialFunc)(int, int, int);
static void (*mouseFunc)(int, int, int, int);
static void (*motionFunc)(int, int);
static void (*reshapeFunc)(int, int);
static void (*displayFunc)(void);
static int buttonsHeld;         // bit per button, as GLUT's motion rule needs
static int pointerX, pointerY;  // last pointer position, for key events

extern "C" {
// page_lib.js: document title and the animation-frame request.
void pageSetTitle(const char *title);
void pageRequestFrame(void);

void glutInit(int *, char **) {}
void glutInitDisplayMode(unsigned int mode)
{
    displayMode = mode;
}
void glutInitWindowSize(int width, int height)
{
    windowWidth = width;
    windowHeight = height;
}

int glutCreateWindow(const char *title)
{
    pageSetTitle(title);
    ffReset();
    ffSetSink(webglDraw);
    // The page made the context at the canvas's final size: the window opens
    // at the asked size for the handlers, and the page's first reshape to the
    // laid-out size then leaves the drawing buffer as it is.
    webglCreate(windowWidth, windowHeight, (displayMode & GLUT_DEPTH) != 0);
    ffViewport(windowWidth, windowHeight);
    return 1;
}

void glutKeyboardFunc(void (*f)(unsigned char, int, int))
{
    keyboardFunc = f;
}
void glutSpecialFunc(void (*f)(int, int, int))
{
    specialFunc = f;
}
void glutMouseFunc(void (*f)(int, int, int, int))
{
    mouseFunc = f;
}
void glutMotionFunc(void (*f)(int, int))
{
    motionFunc = f;
}
void glutReshapeFunc(void (*f)(int, int))
{
    reshapeFunc = f;
}
void glutDisplayFunc(void (*f)(void))
{
    displayFunc = f;
}

void glutPostRedisplay(void)
{
    pageRequestFrame();
}

// The browser shows the canvas once the frame's task ends: a swap needs
// only the batch still held to be drawn.
void glutSwapBuffers(void)
{
    ffFlush();
}

// The window at its current size: the program's reshape, or GLUT's own
// (the viewport over the whole window), then a frame.
static void reshapeWindow(void)
{
    if (reshapeFunc)
        reshapeFunc(windowWidth, windowHeight);
    else
        glViewport(0, 0, windowWidth, windowHeight);
    pageRequestFrame();
}

// Like a window being mapped: one reshape to the window's size, one frame;
// then the page's event loop takes over and this never returns.
void glutMainLoop(void)
{
    reshapeWindow();
    emscripten_exit_with_live_runtime();
}

// Entry points for the page's viewer.js. Positions are canvas pixels, y down.
// Each returns 0, or -1 for a value out of range, which reaches no handler.

// The largest drawing buffer side the page asks for, in pixels: beyond any
// screen times its pixel ratio, and within every WebGL's renderbuffer size.
constexpr int WINDOW_SIDE_MAX = 16384;

// A key's character code, 0..255.
EMSCRIPTEN_KEEPALIVE int webKey(int key)
{
    if (key < 0 || key > 255)
        return -1;
    if (keyboardFunc)
        keyboardFunc(static_cast<unsigned char>(key), pointerX, pointerY);
    return 0;
}

// One of the special keys this GLUT defines, GLUT_KEY_LEFT..GLUT_KEY_DOWN.
EMSCRIPTEN_KEEPALIVE int webSpecialKey(int key)
{
    if (key < GLUT_KEY_LEFT || key > GLUT_KEY_DOWN)
        return -1;
    if (specialFunc)
        specialFunc(key, pointerX, pointerY);
    return 0;
}

// button 0 left, 1 middle, 2 right, 3 and 4 the wheel (as freeglut); state
// GLUT_DOWN 0 or GLUT_UP 1; (x, y) any pixel, outside the window too.
EMSCRIPTEN_KEEPALIVE int webButton(int button, int state, int x, int y)
{
    if (button < 0 || button > 4 || (state != GLUT_DOWN && state != GLUT_UP))
        return -1;
    pointerX = x;
    pointerY = y;
    if (state == GLUT_DOWN)
        buttonsHeld |= 1 << button;
    else
        buttonsHeld &= ~(1 << button);
    if (mouseFunc)
        mouseFunc(button, state, x, y);
    return 0;
}

// The pointer has moved to (x, y): the motion handler gets the new position,
// and only while a button is held (there is no passive-motion handler).
EMSCRIPTEN_KEEPALIVE int webPointer(int x, int y)
{
    pointerX = x;
    pointerY = y;
    if (buttonsHeld && motionFunc)
        motionFunc(x, y);
    return 0;
}

// The canvas's drawing buffer is now width x height pixels (1..WINDOW_SIDE_MAX):
// as a window resized by the user, a reshape (or GLUT's own viewport) and a redraw.
EMSCRIPTEN_KEEPALIVE int webReshape(int width, int height)
{
    if (width < 1 || height < 1 || width > WINDOW_SIDE_MAX || height > WINDOW_SIDE_MAX)
        return -1;
    windowWidth = width;
    windowHeight = height;
    webglResize(width, height);
    reshapeWindow();
    return 0;
}

// The window's side as the handlers last saw it, in pixels (the page's window is square).
EMSCRIPTEN_KEEPALIVE int webWindowSide(void)
{
    return windowWidth;
}

// One frame of the viewer's own display.
EMSCRIPTEN_KEEPALIVE void webDraw(void)
{
    if (displayFunc)
        displayFunc();
}
}
