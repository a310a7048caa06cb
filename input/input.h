// Interaction: mouse drags that steer the camera and keyboard commands that
// set level, roughness and modes. The on* functions are the GLUT handlers;
// the others are the values-in, values-out rules beneath them.
#ifndef INPUT_INPUT_H
#define INPUT_INPUT_H

#include "app/viewer.h"
#include "input/commands.h"

// GLUT codes: buttons left 0, middle 1, right 2 (wheel 3, 4); states down 0, up 1.
// The drag bookkeeping after a button event; pointer position is not recorded.
ViewerState afterButton(ViewerState s, int button, int state);

// The camera after a motion event at (x, y) window pixels: one 3-degree or
// 0.5-unit step per direction moved, whatever the distance; records (x, y).
ViewerState afterMotion(ViewerState s, int x, int y);

// The truncating remainder that keeps angles in -357..357.
int wrapAngle(int degrees);

// The action of a character key, either case: '1'..'6', 'C', 'M', 'Q'.
void runKey(unsigned char key);
// The action of a special key: up arrow +0.2, down arrow -0.2 on H.
void runSpecialKey(int key);

void onKeyboard(unsigned char key, int x, int y);
void onSpecialKey(int key, int x, int y);
void onMouse(int button, int state, int x, int y);
void onMotion(int x, int y);

#endif
