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
EMSCRIPTEN_KEEPALIVE void webKey(int key)
{
    if (keyboardFunc)
        keyboardFunc(static_cast<unsigned char>(key), pointerX, pointerY);
}

EMSCRIPTEN_KEEPALIVE void webSpecialKey(int key)
{
    if (specialFunc)
        specialFunc(key, pointerX, pointerY);
}

// button 0 left, 1 middle, 2 right, 3 and 4 the wheel; state 0 down, 1 up.
EMSCRIPTEN_KEEPALIVE void webButton(int button, int state, int x, int y)
{
    pointerX = x;
    pointerY = y;
    if (button >= 0 && button < 31) {
        if (state == GLUT_DOWN)
            buttonsHeld |= 1 << button;
        else
            buttonsHeld &= ~(1 << button);
    }
    if (mouseFunc)
        mouseFunc(button, state, x, y);
}

// The pointer has moved to (x, y): the motion handler gets the new position,
// and only while a button is held (there is no passive-motion handler).
EMSCRIPTEN_KEEPALIVE void webPointer(int x, int y)
{
    pointerX = x;
    pointerY = y;
    if (buttonsHeld && motionFunc)
        motionFunc(x, y);
}

// The canvas's drawing buffer is now width x height pixels: as a window
// resized by the user, a reshape (or GLUT's own viewport) and a redraw.
EMSCRIPTEN_KEEPALIVE void webReshape(int width, int height)
{
    if (width < 1 || height < 1)
        return;
    windowWidth = width;
    windowHeight = height;
    webglResize(width, height);
    reshapeWindow();
}

// The window's side as the handlers last saw it, in pixels.
EMSCRIPTEN_KEEPALIVE int webWindowWidth(void)
{
    return windowWidth;
}

EMSCRIPTEN_KEEPALIVE void webDisplay(void)
{
    if (displayFunc)
        displayFunc();
}
}
