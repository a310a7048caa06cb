// The browser's CPU GL layer against Mesa, the real fixed-function pipeline,
// on the private X server the test runner provides: lit vertex colours, the
// provoking vertex under flat shading, the camera's matrices and clip space.
#include <gtest/gtest.h>

#include <GL/glut.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "web/gl/fixed_function.h"

namespace
{

constexpr int SIZE = 600;  // window and viewport, pixels

// The viewer's light and material state (light 0, model ambient, colour
// material), given to Mesa and to the layer through their own calls.
const GLfloat LIGHT_AMBIENT[4] = {0.2f, 0.2f, 0.2f, 1.0f};
const GLfloat LIGHT_DIFFUSE[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const GLfloat LIGHT_POSITION[4] = {5.0f, -9.0f, 20.0f, 1.0f};
const GLfloat MODEL_AMBIENT[4] = {0.2f, 0.2f, 0.2f, 1.0f};

// The viewer's colours.
const float GREEN[3] = {0.1f, 0.8f, 0.1f};
const float BROWN[3] = {0.6f, 0.5f, 0.3f};
const float WHITE[3] = {1.0f, 1.0f, 1.0f};
const float GREY[3] = {0.1f, 0.1f, 0.1f};

// A vertex as the viewer submits it: colour, then normal, then position.
struct Vertex {
    float position[3];
    float normal[3];  // unit length, as the viewer's facet normals are
    const float *colour;
};

Vertex vertex(float x, float y, float z, double nx, double ny, double nz, const float *colour)
{
    double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    return Vertex{
        {x, y, z}, {static_cast<float>(nx / len), static_cast<float>(ny / len), static_cast<float>(nz / len)}, colour};
}

// Column-major glOrtho matrix, loaded identically into both pipelines.
FfMatrix ortho(double l, double r, double b, double t, double n, double f)
{
    FfMatrix m = {};
    m.m[0] = static_cast<float>(2.0 / (r - l));
    m.m[5] = static_cast<float>(2.0 / (t - b));
    m.m[10] = static_cast<float>(-2.0 / (f - n));
    m.m[12] = static_cast<float>(-(r + l) / (r - l));
    m.m[13] = static_cast<float>(-(t + b) / (t - b));
    m.m[14] = static_cast<float>(-(f + n) / (f - n));
    m.m[15] = 1.0f;
    return m;
}

class MesaWindow : public ::testing::Environment
{
public:
    void SetUp() override
    {
        int argc = 1;
        char name[] = "fixed-function-test";
        char *argv[] = {name, nullptr};
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
        glutInitWindowSize(SIZE, SIZE);
        glutCreateWindow("fixed-function-test");
        glViewport(0, 0, SIZE, SIZE);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
    }
};

// Mesa in the viewer's lighting state, with `projection` and the modelview
// the identity, as the viewer keeps it.
void mesaState(const FfMatrix &projection, int lit, GLenum shade)
{
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection.m);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_AMBIENT, LIGHT_AMBIENT);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, LIGHT_DIFFUSE);
    glLightfv(GL_LIGHT0, GL_POSITION, LIGHT_POSITION);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, MODEL_AMBIENT);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    if (lit)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glShadeModel(shade);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

// The layer in the same state, from its initial one.
void layerState(const FfMatrix &projection, int lit, int smooth)
{
    ffReset();
    ffViewport(600, 600);
    ffMatrixMode(1);
    ffLoadMatrix(projection);
    ffMatrixMode(0);
    ffLoadMatrix(FF_IDENTITY);
    ffSetLightAmbient(LIGHT_AMBIENT);
    ffSetLightDiffuse(LIGHT_DIFFUSE);
    ffSetLightPosition(LIGHT_POSITION);
    ffSetSceneAmbient(MODEL_AMBIENT);
    ffSetColorMaterial(1);
    ffSetLighting(lit);
    ffSetSmooth(smooth);
}

// The triangles the layer hands to its sink, in order.
std::vector<FfVertex> captured;

