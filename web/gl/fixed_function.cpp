// The CPU half of the browser's GL: matrices, lighting, provoking-vertex
// colours and the assembly of polygons and lines into triangles in a
// fixed-size buffer, flushed to a sink in submission order. No allocation:
// the buffer holds a whole level-6 frame.
#include "web/gl/fixed_function.h"

#include <cmath>

const FfMatrix FF_IDENTITY = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// Element at row r, column c of a column-major matrix.
static float &at(FfMatrix &m, int r, int c) { return m.m[c * 4 + r]; }
static float at(const FfMatrix &m, int r, int c) { return m.m[c * 4 + r]; }

FfMatrix ffMultiply(const FfMatrix &a, const FfMatrix &b)
{
    FfMatrix p;
    for (int i = 0; i < 4; i++) {
        float a0 = at(a, i, 0), a1 = at(a, i, 1), a2 = at(a, i, 2), a3 = at(a, i, 3);
        for (int j = 0; j < 4; j++)
            at(p, i, j) = a0 * at(b, 0, j) + a1 * at(b, 1, j) + a2 * at(b, 2, j) + a3 * at(b, 3, j);
    }
    return p;
}

FfMatrix ffTranslate(const FfMatrix &m, double x, double y, double z)
{
    float fx = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(z);
    FfMatrix t = m;
    for (int r = 0; r < 4; r++)
        at(t, r, 3) = at(m, r, 0) * fx + at(m, r, 1) * fy + at(m, r, 2) * fz + at(m, r, 3);
    return t;
}

FfMatrix ffRotate(const FfMatrix &m, double angle, double x, double y, double z)
{
    // GL keeps the angle and axis as floats, and takes the sine and cosine
    // of the angle in radians rounded to a float, in single precision.
    float radians = static_cast<float>(static_cast<float>(angle) * M_PI / 180.0);
    float s = std::sin(radians);
    float c = std::cos(radians);
    float fx = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(z);
    FfMatrix r = FF_IDENTITY;
    // About a coordinate axis the matrix is exact: no 1 - c + c round-off.
    if (fx == 0.0f && fy == 0.0f && fz != 0.0f) {
        float sz = fz < 0.0f ? -s : s;
        at(r, 0, 0) = c; at(r, 1, 1) = c; at(r, 0, 1) = -sz; at(r, 1, 0) = sz;
    } else if (fy == 0.0f && fz == 0.0f && fx != 0.0f) {
        float sx = fx < 0.0f ? -s : s;
        at(r, 1, 1) = c; at(r, 2, 2) = c; at(r, 1, 2) = -sx; at(r, 2, 1) = sx;
    } else if (fx == 0.0f && fz == 0.0f && fy != 0.0f) {
        float sy = fy < 0.0f ? -s : s;
        at(r, 0, 0) = c; at(r, 2, 2) = c; at(r, 0, 2) = sy; at(r, 2, 0) = -sy;
    } else {
        float len = std::sqrt(fx * fx + fy * fy + fz * fz);
        if (len == 0.0f)
            return m;
        fx /= len; fy /= len; fz /= len;
        float k = 1.0f - c;
        at(r, 0, 0) = k * fx * fx + c;      at(r, 0, 1) = k * fx * fy - fz * s; at(r, 0, 2) = k * fz * fx + fy * s;
        at(r, 1, 0) = k * fx * fy + fz * s; at(r, 1, 1) = k * fy * fy + c;      at(r, 1, 2) = k * fy * fz - fx * s;
        at(r, 2, 0) = k * fz * fx - fy * s; at(r, 2, 1) = k * fy * fz + fx * s; at(r, 2, 2) = k * fz * fz + c;
    }
    return ffMultiply(m, r);
}

