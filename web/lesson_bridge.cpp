// The lesson panel's way into the wasm: the current terrain's stats as the
// JSON text the command line prints, a chosen step of its synthesis, and that
// step drawn as the viewer draws its frames, the live grid untouched after.
#include <cstdint>

#include <GL/gl.h>
#include <GL/glut.h>
#include <emscripten.h>

#include "app/viewer.h"
#include "lesson/lesson.h"
#include "render/render.h"

static char statsText[LESSON_JSON_CAPACITY];
static int stepLevel = 0;     // lattice the chosen step is drawn on
static int stepOutlined = 1;  // passes are landscapes: drawn with their cell outlines

extern "C" {
// NUL-terminated JSON of formatStatsJson for the terrain of (rng, level, h, mountain);
// empty if it did not fit (it always does).
EMSCRIPTEN_KEEPALIVE const char *webLessonStats(std::uint32_t seed, std::uint32_t rng, int level, float h,
                                                int mountain)
{
    if (formatStatsJson(statsText, sizeof statsText, seed, rng, level, h, mountain) < 0)
        statsText[0] = '\0';
    return statsText;
}

// Chooses step 0..lessonStepCount-1 of that terrain's synthesis for webLessonDisplay;
// returns the level of the lattice it is drawn on.
EMSCRIPTEN_KEEPALIVE int webLessonStep(std::uint32_t rng, int level, float h, int mountain, int step)
{
    replayLessonStep(rng, level, h, mountain, step);
    stepLevel = lessonStepLevel(level, mountain, step);
    stepOutlined = !(mountain && step > level);
    return stepLevel;
}

// One frame of the chosen step, exactly as the viewer's display makes one,
// from the viewer's camera and colours; heightGrid is the live one again after.
EMSCRIPTEN_KEEPALIVE void webLessonDisplay(void)
{
    swapLessonGrid();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setCamera();
    drawTerrainWith(stepLevel, viewer.coloredMode, stepOutlined ? 0 : 1);
    glutSwapBuffers();
    swapLessonGrid();
}
}