void capture(const FfVertex *v, int n)
{
    captured.insert(captured.end(), v, v + n);
}

void layerDraw(int polygon, const std::vector<Vertex> &vs)
{
    captured.clear();
    ffSetSink(capture);
    ffBegin(polygon);
    for (const Vertex &v : vs) {
        ffColor(v.colour[0], v.colour[1], v.colour[2]);
        ffNormal(v.normal[0], v.normal[1], v.normal[2]);
        ffVertex(v.position[0], v.position[1], v.position[2]);
    }
    ffEnd();
    ffFlush();
}

void mesaDraw(GLenum mode, const std::vector<Vertex> &vs)
{
    glBegin(mode);
    for (const Vertex &v : vs) {
        glColor3fv(v.colour);
        glNormal3fv(v.normal);
        glVertex3fv(v.position);
    }
    glEnd();
}

// Mesa's feedback for points: per vertex window x, y, z and RGBA.
struct Feedback {
    float window[3];
    float rgba[4];
};

std::vector<Feedback> mesaFeedback(const std::vector<Vertex> &vs)
{
    static GLfloat buffer[4096];
    glFeedbackBuffer(4096, GL_3D_COLOR, buffer);
    glRenderMode(GL_FEEDBACK);
    mesaDraw(GL_POINTS, vs);
    int n = glRenderMode(GL_RENDER);
    std::vector<Feedback> out;
    for (int k = 0; k + 8 <= n; k += 8) {
        EXPECT_EQ(buffer[k], static_cast<GLfloat>(GL_POINT_TOKEN));
        Feedback f;
        std::memcpy(f.window, &buffer[k + 1], sizeof f.window);
        std::memcpy(f.rgba, &buffer[k + 4], sizeof f.rgba);
        out.push_back(f);
    }
    return out;
}

std::vector<std::uint8_t> mesaPixels()
{
    glFinish();
    std::vector<std::uint8_t> p(SIZE * SIZE * 4);
    glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

const std::uint8_t *pixelAt(const std::vector<std::uint8_t> &p, double wx, double wy)
{
    int x = static_cast<int>(std::floor(wx)), y = static_cast<int>(std::floor(wy));
    EXPECT_TRUE(x >= 0 && x < SIZE && y >= 0 && y < SIZE) << wx << ", " << wy;
    x = std::clamp(x, 0, SIZE - 1);
    y = std::clamp(y, 0, SIZE - 1);
    return &p[(static_cast<std::size_t>(y) * SIZE + x) * 4];
}

// Window coordinates of a clip-space vertex under the full-window viewport
// and the default depth range.
void toWindow(const float clip[4], double out[3])
{
    for (int k = 0; k < 3; k++)
        out[k] = (clip[k] / static_cast<double>(clip[3]) + 1.0) * (k < 2 ? SIZE / 2.0 : 0.5);
}

int byteOf(float c)
{
    return static_cast<int>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0));
}

// An 8-bit value against Mesa's, for a colour whose float Mesa gives as
// `reference`: equal, except within 1 where reference * 255 lies so near a
// half that float round-off may tip it either way.
void expectByte(int ours, int mesa, float reference, const char *what, int component)
{
    double scaled = std::clamp(reference, 0.0f, 1.0f) * 255.0;
    bool nearHalf = std::fabs(scaled - std::floor(scaled) - 0.5) < 0.01;
    EXPECT_LE(std::abs(ours - mesa), nearHalf ? 1 : 0) << what << ", component " << component;
}

// Distance in units in the last place between two floats of equal sign.
long ulps(float a, float b)
{
    std::int32_t ia, ib;
    std::memcpy(&ia, &a, sizeof ia);
    std::memcpy(&ib, &b, sizeof ib);
    if ((ia < 0) != (ib < 0))
        return a == b ? 0 : 1L << 30;
    return std::labs(static_cast<long>(ia) - static_cast<long>(ib));
}