FfMatrix ffPerspective(const FfMatrix &m, double fovy, double aspect, double zNear, double zFar)
{
    // Built in double, as GLU does, and rounded to float when multiplied in.
    double half = fovy / 2.0 * M_PI / 180.0;
    double depth = zFar - zNear;
    double f = std::cos(half) / std::sin(half);
    FfMatrix p = {};
    at(p, 0, 0) = static_cast<float>(f / aspect);
    at(p, 1, 1) = static_cast<float>(f);
    at(p, 2, 2) = static_cast<float>(-(zFar + zNear) / depth);
    at(p, 2, 3) = static_cast<float>(-2.0 * zNear * zFar / depth);
    at(p, 3, 2) = -1.0f;
    return ffMultiply(m, p);
}

static float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The lighting equation, inlined where every lit vertex needs it.
static inline FfRgba litColor(const FfLighting &l, const float eye[3], const float normal[3],
                              const FfRgba &ambient, const FfRgba &diffuse)
{
    float vp[3];
    const float *p = l.lightPosition;
    if (p[3] != 0.0f) {
        for (int k = 0; k < 3; k++)
            vp[k] = p[k] / p[3] - eye[k];
    } else {
        for (int k = 0; k < 3; k++)
            vp[k] = p[k];
    }
    float len = std::sqrt(vp[0] * vp[0] + vp[1] * vp[1] + vp[2] * vp[2]);
    float nDotVp = 0.0f;
    if (len > 0.0f)
        nDotVp = (normal[0] * vp[0] + normal[1] * vp[1] + normal[2] * vp[2]) / len;
    if (nDotVp < 0.0f)
        nDotVp = 0.0f;
    FfRgba c;
    c.r = clamp01(ambient.r * l.sceneAmbient.r + (ambient.r * l.lightAmbient.r + nDotVp * diffuse.r * l.lightDiffuse.r));
    c.g = clamp01(ambient.g * l.sceneAmbient.g + (ambient.g * l.lightAmbient.g + nDotVp * diffuse.g * l.lightDiffuse.g));
    c.b = clamp01(ambient.b * l.sceneAmbient.b + (ambient.b * l.lightAmbient.b + nDotVp * diffuse.b * l.lightDiffuse.b));
    c.a = clamp01(diffuse.a);
    return c;
}

FfRgba ffLitColor(const FfLighting &l, const float eye[3], const float normal[3],
                  FfRgba ambient, FfRgba diffuse)
{
    return litColor(l, eye, normal, ambient, diffuse);
}

std::uint8_t ffToByte(float c)
{
    return static_cast<std::uint8_t>(clamp01(c) * 255.0f + 0.5f);
}

// A line-loop vertex with what its lines need: its distance in front of
// the near plane (z + w, clip units) and, when in front, its device coordinates.
struct LineEnd {
    FfVertex v;
    float front;
    float ndc[3];
};

static LineEnd lineEnd(const FfVertex &v)
{
    LineEnd e;
    e.v = v;
    e.front = v.clip[2] + v.clip[3];
    if (e.front > 0.0f)
        for (int k = 0; k < 3; k++)
            e.ndc[k] = v.clip[k] / v.clip[3];
    return e;
}

// Sized for the largest frame the viewer draws: 8,192 triangles and 4,096
// four-segment loops; a larger one is drawn in several flushes.
enum { MAX_VERTICES = 8192 * 3 + 4096 * 4 * 6 };
static FfVertex vertices[MAX_VERTICES];
static int vertexCount;
static FfDrawSink sink;

static FfMatrix modelview, projection;
static int modelviewIdentity = 1;   // saves its products in the usual case
static float viewportWidth = 1.0f, viewportHeight = 1.0f;   // pixels
static int projectionSelected;
static int lighting, colorMaterial, smooth;
static FfLighting light;
static FfRgba current, matAmbient, matDiffuse;
static float normal[3];

// The primitive under way between ffBegin and ffEnd.
static int inPolygon, inPrimitive, primitiveVertices;
static FfVertex firstVertex, previousVertex;   // of a polygon
static LineEnd firstEnd, previousEnd;          // of a line loop

