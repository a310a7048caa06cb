// Keyboard commands: level, roughness and modes, each synthesizing at once
// where it changes the terrain, and quitting.
#include "input/input.h"

#include <cctype>

#include <GL/glut.h>

bool hStepAccepted(float h, float delta)
{
    double sum = static_cast<double>(h) + delta;
    float t = static_cast<float>(sum);
    return sum > 0.01 && t < 1.99;
}

void setLevel(int n)
{
    if (n == viewer.detailLevel)
        return;
    viewer.detailLevel = n;
    generateTerrain();
}

void toggleColored()
{
    viewer.coloredMode = !viewer.coloredMode;
}

void toggleMountain()
{
    viewer.mountainMode = !viewer.mountainMode;
    generateTerrain();
}

void adjustHValue(float delta)
{
    if (!hStepAccepted(viewer.hValue, delta))
        return;
    viewer.hValue = static_cast<float>(static_cast<double>(viewer.hValue) + delta);
    generateTerrain();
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
        adjustHValue(0.2f);
    else if (key == GLUT_KEY_DOWN)
        adjustHValue(-0.2f);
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
