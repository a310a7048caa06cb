// The part of OpenGL 1.1's fixed-function pipeline that the viewer uses,
// computed on the CPU: matrices, per-vertex lighting, flat shading by the
// provoking vertex, and the assembly of polygons and line loops into
// triangles and line segments in clip coordinates, ready for WebGL.
//
// Equations implemented (OpenGL 1.1 specification, sections 2.9-2.13, 2.6):
// - glTranslate, glRotate, glLoadIdentity and gluPerspective multiply the
//   current matrix on the right, in single precision as GL keeps matrices;
// - eye coordinates = modelview * vertex; clip coordinates = projection * eye;
// - lighting, one light, no specular part (the material's specular colour is
//   never changed from its default black, so the specular term, and with it
//   the local-viewer setting, adds nothing):
//     c = e_m + a_m * a_scene + att * spot * (a_m * a_l + max(n . VP, 0) d_m * d_l)
//   with VP the unit vector from the vertex to a positional light (or the
//   light's direction for a directional one), att = spot = 1 (the defaults),
//   alpha = alpha of d_m, each component clamped to [0, 1];
// - colour material in its default mode: the current colour is the ambient
//   and diffuse reflectance of both faces;
// - flat shading: a polygon takes the colour of its first vertex, segment i
//   of a line loop that of vertex i + 1 (the closing segment that of vertex 1);
// - polygons as triangle fans from the first vertex; 1-pixel lines as the
//   parallelogram of pixels the diamond-exit rule picks (section 3.4), so
//   that lines and polygons reach WebGL as triangles of one draw, in order.
// Normals are transformed by the modelview's upper 3 x 3, which is its own
// inverse transpose for the rotations and translations the calls can make.
#ifndef WEB_GL_FIXED_FUNCTION_H
#define WEB_GL_FIXED_FUNCTION_H

#include <cstdint>

// A 4 x 4 matrix, column-major as GL stores it.
struct FfMatrix {
    float m[16];
};

// m * T(x, y, z), with the offsets rounded to float as glTranslated does.
FfMatrix ffTranslate(const FfMatrix &m, double x, double y, double z);
// m * R(angle degrees about axis x, y, z), as glRotated does.
FfMatrix ffRotate(const FfMatrix &m, double angle, double x, double y, double z);
// m * the perspective of gluPerspective (fovy degrees, aspect, near, far > 0).
FfMatrix ffPerspective(const FfMatrix &m, double fovy, double aspect, double zNear, double zFar);
// out = m * v, a column 4-vector, in single precision.
void ffTransform(const FfMatrix &m, const float v[4], float out[4]);
// Element at row r, column c.
inline float ffAt(const FfMatrix &m, int r, int c)
{
    return m.m[c * 4 + r];
}
extern const FfMatrix FF_IDENTITY;

struct FfRgba {
    float r, g, b, a;
};

// What the lighting equation reads, in eye coordinates.
struct FfLighting {
    FfRgba sceneAmbient;     // GL_LIGHT_MODEL_AMBIENT
    FfRgba lightAmbient;     // GL_AMBIENT of light 0
    FfRgba lightDiffuse;     // GL_DIFFUSE of light 0
    float lightPosition[4];  // GL_POSITION of light 0, w = 0 directional
};

// Lit colour of a vertex at `eye` with unit normal `normal` (eye space), for
// a material whose ambient and diffuse reflectances are `ambient`, `diffuse`.
FfRgba ffLitColor(const FfLighting &l, const float eye[3], const float normal[3], FfRgba ambient, FfRgba diffuse);

// A colour component in 0..1 as an 8-bit framebuffer value (nearest).
std::uint8_t ffToByte(float c);

// One vertex ready to rasterize: clip coordinates and its final colour.
struct FfVertex {
    float clip[4];
    std::uint8_t rgba[4];
};

// A line-loop vertex with what its lines need: its distance in front of the
// near plane (z + w, clip units) and, when in front, its device coordinates.
struct FfLineEnd {
    FfVertex v;
    float front;
    float ndc[3];
};
FfLineEnd ffLineEnd(const FfVertex &v);

// The segment A B as a 1-pixel line in a viewport of the given pixels: the
// two triangles (6 vertices into out, in device coordinates, w = 1) of the
// parallelogram over the pixels GL's diamond-exit rule lights, clipped to the
// near plane; each end A's or B's colour, or colour's if given. Returns 6, or
// 0 when nothing is lit.
int ffLineTriangles(const FfLineEnd &a, const FfLineEnd &b, const FfVertex *colour, float viewportWidth,
                    float viewportHeight, FfVertex out[6]);

// Receives finished triangles (three vertices each) in submission order,
// when the buffer fills and on ffFlush; valid only during the call.
typedef void (*FfDrawSink)(const FfVertex *vertices, int vertexCount);

// The pipeline's state: one context, for the life of the process.
void ffReset();  // every value to GL's initial one
void ffSetSink(FfDrawSink sink);
void ffViewport(int width, int height);  // pixels, for the width of lines
void ffMatrixMode(int projection);       // 1 projection, 0 modelview
void ffLoadMatrix(const FfMatrix &m);    // replaces the current matrix
const FfMatrix &ffCurrentMatrix();
void ffSetLighting(int enabled);
void ffSetColorMaterial(int enabled);
void ffSetSmooth(int smooth);
void ffSetLightAmbient(const float rgba[4]);
void ffSetLightDiffuse(const float rgba[4]);
void ffSetLightPosition(const float xyzw[4]);  // transformed by the current modelview
void ffSetSceneAmbient(const float rgba[4]);
void ffColor(float r, float g, float b);
void ffNormal(float x, float y, float z);

// Immediate mode: `polygon` 1 for GL_POLYGON, 0 for GL_LINE_LOOP.
void ffBegin(int polygon);
void ffVertex(float x, float y, float z);
void ffEnd();

// Hands every finished vertex to the sink.
void ffFlush();

#endif