void ffReset()
{
    vertexCount = 0;
    modelview = projection = FF_IDENTITY;
    modelviewIdentity = 1;
    projectionSelected = 0;
    lighting = colorMaterial = 0;
    smooth = 1;
    light.sceneAmbient = {0.2f, 0.2f, 0.2f, 1.0f};
    light.lightAmbient = {0.0f, 0.0f, 0.0f, 1.0f};
    light.lightDiffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.lightPosition[0] = 0.0f; light.lightPosition[1] = 0.0f;
    light.lightPosition[2] = 1.0f; light.lightPosition[3] = 0.0f;
    current = {1.0f, 1.0f, 1.0f, 1.0f};
    matAmbient = {0.2f, 0.2f, 0.2f, 1.0f};
    matDiffuse = {0.8f, 0.8f, 0.8f, 1.0f};
    normal[0] = 0.0f; normal[1] = 0.0f; normal[2] = 1.0f;
    inPrimitive = 0;
}

void ffSetSink(FfDrawSink s) { sink = s; }

void ffViewport(int width, int height)
{
    viewportWidth = static_cast<float>(width > 0 ? width : 1);
    viewportHeight = static_cast<float>(height > 0 ? height : 1);
}

void ffMatrixMode(int p) { projectionSelected = p; }
void ffLoadMatrix(const FfMatrix &m)
{
    if (projectionSelected) {
        projection = m;
        return;
    }
    modelview = m;
    modelviewIdentity = 1;
    for (int k = 0; k < 16; k++)
        modelviewIdentity &= m.m[k] == FF_IDENTITY.m[k];
}
const FfMatrix &ffCurrentMatrix() { return projectionSelected ? projection : modelview; }

void ffSetLighting(int on) { lighting = on; }
void ffSetSmooth(int on) { smooth = on; }

void ffSetColorMaterial(int on)
{
    colorMaterial = on;
    if (on)
        matAmbient = matDiffuse = current;
}

static FfRgba rgba(const float v[4]) { return FfRgba{v[0], v[1], v[2], v[3]}; }
void ffSetLightAmbient(const float v[4]) { light.lightAmbient = rgba(v); }
void ffSetLightDiffuse(const float v[4]) { light.lightDiffuse = rgba(v); }
void ffSetSceneAmbient(const float v[4]) { light.sceneAmbient = rgba(v); }

static void transform(const FfMatrix &m, const float v[4], float out[4])
{
    for (int r = 0; r < 4; r++)
        out[r] = at(m, r, 0) * v[0] + at(m, r, 1) * v[1] + at(m, r, 2) * v[2] + at(m, r, 3) * v[3];
}

void ffSetLightPosition(const float v[4])
{
    transform(modelview, v, light.lightPosition);
}

void ffColor(float r, float g, float b)
{
    current = {r, g, b, 1.0f};
    if (colorMaterial)
        matAmbient = matDiffuse = current;
}

void ffNormal(float x, float y, float z)
{
    normal[0] = x; normal[1] = y; normal[2] = z;
}

void ffFlush()
{
    if (vertexCount > 0 && sink)
        sink(vertices, vertexCount);
    vertexCount = 0;
}

// Room for n more triangle vertices, flushing first when the buffer is full.
static FfVertex *reserveTriangles(int n)
{
    if (vertexCount + n > MAX_VERTICES)
        ffFlush();
    FfVertex *o = vertices + vertexCount;
    vertexCount += n;
    return o;
}

// The columns (pixels along the major axis) that GL's diamond-exit rule
// lights for a line from (a0, b0) to (a1, b1), window pixels, a the major
// axis and a1 > a0: column c is lit when the line leaves the diamond
// |a - (c + 1/2)| + |b - (r + 1/2)| < 1/2 of the pixel it crosses there
// within the segment, that is a0 < exit(c) <= a1. Sets [first, last].
static void diamondSpan(double a0, double b0, double a1, double b1, double &first, double &last)
{
    double m = (b1 - b0) / (a1 - a0);   // |m| <= 1
    double up = 1.0 + m > 0.0 ? 1.0 / (1.0 + m) : -1.0, down = 1.0 - m > 0.0 ? 1.0 / (1.0 - m) : 0.0;
    auto exitAt = [&](double c) {
        double centre = c + 0.5;
        double b = b0 + m * (centre - a0);
        double d = b - (std::floor(b) + 0.5);   // from the centre of the pixel crossed
        // The larger root t of t + |d + m t| = 1/2, t >= 0.
        double t = (0.5 - d) * up;
        if (!(t >= 0.0 && d + m * t >= 0.0))
            t = (0.5 + d) * down;
        return centre + t;
    };
    // t lies in [0, 1]: a column's exit is at most one pixel past its
    // centre, so only the columns whose centres are the last before each
    // end are in doubt.
    double c0 = std::floor(a0 - 0.5), c1 = std::floor(a1 - 0.5);
    first = exitAt(c0) > a0 ? c0 : c0 + 1.0;
    last = exitAt(c1) <= a1 ? c1 : c1 - 1.0;
}