// Vertices that a wrong lighting equation gets wrong: slanted and back-facing
// normals, vertices beside the light (where a directional light would differ
// most) and far from it, colours that saturate, each of the viewer's colours.
// In the box of litBox() no two of them, drawn 3 pixels wide, overlap.
std::vector<Vertex> lightingTable()
{
    return {
        vertex(0.0f, 0.0f, 0.0f, 0, 0, 1, GREEN),            // level ground
        vertex(0.5f, -0.25f, 1.2f, 0.3, -0.5, 0.8, BROWN),   // flank toward the light
        vertex(-0.75f, 0.6f, 0.4f, -0.6, 0.2, 0.77, WHITE),  // flank away from it
        vertex(-0.3f, -0.9f, 0.05f, 0.1, 0.05, 0.99, GREY),  // outline colour
        vertex(0.9f, 0.9f, 1.9f, 5, -9, 20, WHITE),          // facing the light: clamps at 1
        vertex(0.2f, 0.7f, 0.0f, 0, 0, -1, GREEN),           // back-facing: ambient only
        vertex(-0.6f, -0.2f, 0.3f, -5, 9, -20, BROWN),       // facing away exactly
        vertex(1.0f, -1.0f, 0.0f, 20, 0, -5, WHITE),         // grazing: n . VP near 0
        vertex(4.0f, -9.0f, 20.0f, 1, 0, 0, GREEN),          // beside the light, lit sideways
        vertex(5.0f, -9.0f, 17.0f, 0, 0.6, 0.8, BROWN),      // below the light
        vertex(6.5f, -7.0f, 21.0f, -1, -1, -0.2, WHITE),     // just past it
        vertex(-40.0f, 40.0f, -30.0f, 0, 0, 1, GREEN),       // far away
        vertex(30.0f, 35.0f, 10.0f, -0.2, -0.9, 0.3, GREY),  // far, slanted
        vertex(-25.0f, -30.0f, 5.0f, 0.7, 0.1, 0.7, WHITE),  // far, toward the light
    };
}

const FfMatrix &litBox()
{
    static const FfMatrix m = ortho(-50, 50, -50, 50, -50, 50);
    return m;
}

// Feedback gives Mesa's lit colours in float and where the points land; the
// same points drawn 3 pixels wide give its 8-bit values.
TEST(Lighting, VertexColoursEqualMesas)
{
    std::vector<Vertex> table = lightingTable();
    mesaState(litBox(), 1, GL_SMOOTH);
    std::vector<Feedback> mesa = mesaFeedback(table);
    ASSERT_EQ(mesa.size(), table.size());
    for (std::size_t a = 0; a < mesa.size(); a++)
        for (std::size_t b = a + 1; b < mesa.size(); b++)
            ASSERT_GE(std::max(std::fabs(mesa[a].window[0] - mesa[b].window[0]),
                               std::fabs(mesa[a].window[1] - mesa[b].window[1])),
                      3.0f)
                << "rows " << a << " and " << b << " would share pixels";
    glClear(GL_COLOR_BUFFER_BIT);
    glPointSize(3.0f);
    mesaDraw(GL_POINTS, table);
    glPointSize(1.0f);
    std::vector<std::uint8_t> pixels = mesaPixels();

    // One smooth polygon: its fan's triangles (0, k - 1, k) carry vertex 0
    // and 1 in the first triangle and vertex k >= 2 last in triangle k - 2.
    layerState(litBox(), 1, 1);
    layerDraw(1, table);
    ASSERT_EQ(captured.size(), 3 * (table.size() - 2));

    FfLighting viewerLight = {
        {0.2f, 0.2f, 0.2f, 1.0f}, {0.2f, 0.2f, 0.2f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {5.0f, -9.0f, 20.0f, 1.0f}};
    double maxFloat = 0, maxWindow = 0;
    int maxByte = 0;
    for (std::size_t k = 0; k < table.size(); k++) {
        SCOPED_TRACE(::testing::Message() << "table row " << k);
        const Vertex &v = table[k];
        FfRgba c = {v.colour[0], v.colour[1], v.colour[2], 1.0f};
        FfRgba lit = ffLitColor(viewerLight, v.position, v.normal, c, c);
        const float ours[4] = {lit.r, lit.g, lit.b, lit.a};
        const FfVertex &out = k < 2 ? captured[k] : captured[3 * (k - 2) + 2];
        double window[3];
        toWindow(out.clip, window);
        const std::uint8_t *pixel = pixelAt(pixels, mesa[k].window[0], mesa[k].window[1]);
        for (int i = 0; i < 4; i++) {
            EXPECT_NEAR(ours[i], mesa[k].rgba[i], 1e-5) << "component " << i;
            expectByte(out.rgba[i], pixel[i], mesa[k].rgba[i], "8-bit against Mesa's pixel", i);
            maxFloat = std::max(maxFloat, std::fabs(static_cast<double>(ours[i]) - mesa[k].rgba[i]));
            maxByte = std::max(maxByte, std::abs(out.rgba[i] - pixel[i]));
        }
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(window[i], mesa[k].window[i], i < 2 ? 1e-3 : 1e-6) << "window axis " << i;
            maxWindow = std::max(maxWindow, std::fabs(window[i] - mesa[k].window[i]));
        }
    }
    std::printf("lit colours vs Mesa: max float difference %.3g, max 8-bit difference %d, "
                "max window-coordinate difference %.3g\n",
                maxFloat, maxByte, maxWindow);
}

