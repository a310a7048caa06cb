// The browser GL's state and the assembly of polygons and line loops into
// triangles in a fixed-size buffer, flushed to a sink in submission order.
// No allocation: the buffer holds a whole level-6 frame.
#include "web/gl/fixed_function.h"

// Sized for the largest frame the viewer draws: 8,192 triangles and 4,096
// four-segment loops; a larger one is drawn in several flushes.
enum { MAX_VERTICES = 8192 * 3 + 4096 * 4 * 6 };
static FfVertex vertices[MAX_VERTICES];
static int vertexCount;
static FfDrawSink sink;

static FfMatrix modelview, projection;
static int modelviewIdentity = 1;                          // saves its products in the usual case
static float viewportWidth = 1.0f, viewportHeight = 1.0f;  // pixels
static int projectionSelected;
static int lighting, colorMaterial, smooth;
static FfLighting light;
static FfRgba current, matAmbient, matDiffuse;
static float normal[3];

// The primitive under way between ffBegin and ffEnd.
static int inPolygon, inPrimitive, primitiveVertices;
static FfVertex firstVertex, previousVertex;  // of a polygon
static FfLineEnd firstEnd, previousEnd;       // of a line loop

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
    light.lightPosition[0] = 0.0f;
    light.lightPosition[1] = 0.0f;
    light.lightPosition[2] = 1.0f;
    light.lightPosition[3] = 0.0f;
    current = {1.0f, 1.0f, 1.0f, 1.0f};
    matAmbient = {0.2f, 0.2f, 0.2f, 1.0f};
    matDiffuse = {0.8f, 0.8f, 0.8f, 1.0f};
    normal[0] = 0.0f;
    normal[1] = 0.0f;
    normal[2] = 1.0f;
    inPrimitive = 0;
}

void ffSetSink(FfDrawSink s)
{
    sink = s;
}

void ffViewport(int width, int height)
{
    viewportWidth = static_cast<float>(width > 0 ? width : 1);
    viewportHeight = static_cast<float>(height > 0 ? height : 1);
}

void ffMatrixMode(int p)
{
    projectionSelected = p;
}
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
const FfMatrix &ffCurrentMatrix()
{
    return projectionSelected ? projection : modelview;
}

void ffSetLighting(int on)
{
    lighting = on;
}
void ffSetSmooth(int on)
{
    smooth = on;
}

void ffSetColorMaterial(int on)
{
    colorMaterial = on;
    if (on)
        matAmbient = matDiffuse = current;
}

static FfRgba rgba(const float v[4])
{
    return FfRgba{v[0], v[1], v[2], v[3]};
}
void ffSetLightAmbient(const float v[4])
{
    light.lightAmbient = rgba(v);
}
void ffSetLightDiffuse(const float v[4])
{
    light.lightDiffuse = rgba(v);
}
void ffSetSceneAmbient(const float v[4])
{
    light.sceneAmbient = rgba(v);
}

void ffSetLightPosition(const float v[4])
{
    ffTransform(modelview, v, light.lightPosition);
}

void ffColor(float r, float g, float b)
{
    current = {r, g, b, 1.0f};
    if (colorMaterial)
        matAmbient = matDiffuse = current;
}

void ffNormal(float x, float y, float z)
{
    normal[0] = x;
    normal[1] = y;
    normal[2] = z;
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

// A segment of a line loop into the buffer, as its triangles.
static void emitLine(const FfLineEnd &a, const FfLineEnd &b, const FfVertex *colour)
{
    FfVertex t[6];
    int n = ffLineTriangles(a, b, colour, viewportWidth, viewportHeight, t);
    if (n == 0)
        return;
    FfVertex *o = reserveTriangles(n);
    for (int k = 0; k < n; k++)
        o[k] = t[k];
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
        ffTransform(modelview, object, eye);
    FfVertex out = {};
    if (eye[3] == 1.0f) {
        // A point's usual w of 1: the last column is added as it is (m * 1 is m).
        for (int r = 0; r < 4; r++)
            out.clip[r] = ffAt(projection, r, 0) * eye[0] + ffAt(projection, r, 1) * eye[1] +
                ffAt(projection, r, 2) * eye[2] + ffAt(projection, r, 3);
    } else {
        ffTransform(projection, eye, out.clip);
    }
    // A flat polygon shows only its first vertex's colour: the others need
    // neither lighting nor a colour.
    bool coloured = smooth || !inPolygon || primitiveVertices == 0;
    FfRgba c = current;
    if (lighting && coloured) {
        float n[3] = {normal[0], normal[1], normal[2]};
        if (!modelviewIdentity)
            for (int r = 0; r < 3; r++)
                n[r] = ffAt(modelview, r, 0) * normal[0] + ffAt(modelview, r, 1) * normal[1] +
                    ffAt(modelview, r, 2) * normal[2];
        // x / 1 is x: the usual w of 1 needs no divisions.
        float e[3] = {eye[0], eye[1], eye[2]};
        if (eye[3] != 1.0f)
            for (int k = 0; k < 3; k++)
                e[k] = eye[k] / eye[3];
        c = ffLitColor(light, e, n, colorMaterial ? current : matAmbient, colorMaterial ? current : matDiffuse);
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
        FfLineEnd e = ffLineEnd(out);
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
