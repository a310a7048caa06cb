// The WebGL side of the browser's GL (webgl.js): context, clears, viewport,
// depth test and the draw of finished triangles.
#ifndef WEB_GL_WEBGL_H
#define WEB_GL_WEBGL_H

#include "web/gl/fixed_function.h"

extern "C" {
// Context on the page's canvas of width x height pixels; 0 if WebGL is missing.
int webglCreate(int width, int height, int depth);
// The drawing buffer's new size in pixels (cleared); the viewport is kept.
void webglResize(int width, int height);
void webglClear(int colour, int depth, float r, float g, float b, float a);
void webglViewport(int x, int y, int width, int height);
void webglDepthTest(int on);
void webglDraw(const FfVertex *vertices, int count);
}

#endif