// Pixel x, y (a centre at +0.5) as a point of the box below.
constexpr double PIXELS_PER_UNIT = 100.0;
float unit(double px)
{
    return static_cast<float>(px / PIXELS_PER_UNIT - 3.0);
}

const FfMatrix &flatBox()
{
    static const FfMatrix m = ortho(-3, 3, -3, 3, -10, 10);
    return m;
}

struct FlatCase {
    const char *name;
    int polygon;  // 1 GL_POLYGON, 0 GL_LINE_LOOP
    std::vector<Vertex> vertices;
};

// Every vertex with its own normal and colour, so each lights differently
// and a wrong provoking vertex shows. Loops run along pixel centres, so the
// pixel under a segment's midpoint is the segment's.
std::vector<FlatCase> flatTable()
{
    std::vector<FlatCase> cases;
    cases.push_back({"facet triangle",
                     1,
                     {vertex(unit(100), unit(100), 0.3f, 0.3, -0.5, 0.8, GREEN),
                      vertex(unit(500), unit(150), 0.1f, -0.6, 0.2, 0.77, BROWN),
                      vertex(unit(250), unit(520), 1.8f, 0, 0, 1, WHITE)}});
    std::vector<Vertex> pentagon;
    const float *colours[] = {WHITE, GREEN, BROWN, GREY, GREEN};
    for (int k = 0; k < 5; k++) {
        double a = 2.0 * M_PI * k / 5.0;
        pentagon.push_back(vertex(unit(300 + 250 * std::cos(a)), unit(300 + 250 * std::sin(a)), 0.2f * k, std::cos(a),
                                  std::sin(a), 1.5, colours[k]));
    }
    cases.push_back({"pentagon", 1, pentagon});
    cases.push_back({"cell outline",
                     0,
                     {vertex(unit(100.5), unit(100.5), 0.0f, 0.3, -0.5, 0.8, GREY),
                      vertex(unit(400.5), unit(100.5), 0.5f, 0, 0, 1, GREEN),
                      vertex(unit(400.5), unit(400.5), 1.0f, -0.6, 0.2, 0.77, BROWN),
                      vertex(unit(100.5), unit(400.5), 1.5f, 0.5, 0.5, 0.7, WHITE)}});
    cases.push_back({"three-vertex loop",
                     0,
                     {vertex(unit(50.5), unit(500.5), 0.0f, 0, 0, 1, WHITE),
                      vertex(unit(550.5), unit(500.5), 0.0f, 0.3, -0.5, 0.8, BROWN),
                      vertex(unit(550.5), unit(50.5), 0.0f, -0.2, -0.9, 0.3, GREEN)}});
    return cases;
}

