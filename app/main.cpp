// Entry point of terrain-viewer: the command line goes to GLUT alone, then
// banner, window, handlers and the GLUT loop, which never returns.
#include <GL/glut.h>

#include "app/shell.h"

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    printHelp();
    initGraphics();
    registerHandlers();
    glutMainLoop();
    return 0;
}
