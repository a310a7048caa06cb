// The camera: perspective and view composed in the projection matrix, so
// that lighting happens in world space and the light stays put.
#include "render/render.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "app/viewer.h"

void setCameraFrom(int azimuth, int elevation, int twist, float zoom)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(15.0, 1.0, 1.0, 100.0);
    glTranslated(0.0, 0.0, zoom);
    glRotated(-twist, 0.0, 0.0, 1.0);
    glRotated(-elevation, 1.0, 0.0, 0.0);
    glRotated(azimuth, 0.0, 0.0, 1.0);
    glTranslated(0.0, 0.0, -0.8);
    glMatrixMode(GL_MODELVIEW);
}

void setCamera()
{
    setCameraFrom(viewer.azimuth, viewer.elevation, viewer.twist, viewer.zoom);
}
