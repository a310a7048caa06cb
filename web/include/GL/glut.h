/* The GLUT calls the viewer makes, for the browser build; implemented by
 * web/glut.cpp over the page's canvas and its input events. */
#ifndef WEB_GL_GLUT_H
#define WEB_GL_GLUT_H

#include <GL/gl.h>
#include <GL/glu.h>

/* Lets the viewer run as an ordinary GLUT program: display mode and size go in before
   glutCreateWindow, which reads them, and handlers before glutMainLoop, which calls reshape,
   requests a frame and never returns. */
#define GLUT_RGBA 0
#define GLUT_DOUBLE 2
/* The one mode bit glutCreateWindow tests; it becomes the depth argument of webglCreate. */
#define GLUT_DEPTH 16

#define GLUT_LEFT_BUTTON 0
#define GLUT_MIDDLE_BUTTON 1
#define GLUT_RIGHT_BUTTON 2
/* webButton takes any state other than this as a release. */
#define GLUT_DOWN 0
#define GLUT_UP 1

#define GLUT_KEY_LEFT 100
#define GLUT_KEY_UP 101
#define GLUT_KEY_RIGHT 102
#define GLUT_KEY_DOWN 103

#ifdef __cplusplus
extern "C" {
#endif

void glutInit(int *argcp, char **argv);
void glutInitDisplayMode(unsigned int mode);
void glutInitWindowSize(int width, int height);
int glutCreateWindow(const char *title);

void glutKeyboardFunc(void (*func)(unsigned char key, int x, int y));
void glutSpecialFunc(void (*func)(int key, int x, int y));
void glutMouseFunc(void (*func)(int button, int state, int x, int y));
void glutMotionFunc(void (*func)(int x, int y));
void glutReshapeFunc(void (*func)(int width, int height));
void glutDisplayFunc(void (*func)(void));

void glutMainLoop(void);
void glutPostRedisplay(void);
void glutSwapBuffers(void);

#ifdef __cplusplus
}
#endif

#endif