// A 1-pixel line as the two triangles of the parallelogram that holds the
// centres of the pixels GL's diamond-exit rule lights: one pixel across the
// minor axis, and along the major axis from the first lit column's edge to
// the last one's. Built in normalized device coordinates (w = 1), where
// depth runs linearly along the line as GL interpolates it; first clipped
// to the near plane. Drawn as triangles, a frame's lines and facets go to
// WebGL as one draw in their submission order.
static void emitLine(const LineEnd &a, const LineEnd &b, const FfVertex *colour)
{
    float n[2][3];
    if (a.front > 0.0f && b.front > 0.0f) {
        for (int k = 0; k < 3; k++) {
            n[0][k] = a.ndc[k];
            n[1][k] = b.ndc[k];
        }
    } else {
        if (a.front <= 0.0f && b.front <= 0.0f)
            return;
        float p[2][4];
        for (int k = 0; k < 4; k++) {
            p[0][k] = a.v.clip[k];
            p[1][k] = b.v.clip[k];
        }
        int out = a.front <= 0.0f ? 0 : 1;
        float t = (out == 0 ? a.front : b.front) / (out == 0 ? a.front - b.front : b.front - a.front);
        for (int k = 0; k < 4; k++)
            p[out][k] = p[out][k] + t * (p[1 - out][k] - p[out][k]);
        for (int e = 0; e < 2; e++)
            for (int k = 0; k < 3; k++)
                n[e][k] = p[e][k] / p[e][3];
    }
    // Window pixels, in double, where the ends' pixels are decided.
    double w[2][3];
    for (int e = 0; e < 2; e++) {
        w[e][0] = (n[e][0] + 1.0) * 0.5 * viewportWidth;
        w[e][1] = (n[e][1] + 1.0) * 0.5 * viewportHeight;
        w[e][2] = n[e][2];
    }
    int major = std::fabs(w[1][0] - w[0][0]) >= std::fabs(w[1][1] - w[0][1]) ? 0 : 1, minor = 1 - major;
    double a0 = w[0][major], a1 = w[1][major];
    if (a0 == a1)
        return;
    // Mirrored when it runs toward -major, so that the span is found one way.
    double dir = a1 > a0 ? 1.0 : -1.0;
    double first, last;
    diamondSpan(dir * a0, w[0][minor], dir * a1, w[1][minor], first, last);
    if (last < first)
        return;
    // The span's ends on the major axis are pixel edges, from the start's side.
    double from = dir > 0 ? first : -first, to = dir > 0 ? last + 1.0 : -(last + 1.0);
    double at[2][3];   // per end: major, minor, depth
    const double ends[2] = {from, to};
    double perPixel = 1.0 / (a1 - a0);
    for (int e = 0; e < 2; e++) {
        double share = (ends[e] - a0) * perPixel;
        at[e][0] = ends[e];
        at[e][1] = w[0][minor] + share * (w[1][minor] - w[0][minor]);
        at[e][2] = w[0][2] + share * (w[1][2] - w[0][2]);
    }
    double toDeviceX = 2.0 / viewportWidth, toDeviceY = 2.0 / viewportHeight;
    // A corner: `e` the end, `side` -1 or +1 half a pixel across, in device units.
    auto corner = [&](int e, double side, const FfVertex &c) {
        double along = at[e][0], across = at[e][1] + 0.5 * side;
        double x = major == 0 ? along : across, y = major == 0 ? across : along;
        FfVertex v = {{static_cast<float>(x * toDeviceX - 1.0),
                       static_cast<float>(y * toDeviceY - 1.0),
                       static_cast<float>(at[e][2]), 1.0f},
                      {c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]}};
        return v;
    };
    // Corners 0, 1 at the start, 2, 3 at the end; triangles 0 1 2 and 0 2 3.
    const FfVertex &start = colour ? *colour : a.v, &end = colour ? *colour : b.v;
    FfVertex c0 = corner(0, -1.0, start), c1 = corner(0, 1.0, start);
    FfVertex c2 = corner(1, 1.0, end), c3 = corner(1, -1.0, end);
    FfVertex *o = reserveTriangles(6);
    o[0] = c0; o[1] = c1; o[2] = c2;
    o[3] = c0; o[4] = c2; o[5] = c3;
}

