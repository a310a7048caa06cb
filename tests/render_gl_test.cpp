// The camera and the drawing on a real Mesa context: the projection matrix
// read back, and the primitives captured in GL feedback mode.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include <GL/gl.h>

#include "render/render.h"
#include "terrain/terrain.h"
#include "tests/gl_context.h"
#include "tests/matrix.h"

static void expectMatrixNear(const GLdouble *got, const Mat4 &want, const char *what)
{
    for (int k = 0; k < 16; k++)
        EXPECT_NEAR(got[k], want.m[k], 1e-5 * (1.0 + std::fabs(want.m[k]))) << what << " element " << k;
}

TEST(Camera, LoadsTheWholeViewIntoTheProjectionMatrix)
{
    struct Case {
        int azimuth, elevation, twist;
        float zoom;
    };
    const Case cases[] = {{30, 60, 0, -11.0f}, {-357, 177, -90, -6.0f}, {0, 0, 0, -16.0f}, {123, -45, 351, -8.5f}};
    // A modelview that is not the identity, to show that the camera leaves it alone.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(1.0, 2.0, 3.0);
    GLdouble modelBefore[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelBefore);
    for (const Case &c : cases) {
        setCameraFrom(c.azimuth, c.elevation, c.twist, c.zoom);
        GLdouble projection[16], model[16];
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        expectMatrixNear(projection, cameraMatrix(c.azimuth, c.elevation, c.twist, c.zoom), "projection");
        for (int k = 0; k < 16; k++)
            EXPECT_EQ(model[k], modelBefore[k]);
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
    }
    glLoadIdentity();
}

TEST(Camera, EquivalentAzimuthsGiveTheSameView)
{
    GLdouble a[16], b[16];
    setCameraFrom(-30, 60, 0, -11.0f);
    glGetDoublev(GL_PROJECTION_MATRIX, a);
    setCameraFrom(330, 60, 0, -11.0f);
    glGetDoublev(GL_PROJECTION_MATRIX, b);
    for (int k = 0; k < 16; k++)
        EXPECT_NEAR(a[k], b[k], 1e-5 * (1.0 + std::fabs(a[k])));  // GL keeps floats
}

// What one drawTerrainWith call sends down the pipeline.
struct Captured {
    struct Vertex {
        float x, y, z, r, g, b;
    };
    std::vector<std::vector<Vertex>> polygons;
    std::vector<std::pair<Vertex, Vertex>> lines;
};

static GLfloat feedback[1 << 20];

// Orthographic view of the whole grid: -2..2 onto 600 x 600 pixels, nothing clipped.
static void worldToWindow(float x, float y, float &wx, float &wy)
{
    wx = (x + 2.0f) / 4.0f * 600.0f;
    wy = (y + 2.0f) / 4.0f * 600.0f;
}

static Captured capture(int level, int colored, int mountain, bool lit)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (!lit)
        glDisable(GL_LIGHTING);
    glFeedbackBuffer(sizeof feedback / sizeof feedback[0], GL_3D_COLOR, feedback);
    glRenderMode(GL_FEEDBACK);
    drawTerrainWith(level, colored, mountain);
    GLint n = glRenderMode(GL_RENDER);
    glEnable(GL_LIGHTING);

    Captured out;
    auto vertex = [&](GLint &k) {
        Captured::Vertex v{feedback[k],     feedback[k + 1], feedback[k + 2],
                           feedback[k + 3], feedback[k + 4], feedback[k + 5]};
        k += 7;
        return v;
    };
    EXPECT_GT(n, 0);
    for (GLint k = 0; k < n;) {
        GLint token = static_cast<GLint>(feedback[k++]);
        if (token == GL_POLYGON_TOKEN) {
            int count = static_cast<int>(feedback[k++]);
            std::vector<Captured::Vertex> polygon;
            for (int v = 0; v < count; v++)
                polygon.push_back(vertex(k));
            out.polygons.push_back(polygon);
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            Captured::Vertex a = vertex(k);
            Captured::Vertex b = vertex(k);
            out.lines.push_back({a, b});
        } else {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
    }
    return out;
}

// One key per undirected segment, from window positions quantised to 1/16 pixel.
static std::pair<long, long> edgeKey(const Captured::Vertex &a, const Captured::Vertex &b)
{
    long ka = std::lround(a.x * 16) * 100000 + std::lround(a.y * 16);
    long kb = std::lround(b.x * 16) * 100000 + std::lround(b.y * 16);
    return ka < kb ? std::make_pair(ka, kb) : std::make_pair(kb, ka);
}

