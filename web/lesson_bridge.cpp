// The lesson panel's way into the wasm: the current terrain's stats as the
// JSON text the command line prints, a chosen step of its synthesis or its
// Fourier-filtered twin, drawn as the viewer draws its frames, the live grid untouched after.
#include <cstdint>

#include <GL/gl.h>
#include <GL/glut.h>
#include <emscripten.h>

#include "app/viewer.h"
#include "export/export.h"
#include "lesson/lesson.h"
#include "render/render.h"

static char statsText[LESSON_JSON_CAPACITY];
static int stepLevel = 0;     // lattice the chosen step is drawn on
static int stepOutlined = 1;  // passes are landscapes: drawn with their cell outlines

extern "C" {
// NUL-terminated JSON of formatStatsJson for the terrain on screen made again at
// H h (one a link may carry) from the stream state it came from; null for another h,
// empty if it did not fit (it always does).
EMSCRIPTEN_KEEPALIVE const char *webLessonStats(float h)
{
    if (!linkAcceptsH(h))
        return nullptr;
    if (formatStatsJson(statsText, sizeof statsText, origin.seed, origin.rng, viewer.detailLevel, h,
                        viewer.mountainMode) < 0)
        statsText[0] = '\0';
    return statsText;
}

// Chooses step 0..webLessonStepCount()-1 of the terrain on screen's synthesis at H h
// (one a link may carry), from the stream state it came from, for webLessonDraw;
// returns the level of the lattice it is drawn on, or -1 for a step or h out of range.
EMSCRIPTEN_KEEPALIVE int webLessonStep(float h, int step)
{
    if (!linkAcceptsH(h) || step < 0 || step >= lessonStepCount(viewer.detailLevel, viewer.mountainMode))
        return -1;
    replayLessonStep(origin.rng, viewer.detailLevel, h, viewer.mountainMode, step);
    stepLevel = lessonStepLevel(viewer.detailLevel, step);
    stepOutlined = !(viewer.mountainMode && step > viewer.detailLevel);
    return stepLevel;
}

// Chooses the Fourier surface of the terrain on screen's stream state at H h for
// webLessonDraw, a landscape with its cell outlines; returns the level it is drawn
// on, or -1 for an h no link may carry.
EMSCRIPTEN_KEEPALIVE int webLessonFourier(float h)
{
    if (!linkAcceptsH(h))
        return -1;
    replayFourier(origin.rng, viewer.detailLevel, h);
    stepLevel = viewer.detailLevel;
    stepOutlined = 1;
    return stepLevel;
}

// The number of steps of the terrain on screen's synthesis: its passes, their start and the cone's pull.
EMSCRIPTEN_KEEPALIVE int webLessonStepCount(void)
{
    return lessonStepCount(viewer.detailLevel, viewer.mountainMode);
}

// One frame of the chosen step, exactly as the viewer's display makes one,
// from the viewer's camera and colours; heightGrid is the live one again after.
EMSCRIPTEN_KEEPALIVE void webLessonDraw(void)
{
    swapLessonGrid();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setCamera();
    drawTerrainWith(stepLevel, viewer.coloredMode, stepOutlined ? 0 : 1);
    glutSwapBuffers();
    swapLessonGrid();
}
}
