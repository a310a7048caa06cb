// The GL 1.1 and GLU entry points the viewer calls, for the browser: state
// and geometry go to the CPU pipeline (fixed_function), pixels to WebGL.
#include <GL/gl.h>
#include <GL/glu.h>

#include "web/gl/fixed_function.h"
#include "web/gl/webgl.h"

static float clearColour[4];

void glClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    clearColour[0] = r;
    clearColour[1] = g;
    clearColour[2] = b;
    clearColour[3] = a;
}

void glClear(GLbitfield mask)
{
    ffFlush();
    webglClear((mask & GL_COLOR_BUFFER_BIT) != 0, (mask & GL_DEPTH_BUFFER_BIT) != 0, clearColour[0], clearColour[1],
               clearColour[2], clearColour[3]);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    ffFlush();
    ffViewport(width, height);
    webglViewport(x, y, width, height);
}

void glEnable(GLenum cap)
{
    switch (cap) {
    case GL_LIGHTING:
        ffSetLighting(1);
        break;
    case GL_COLOR_MATERIAL:
        ffSetColorMaterial(1);
        break;
    case GL_DEPTH_TEST:
        ffFlush();
        webglDepthTest(1);
        break;
    default:
        break;  // GL_LIGHT0: the one light is always the one enabled
    }
}

void glShadeModel(GLenum mode)
{
    ffSetSmooth(mode == GL_SMOOTH);
}

void glLightfv(GLenum light, GLenum pname, const GLfloat *params)
{
    if (light != GL_LIGHT0)
        return;
    if (pname == GL_AMBIENT)
        ffSetLightAmbient(params);
    else if (pname == GL_DIFFUSE)
        ffSetLightDiffuse(params);
    else if (pname == GL_POSITION)
        ffSetLightPosition(params);
}

void glLightModelfv(GLenum pname, const GLfloat *params)
{
    if (pname == GL_LIGHT_MODEL_AMBIENT)
        ffSetSceneAmbient(params);
}

// GL_LIGHT_MODEL_LOCAL_VIEWER changes only the specular half-vector, and the
// material's specular colour stays black: the setting has nothing to change.
void glLightModeli(GLenum, GLint) {}

void glMatrixMode(GLenum mode)
{
    ffMatrixMode(mode == GL_PROJECTION);
}
void glLoadIdentity(void)
{
    ffLoadMatrix(FF_IDENTITY);
}

void glTranslated(GLdouble x, GLdouble y, GLdouble z)
{
    ffLoadMatrix(ffTranslate(ffCurrentMatrix(), x, y, z));
}

void glRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z)
{
    ffLoadMatrix(ffRotate(ffCurrentMatrix(), angle, x, y, z));
}

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    ffLoadMatrix(ffPerspective(ffCurrentMatrix(), fovy, aspect, zNear, zFar));
}

void glBegin(GLenum mode)
{
    ffBegin(mode == GL_POLYGON);
}
void glEnd(void)
{
    ffEnd();
}
void glColor3f(GLfloat r, GLfloat g, GLfloat b)
{
    ffColor(r, g, b);
}
void glNormal3f(GLfloat x, GLfloat y, GLfloat z)
{
    ffNormal(x, y, z);
}
void glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    ffVertex(x, y, z);
}