TEST(DrawTerrain, TwoTrianglesPerCellAndOutlinesOnlyInLandscape)
{
    for (int level = 1; level <= 6; level++) {
        for (int mountain = 0; mountain <= 1; mountain++) {
            seedRandom(10u + level);
            generateTerrainWith(level, 0.6f, mountain);
            Captured c = capture(level, 1, mountain, true);
            size_t cells = size_t(1) << (2 * level);
            EXPECT_EQ(c.polygons.size(), 2 * cells) << "level " << level;
            for (const auto &p : c.polygons)
                ASSERT_EQ(p.size(), 3u);
            // Mesa may split a line loop where its vertex buffer wraps, so
            // compare the set of edges drawn with the lattice's cell edges.
            std::set<std::pair<long, long>> drawn;
            for (const auto &l : c.lines)
                drawn.insert(edgeKey(l.first, l.second));
            size_t side = size_t(1) << level;
            EXPECT_EQ(drawn.size(), mountain ? 0 : 2 * side * (side + 1)) << "level " << level;
            EXPECT_GE(c.lines.size(), mountain ? 0 : 4 * cells) << "level " << level;
        }
    }
}

// A hand-made level-1 grid whose four cells fall in known colour bands:
// highest corners 0.49 (brown), 0.5 (green), 1.7f (white), 1.6999999f (green).
class BandFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetGrid();
        const float z[3][3] = {{0.0f, 0.2f, 0.5f}, {0.49f, 0.3f, 0.1f}, {1.7f, 0.0f, 1.6999999f}};
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++)
                heightGrid[r * 32][c * 32] = Point3{-1.0f + c, 1.0f - r, z[r][c]};
    }
};

static void expectColor(const Captured::Vertex &v, float r, float g, float b, const char *what)
{
    EXPECT_NEAR(v.r, r, 1e-3) << what;
    EXPECT_NEAR(v.g, g, 1e-3) << what;
    EXPECT_NEAR(v.b, b, 1e-3) << what;
}

TEST_F(BandFixture, CellsInRowOrderSplitAlongTheDiagonalWithBandColours)
{
    Captured c = capture(1, 1, 0, false);
    ASSERT_EQ(c.polygons.size(), 8u);
    ASSERT_EQ(c.lines.size(), 16u);
    const float band[4][3] = {{0.6f, 0.5f, 0.3f}, {0.1f, 0.8f, 0.1f}, {1, 1, 1}, {0.1f, 0.8f, 0.1f}};
    const int origin[4][2] = {{0, 0}, {0, 32}, {32, 0}, {32, 32}};
    for (int cell = 0; cell < 4; cell++) {
        int i = origin[cell][0], j = origin[cell][1];
        Point3 corner[4] = {heightGrid[i][j], heightGrid[i + 32][j], heightGrid[i + 32][j + 32],
                            heightGrid[i][j + 32]};  // A, B, C, D
        const int order[2][3] = {{0, 1, 2}, {2, 3, 0}};
        for (int t = 0; t < 2; t++) {
            // GL may start the reported triangle at any vertex; the winding stays.
            const auto &poly = c.polygons[cell * 2 + t];
            float x0, y0;
            worldToWindow(corner[order[t][0]].x, corner[order[t][0]].y, x0, y0);
            int start = 0;
            while (start < 3 && !(std::fabs(poly[start].x - x0) < 1e-3 && std::fabs(poly[start].y - y0) < 1e-3))
                start++;
            ASSERT_LT(start, 3) << "cell " << cell << " triangle " << t;
            for (int v = 0; v < 3; v++) {
                float wx, wy;
                worldToWindow(corner[order[t][v]].x, corner[order[t][v]].y, wx, wy);
                const auto &got = poly[(start + v) % 3];
                EXPECT_NEAR(got.x, wx, 1e-3) << "cell " << cell << " triangle " << t;
                EXPECT_NEAR(got.y, wy, 1e-3) << "cell " << cell << " triangle " << t;
                expectColor(got, band[cell][0], band[cell][1], band[cell][2], "band");
            }
        }
        // The outline follows A, B, C, D in this cell's own four segments.
        std::set<std::pair<long, long>> expected, drawn;
        for (int e = 0; e < 4; e++) {
            Captured::Vertex p{}, q{};
            worldToWindow(corner[e].x, corner[e].y, p.x, p.y);
            worldToWindow(corner[(e + 1) % 4].x, corner[(e + 1) % 4].y, q.x, q.y);
            expected.insert(edgeKey(p, q));
            const auto &line = c.lines[cell * 4 + e];
            drawn.insert(edgeKey(line.first, line.second));
            expectColor(line.first, 0.1f, 0.1f, 0.1f, "outline grey");
        }
        EXPECT_EQ(drawn, expected) << "outline of cell " << cell;
    }
}

TEST_F(BandFixture, UncolouredCellsAreAllGreen)
{
    Captured c = capture(1, 0, 1, false);
    ASSERT_EQ(c.polygons.size(), 8u);
    for (const auto &p : c.polygons)
        for (const auto &v : p)
            expectColor(v, 0.1f, 0.8f, 0.1f, "green");
}

