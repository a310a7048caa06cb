// Mouse camera control: the button pressed first drives the drag (left turns
// and tilts, right twists and zooms); every motion event moves one fixed step.
#include "input/input.h"

#include <GL/glut.h>

// Button events choose a drag mode and motion events apply it: each handler passes the global
// viewer by value to a rule and stores the returned copy. dragMode decides whether motion changes
// azimuth and elevation or twist and zoom. Here only motion writes lastX and lastY, so a drag's
// first event is compared with the last motion recorded, not with the press.
enum { LEFT = 0, RIGHT = 2, DOWN = 0 };
enum { NO_DRAG = -1, ROTATE = 0, ZOOM_TWIST = 2 };

int wrapAngle(int degrees)
{
    return degrees % 360;  // C++ remainder truncates: the sign follows the dividend
}

ViewerState afterButton(ViewerState s, int button, int state)
{
    if (state == DOWN) {
        if (button == LEFT) {
            s.leftDown = 1;
            if (s.rightDown == 0)
                s.dragMode = ROTATE;
        } else if (button == RIGHT) {
            s.rightDown = 1;
            if (s.leftDown == 0)
                s.dragMode = ZOOM_TWIST;
        }
        return s;
    }
    // Cleared first, then handed to the other button if still held: releasing left with right down
    // switches to ZOOM_TWIST.
    s.dragMode = NO_DRAG;
    if (button == LEFT) {
        s.leftDown = 0;
        if (s.rightDown == 1)
            s.dragMode = ZOOM_TWIST;
    } else if (button == RIGHT) {
        s.rightDown = 0;
        if (s.leftDown == 1)
            s.dragMode = ROTATE;
    }
    return s;
}

ViewerState afterMotion(ViewerState s, int x, int y)
{
    if (s.dragMode == ROTATE) {
        if (x > s.lastX)
            s.azimuth = wrapAngle(s.azimuth - 3);
        if (x < s.lastX)
            s.azimuth = wrapAngle(s.azimuth + 3);
        if (y > s.lastY)
            s.elevation = wrapAngle(s.elevation + 3);
        if (y < s.lastY)
            s.elevation = wrapAngle(s.elevation - 3);
    } else if (s.dragMode == ZOOM_TWIST) {
        if (x > s.lastX)
            s.twist = wrapAngle(s.twist + 3);
        if (x < s.lastX)
            s.twist = wrapAngle(s.twist - 3);
        // The limit is tested before the step, so -15.5 still moves to -16.0, where the next event
        // stops.
        if (y > s.lastY && s.zoom > -16.0)
            s.zoom = static_cast<float>(s.zoom - 0.5);
        if (y < s.lastY && s.zoom < -6.0)
            s.zoom = static_cast<float>(s.zoom + 0.5);
    }
    s.lastX = x;
    s.lastY = y;
    return s;
}

void onMouse(int button, int state, int, int)
{
    viewer = afterButton(viewer, button, state);
}

void onMotion(int x, int y)
{
    viewer = afterMotion(viewer, x, y);
    glutPostRedisplay();
}