// GL_POLYGON takes vertex 1's colour; segment i of a line loop that of
// vertex i + 1, the closing one that of vertex 1. Mesa's feedback carries
// unshaded vertex colours, so Mesa's rule is read from its pixels: each
// triangle's centroid and each segment's midpoint must show Mesa's lit
// colour of the rule's vertex, and the layer's colour for that primitive.
TEST(FlatShading, ProvokingVertexAsMesaDraws)
{
    for (const FlatCase &fc : flatTable()) {
        SCOPED_TRACE(fc.name);
        const std::vector<Vertex> &vs = fc.vertices;
        const std::size_t n = vs.size();
        mesaState(flatBox(), 1, GL_SMOOTH);
        std::vector<Feedback> lit = mesaFeedback(vs);
        ASSERT_EQ(lit.size(), n);
        for (std::size_t a = 0; a < n; a++)
            for (std::size_t b = a + 1; b < n; b++) {
                bool same = true;
                for (int i = 0; i < 3; i++)
                    same = same && byteOf(lit[a].rgba[i]) == byteOf(lit[b].rgba[i]);
                ASSERT_FALSE(same) << "vertices " << a << " and " << b << " light alike";
            }

        mesaState(flatBox(), 1, GL_FLAT);
        glClear(GL_COLOR_BUFFER_BIT);
        mesaDraw(fc.polygon ? GL_POLYGON : GL_LINE_LOOP, vs);
        std::vector<std::uint8_t> pixels = mesaPixels();

        layerState(flatBox(), 1, 0);
        layerDraw(fc.polygon, vs);
        // A polygon as a fan of triangles, a segment as a parallelogram of two.
        const int per = fc.polygon ? 3 : 6;
        const std::size_t primitives = fc.polygon ? n - 2 : n;
        ASSERT_EQ(captured.size(), per * primitives);

        for (std::size_t p = 0; p < primitives; p++) {
            SCOPED_TRACE(::testing::Message() << "primitive " << p);
            const FfVertex *out = &captured[per * p];
            double centre[2] = {0, 0};
            for (int k = 0; k < per; k++) {
                double w[3];
                toWindow(out[k].clip, w);
                centre[0] += w[0] / per;
                centre[1] += w[1] / per;
                for (int i = 0; i < 4; i++)
                    EXPECT_EQ(out[k].rgba[i], out[0].rgba[i]) << "flat primitive with mixed colours";
            }
            if (!fc.polygon) {
                // The parallelogram sits half a pixel back along the major
                // axis: forward again, to the segment's own midpoint.
                double from[3], to[3];
                toWindow(out[0].clip, from);
                toWindow(out[2].clip, to);
                double d[2] = {to[0] - from[0], to[1] - from[1]};
                double major = std::max(std::fabs(d[0]), std::fabs(d[1]));
                centre[0] += d[0] * 0.5 / major;
                centre[1] += d[1] * 0.5 / major;
            }
            const std::size_t provoking = fc.polygon ? 0 : (p + 1) % n;
            const std::uint8_t *pixel = pixelAt(pixels, centre[0], centre[1]);
            for (int i = 0; i < 3; i++) {
                float reference = lit[provoking].rgba[i];
                expectByte(byteOf(reference), pixel[i], reference, "Mesa's pixel against the rule's vertex", i);
                expectByte(out[0].rgba[i], pixel[i], reference, "layer against Mesa's pixel", i);
            }
        }
    }
}

struct Camera {
    int azimuth, elevation, twist;
    float zoom;
};

// The start-up view, drag extremes, angles past a turn and negative ones.
const Camera CAMERAS[] = {
    {30, 60, 0, -11.0f},     {0, 0, 0, -6.0f},        {-30, 90, 0, -16.0f}, {330, 60, 45, -8.6f},
    {123, -37, 270, -13.4f}, {-273, 179, -91, -6.2f}, {3, 3, 3, -10.0f},    {720, 45, -15, -12.2f},
};