TEST_F(BandFixture, LeavesTheLastCellsNormalAndColour)
{
    capture(1, 1, 0, true);
    GLfloat normal[4], color[4];
    glGetFloatv(GL_CURRENT_NORMAL, normal);
    glGetFloatv(GL_CURRENT_COLOR, color);
    Point3 n = facetNormal(heightGrid[64][64], heightGrid[32][64], heightGrid[32][32]);
    EXPECT_FLOAT_EQ(normal[0], n.x);
    EXPECT_FLOAT_EQ(normal[1], n.y);
    EXPECT_FLOAT_EQ(normal[2], n.z);
    EXPECT_NEAR(color[0], 0.1f, 1e-6);  // landscape: the outline grey
    capture(1, 1, 1, true);
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_NEAR(color[1], 0.8f, 1e-6);  // mountain: the last cell's green
}

TEST_F(BandFixture, FacetsTurnedToTheLightAreBrighter)
{
    // Light at (5, -9, 20): a slope facing +x and -y is lit more than its mirror.
    resetGrid();
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            heightGrid[r * 32][c * 32] = Point3{-1.0f + c, 1.0f - r, 0.0f};
    heightGrid[0][0].z = heightGrid[32][0].z = 0.8f;    // left cell slopes down toward +x
    heightGrid[32][64].z = heightGrid[0][64].z = 0.8f;  // right cell slopes down toward -x
    Captured c = capture(1, 0, 1, true);
    ASSERT_EQ(c.polygons.size(), 8u);
    float towardLight = c.polygons[0][0].g, awayFromLight = c.polygons[2][0].g;
    EXPECT_GT(towardLight, awayFromLight + 0.05f);
    EXPECT_GT(awayFromLight, 0.8f * 0.4f - 1e-3);  // never below the ambient terms
}

TEST_F(BandFixture, LevelGroundIsLitByTheLightAtItsPlace)
{
    // Level brown ground at z = 0 under the positional light at (5, -9, 20),
    // no specular part: each vertex is brown x (0.2 model ambient + 0.2 light
    // ambient + N.L), with N = +z and L the unit vector from the vertex toward
    // the light, so N.L = 20 / |(5, -9, 20) - P|; at the grid's centre that is
    // 20 / sqrt(506) = 0.889 of the full diffuse.
    resetGrid();
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            heightGrid[r * 32][c * 32] = Point3{-1.0f + c, 1.0f - r, 0.0f};
    Captured c = capture(1, 1, 1, true);
    ASSERT_EQ(c.polygons.size(), 8u);
    for (const auto &p : c.polygons) {
        for (const auto &v : p) {
            double x = v.x / 600.0 * 4.0 - 2.0, y = v.y / 600.0 * 4.0 - 2.0;  // back from the window
            double lit = 0.4 + 20.0 / std::sqrt((5.0 - x) * (5.0 - x) + (-9.0 - y) * (-9.0 - y) + 20.0 * 20.0);
            EXPECT_NEAR(v.r, 0.6 * lit, 1e-4) << "at " << x << "," << y;
            EXPECT_NEAR(v.g, 0.5 * lit, 1e-4) << "at " << x << "," << y;
            EXPECT_NEAR(v.b, 0.3 * lit, 1e-4) << "at " << x << "," << y;
        }
    }
}

TEST_F(BandFixture, OutlinesLieAtTheFacetsOwnDepth)
{
    // Every outline corner has the window depth of the facet corner under it.
    Captured c = capture(1, 1, 0, true);
    ASSERT_EQ(c.lines.size(), 16u);
    for (const auto &line : c.lines) {
        for (const Captured::Vertex &end : {line.first, line.second}) {
            int matched = 0;
            for (const auto &p : c.polygons)
                for (const auto &v : p)
                    if (std::fabs(v.x - end.x) < 1e-3 && std::fabs(v.y - end.y) < 1e-3) {
                        EXPECT_EQ(v.z, end.z) << "outline corner at " << end.x << "," << end.y;
                        matched++;
                    }
            EXPECT_GT(matched, 0) << "outline corner at " << end.x << "," << end.y;
        }
    }
    // No polygon offset and the default depth test, left as they were.
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_LINE));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_POINT));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LESS);

    // Drawn for real, level ground seen face-on has one depth everywhere, so
    // faces and outlines alike leave that one value in the depth buffer; an
    // offset on either would leave a second.
    resetGrid();
    for (int r = 0; r < 3; r++)
        for (int col = 0; col < 3; col++)
            heightGrid[r * 32][col * 32] = Point3{-1.0f + col, 1.0f - r, 0.0f};
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawTerrainWith(1, 0, 0);
    static GLuint depth[600 * 600];
    static GLubyte rgb[600 * 600 * 3];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 600, 600, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, depth);
    glReadPixels(0, 0, 600, 600, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    std::set<GLuint> drawn;
    int lit = 0;
    for (int k = 0; k < 600 * 600; k++) {
        if (rgb[3 * k] + rgb[3 * k + 1] + rgb[3 * k + 2] > 0) {
            lit++;
            drawn.insert(depth[k]);
        }
    }
    EXPECT_GE(lit, 300 * 300);  // the 2 x 2 grid on 300 x 300 pixels, and outline pixels
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NEAR(*drawn.begin() / 4294967295.0, 0.5, 1e-6);  // z = 0 halfway between -10 and 10
}

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new GlContext);
    return RUN_ALL_TESTS();
}
