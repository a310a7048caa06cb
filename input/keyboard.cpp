// Keyboard commands: level, roughness and modes, each synthesizing at once
// where it changes the terrain, and quitting.
#include "input/input.h"

#include <cctype>

#include <GL/glut.h>

// The command on the viewer's settings, with the synthesis it asks for.
static void runCommand(char command)
{
    if (applyCommand(&viewer, command))
        generateTerrain();
}

// Changes level (1..6) and synthesizes, unless it is the level shown.
static void setLevel(int n)
{
    if (n >= 1 && n <= 6)
        runCommand(static_cast<char>('0' + n));
}

// Height-band colouring on or off; no synthesis.
static void toggleColored()
{
    runCommand('c');
}

// Mountain or landscape, with a fresh synthesis in the new mode.
static void toggleMountain()
{
    runCommand('m');
}

void runKey(unsigned char key)
{
    int k = std::toupper(key);
    if (k >= '1' && k <= '6')
        setLevel(k - '0');
    else if (k == 'C')
        toggleColored();
    else if (k == 'M')
        toggleMountain();
    else if (k == 'Q')
        quitProgram();
}

void runSpecialKey(int key)
{
    if (key == GLUT_KEY_UP)
        runCommand('u');
    else if (key == GLUT_KEY_DOWN)
        runCommand('d');
}

void onKeyboard(unsigned char key, int, int)
{
    runKey(key);
    glutPostRedisplay();
}

void onSpecialKey(int key, int, int)
{
    runSpecialKey(key);
    glutPostRedisplay();
}
