/* The OpenGL 1.1 calls the viewer makes, and no others, for the browser
 * build; implemented on WebGL by web/gl/. Types and values as in OpenGL 1.1. */
#ifndef WEB_GL_GL_H
#define WEB_GL_GL_H

/* Gives the viewer the GL names it compiles against. In gl_api.cpp the matrix, light and vertex
   calls feed the CPU pipeline, while clears, viewport and depth test reach WebGL, each after
   flushing the batch still held. */
typedef unsigned int GLenum;
typedef unsigned int GLbitfield;
typedef int GLint;
typedef int GLsizei;
typedef float GLfloat;
typedef double GLdouble;

#define GL_COLOR_BUFFER_BIT 0x00004000
#define GL_DEPTH_BUFFER_BIT 0x00000100

/* glBegin tests only for GL_POLYGON, so any other mode is drawn as a line loop. */
#define GL_LINE_LOOP 0x0002
#define GL_POLYGON 0x0009

#define GL_MODELVIEW 0x1700
#define GL_PROJECTION 0x1701

#define GL_FLAT 0x1D00
#define GL_SMOOTH 0x1D01

#define GL_LIGHTING 0x0B50
#define GL_DEPTH_TEST 0x0B71
#define GL_COLOR_MATERIAL 0x0B57
#define GL_LIGHT0 0x4000

#define GL_AMBIENT 0x1200
#define GL_DIFFUSE 0x1201
#define GL_POSITION 0x1203
#define GL_LIGHT_MODEL_LOCAL_VIEWER 0x0B51
#define GL_LIGHT_MODEL_AMBIENT 0x0B53

#ifdef __cplusplus
extern "C" {
#endif

void glClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void glClear(GLbitfield mask);
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void glEnable(GLenum cap);
void glShadeModel(GLenum mode);

void glLightfv(GLenum light, GLenum pname, const GLfloat *params);
void glLightModelfv(GLenum pname, const GLfloat *params);
void glLightModeli(GLenum pname, GLint param);

void glMatrixMode(GLenum mode);
void glLoadIdentity(void);
/* Multiplies the current matrix on the right, as glRotated and gluPerspective do, so the transform
   issued last acts on a vertex first. */
void glTranslated(GLdouble x, GLdouble y, GLdouble z);
void glRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z);

void glBegin(GLenum mode);
void glEnd(void);
void glColor3f(GLfloat red, GLfloat green, GLfloat blue);
void glNormal3f(GLfloat nx, GLfloat ny, GLfloat nz);
void glVertex3f(GLfloat x, GLfloat y, GLfloat z);

#ifdef __cplusplus
}
#endif

#endif
