// Start-up of the window and its fixed rendering state, the display and
// reshape handlers, and the controls banner.
#include "app/shell.h"

#include <cstdio>

#include <GL/glut.h>

#include "app/viewer.h"
#include "input/input.h"
#include "render/render.h"
#include "terrain/terrain.h"

void printHelp()
{
    std::printf("GEO27 - TK4 - Fractal Mountain\n");
    std::printf("INPUTS:\n");
    std::printf("Left Mouse Button  - Click/Hold to Rotate Camera Azimuth/Elevation\n");
    std::printf("Right Mouse Button - Click/Hold to Zoom (Up/Down) or Twist (Left/Right)\n");
    std::printf("'1' to '6'         - Set Level of Detail / Subdivision\n");
    std::printf("Up and Down Arrows - Increase/Decrease the H Value (Roughness)\n");
    std::printf("'c' or 'C'         - Toggle Colored Mountain (1-unit only)\n");
    std::printf("'m' or 'M'         - Toggle Mountain / Landscape (1-unit only)\n");
    std::printf("'q' or 'Q'         - Quit Program\n");
    std::fflush(stdout);  // shown before the window opens, even into a pipe
}

void initGraphics()
{
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(600, 600);
    glutCreateWindow("GEO27 TK4 - Solution");

    // Given while the modelview matrix is the identity, which it stays, so
    // the light sits at world point (5, -9, 20) whatever the camera does.
    static const GLfloat ambient[] = {0.2f, 0.2f, 0.2f, 1.0f};
    static const GLfloat diffuse[] = {1.0f, 1.0f, 1.0f, 1.0f};
    static const GLfloat position[] = {5.0f, -9.0f, 20.0f, 1.0f};
    static const GLfloat modelAmbient[] = {0.2f, 0.2f, 0.2f, 1.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, modelAmbient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);

    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_COLOR_MATERIAL);  // default mode: glColor sets ambient and diffuse
    glShadeModel(GL_FLAT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);

    setCamera();
    origin.seed = clockSeed();
    seedRandom(origin.seed);
    generateTerrain();
}

void registerHandlers()
{
    glutKeyboardFunc(onKeyboard);
    glutSpecialFunc(onSpecialKey);
    glutMouseFunc(onMouse);
    glutMotionFunc(onMotion);
    glutReshapeFunc(onReshape);
    glutDisplayFunc(onDisplay);
}

void onDisplay()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setCamera();
    drawTerrain();
    glutSwapBuffers();
}

void onReshape(int width, int height)
{
    setCamera();
    glViewport(0, 0, width, height);
}