// Terrain points near the centre, inside every camera's view.
const float CAMERA_POINTS[][3] = {
    {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.9f}, {0.3125f, -0.25f, 0.7f}, {-0.4f, 0.35f, 0.1f}, {0.1f, 0.4f, 1.2f},
};

// The camera's calls, in the viewer's order, into Mesa's projection matrix
// and into the layer's; then points through both pipelines to the window.
TEST(Camera, MatricesAndWindowCoordinatesEqualMesas)
{
    long maxUlps = 0;
    double maxWindow = 0;
    for (const Camera &cam : CAMERAS) {
        SCOPED_TRACE(::testing::Message() << "azimuth " << cam.azimuth << " elevation " << cam.elevation << " twist "
                                          << cam.twist << " zoom " << cam.zoom);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(15.0, 1.0, 1.0, 100.0);
        glTranslated(0.0, 0.0, cam.zoom);
        glRotated(-cam.twist, 0.0, 0.0, 1.0);
        glRotated(-cam.elevation, 1.0, 0.0, 0.0);
        glRotated(cam.azimuth, 0.0, 0.0, 1.0);
        glTranslated(0.0, 0.0, -0.8);
        FfMatrix mesa;
        glGetFloatv(GL_PROJECTION_MATRIX, mesa.m);

        FfMatrix ours = ffPerspective(FF_IDENTITY, 15.0, 1.0, 1.0, 100.0);
        ours = ffTranslate(ours, 0.0, 0.0, cam.zoom);
        ours = ffRotate(ours, -cam.twist, 0.0, 0.0, 1.0);
        ours = ffRotate(ours, -cam.elevation, 1.0, 0.0, 0.0);
        ours = ffRotate(ours, cam.azimuth, 0.0, 0.0, 1.0);
        ours = ffTranslate(ours, 0.0, 0.0, -0.8);
        for (int i = 0; i < 16; i++) {
            long d = ulps(ours.m[i], mesa.m[i]);
            // Entries that cancel to about zero compare absolutely.
            if (std::fabs(mesa.m[i]) > 1e-6f)
                EXPECT_LE(d, 1) << "element " << i << ": " << ours.m[i] << " vs " << mesa.m[i];
            else
                EXPECT_NEAR(ours.m[i], mesa.m[i], 1e-6) << "element " << i;
            maxUlps = std::max(maxUlps, std::fabs(mesa.m[i]) > 1e-6f ? d : 0L);
        }

        std::vector<Vertex> points;
        for (const auto &p : CAMERA_POINTS)
            points.push_back(vertex(p[0], p[1], p[2], 0, 0, 1, GREEN));
        mesaState(mesa, 0, GL_SMOOTH);
        std::vector<Feedback> fb = mesaFeedback(points);
        ASSERT_EQ(fb.size(), points.size());
        layerState(ours, 0, 1);
        layerDraw(1, points);
        ASSERT_EQ(captured.size(), 3 * (points.size() - 2));
        for (std::size_t k = 0; k < points.size(); k++) {
            const FfVertex &out = k < 2 ? captured[k] : captured[3 * (k - 2) + 2];
            double w[3];
            toWindow(out.clip, w);
            for (int i = 0; i < 3; i++) {
                EXPECT_NEAR(w[i], fb[k].window[i], i < 2 ? 1e-3 : 1e-6) << "point " << k << " axis " << i;
                maxWindow = std::max(maxWindow, std::fabs(w[i] - fb[k].window[i]));
            }
        }
    }
    std::printf("camera vs Mesa: max matrix difference %ld ulp, max window-coordinate difference %.3g\n", maxUlps,
                maxWindow);
}

}  // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Opened only when tests run, not when CTest lists them.
    ::testing::AddGlobalTestEnvironment(new MesaWindow);
    return RUN_ALL_TESTS();
}

namespace
{

// Whether the window point (x, y) is inside the triangle a b c, by the signs
// of its edge functions; points on an edge count as inside.
bool inside(const double a[3], const double b[3], const double c[3], double x, double y)
{
    auto edge = [&](const double p[3], const double q[3]) {
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0]);
    };
    double e0 = edge(a, b), e1 = edge(b, c), e2 = edge(c, a);
    return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
}