void ffBegin(int polygon)
{
    inPolygon = polygon;
    inPrimitive = 1;
    primitiveVertices = 0;
}

void ffVertex(float x, float y, float z)
{
    if (!inPrimitive)
        return;
    const float object[4] = {x, y, z, 1.0f};
    float eye[4] = {x, y, z, 1.0f};
    if (!modelviewIdentity)
        transform(modelview, object, eye);
    FfVertex out = {};
    if (eye[3] == 1.0f) {
        // A point's usual w of 1: the last column is added as it is (m * 1 is m).
        for (int r = 0; r < 4; r++)
            out.clip[r] = at(projection, r, 0) * eye[0] + at(projection, r, 1) * eye[1] +
                          at(projection, r, 2) * eye[2] + at(projection, r, 3);
    } else {
        transform(projection, eye, out.clip);
    }
    // A flat polygon shows only its first vertex's colour: the others need
    // neither lighting nor a colour.
    bool coloured = smooth || !inPolygon || primitiveVertices == 0;
    FfRgba c = current;
    if (lighting && coloured) {
        float n[3] = {normal[0], normal[1], normal[2]};
        if (!modelviewIdentity)
            for (int r = 0; r < 3; r++)
                n[r] = at(modelview, r, 0) * normal[0] + at(modelview, r, 1) * normal[1] + at(modelview, r, 2) * normal[2];
        // x / 1 is x: the usual w of 1 needs no divisions.
        float e[3] = {eye[0], eye[1], eye[2]};
        if (eye[3] != 1.0f)
            for (int k = 0; k < 3; k++)
                e[k] = eye[k] / eye[3];
        c = litColor(light, e, n, colorMaterial ? current : matAmbient, colorMaterial ? current : matDiffuse);
    }
    if (coloured) {
        out.rgba[0] = ffToByte(c.r);
        out.rgba[1] = ffToByte(c.g);
        out.rgba[2] = ffToByte(c.b);
        out.rgba[3] = ffToByte(c.a);
    }

    int k = primitiveVertices++;
    if (inPolygon) {
        // A fan from the first vertex; flat: the first vertex's colour.
        if (k == 0)
            firstVertex = out;
        if (k >= 2) {
            FfVertex *o = reserveTriangles(3);
            o[0] = firstVertex;
            o[1] = previousVertex;
            o[2] = out;
            if (!smooth)
                for (int c = 0; c < 4; c++)
                    o[1].rgba[c] = o[2].rgba[c] = firstVertex.rgba[c];
        }
        previousVertex = out;
    } else {
        // Flat: each segment takes the colour of its end vertex.
        LineEnd e = lineEnd(out);
        if (k == 0)
            firstEnd = e;
        else
            emitLine(previousEnd, e, smooth ? nullptr : &e.v);
        previousEnd = e;
    }
}

void ffEnd()
{
    if (inPrimitive && !inPolygon && primitiveVertices >= 2) {
        emitLine(previousEnd, firstEnd, smooth ? nullptr : &firstEnd.v);
    }
    inPrimitive = 0;
}