// Whether (x, y) lies within `eps` pixels of the outline of the
// parallelogram whose corners are w[0], w[1], w[2], w[5].
bool nearEdge(const double w[6][3], double x, double y, double eps)
{
    const double *c[4] = {w[0], w[1], w[2], w[5]};
    for (int k = 0; k < 4; k++) {
        const double *p = c[k], *q = c[(k + 1) % 4];
        double ex = q[0] - p[0], ey = q[1] - p[1];
        double len = std::sqrt(ex * ex + ey * ey);
        double along = ((x - p[0]) * ex + (y - p[1]) * ey) / len;
        double across = std::fabs((x - p[0]) * ey - (y - p[1]) * ex) / len;
        if (across < eps && along > -eps && along < len + eps)
            return true;
    }
    return false;
}

}  // namespace

// The layer's lines are the two triangles of a parallelogram, meant to cover
// the pixel centres that GL's diamond-exit rule gives a 1-pixel line. Mesa
// draws the same lines as lines; the pixel sets must be the same. Ends lie
// off pixel centres and diamond corners, so that no pixel is a tie.
TEST(Lines, CoverThePixelsMesaDraws)
{
    struct Segment {
        double x0, y0, x1, y1;  // window pixels
    };
    const Segment table[] = {
        {100.31, 200.17, 400.73, 260.09},  // x-major, rightward, rising; the end pixel lit
        {400.73, 260.09, 100.31, 200.17},  // the same, drawn back
        {50.23, 550.36, 550.81, 500.42},   // shallow, falling
        {300.17, 40.29, 330.62, 560.83},   // y-major, upward
        {330.62, 560.83, 300.17, 40.29},   // the same, downward
        {120.34, 480.21, 470.13, 130.37},  // near the diagonal
        {200.11, 300.36, 210.42, 300.22},  // short
        {250.93, 250.88, 260.07, 251.04},  // ends in pixel corners, outside every diamond
    };
    for (const Segment &seg : table) {
        SCOPED_TRACE(::testing::Message() << seg.x0 << "," << seg.y0 << " to " << seg.x1 << "," << seg.y1);
        std::vector<Vertex> ends = {vertex(unit(seg.x0), unit(seg.y0), 0.0f, 0, 0, 1, WHITE),
                                    vertex(unit(seg.x1), unit(seg.y1), 0.0f, 0, 0, 1, WHITE)};
        mesaState(flatBox(), 0, GL_FLAT);
        glClear(GL_COLOR_BUFFER_BIT);
        mesaDraw(GL_LINES, ends);
        std::vector<std::uint8_t> pixels = mesaPixels();

        // A loop of two vertices draws the segment there and back: the first
        // parallelogram alone is the segment from its start.
        layerState(flatBox(), 0, 0);
        layerDraw(0, ends);
        ASSERT_EQ(captured.size(), 12u);
        double w[6][3];
        for (int k = 0; k < 6; k++)
            toWindow(captured[k].clip, w[k]);

        int mesaCount = 0, ours = 0, differ = 0;
        for (int y = 0; y < SIZE; y++)
            for (int x = 0; x < SIZE; x++) {
                bool lit = pixels[(static_cast<std::size_t>(y) * SIZE + x) * 4] > 127;
                double cx = x + 0.5, cy = y + 0.5;
                bool covered = inside(w[0], w[1], w[2], cx, cy) || inside(w[3], w[4], w[5], cx, cy);
                mesaCount += lit;
                ours += covered;
                // Mesa snaps ends to 1/256 pixel: a centre nearer than
                // that to the parallelogram's edge is a tie either may take.
                if (lit != covered && !nearEdge(w, cx, cy, 1.0 / 256))
                    differ++;
            }
        EXPECT_GE(mesaCount, 5);
        EXPECT_EQ(differ, 0) << "Mesa lit " << mesaCount << " pixels, the layer covers " << ours;
    }
}
