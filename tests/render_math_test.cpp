// The drawing's arithmetic: facet normals, the highest corner and the
// colour bands with their boundaries.
#include <gtest/gtest.h>

#include <cmath>

#include "render/render.h"

TEST(FacetNormal, UnitAndPerpendicularOnSlantedTriangles)
{
    // A unit vector perpendicular to both edges b - a and c - b.
    struct Case {
        Point3 a, b, c;
    };
    const Case cases[] = {
        {{-1, 1, 0}, {-1, 0, 0}, {0, 0, 0}},
        {{0, 0, 0}, {1, 2, 3}, {2, 0, 1}},
        {{0.5f, -0.25f, 1.0f}, {0.0f, 0.5f, 0.25f}, {-0.75f, 0.0f, 2.0f}},
    };
    for (const Case &c : cases) {
        Point3 n = facetNormal(c.a, c.b, c.c);
        double u[3] = {double(c.b.x) - c.a.x, double(c.b.y) - c.a.y, double(c.b.z) - c.a.z};
        double v[3] = {double(c.c.x) - c.b.x, double(c.c.y) - c.b.y, double(c.c.z) - c.b.z};
        EXPECT_NEAR(std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z), 1.0, 1e-6);
        EXPECT_NEAR(n.x * u[0] + n.y * u[1] + n.z * u[2], 0.0, 1e-6);
        EXPECT_NEAR(n.x * v[0] + n.y * v[1] + n.z * v[2], 0.0, 1e-6);
    }
    // (1, 2, 3) then (1, -2, -2): u x v = (2*-2 - 3*-2, 3*1 - 1*-2, 1*-2 - 2*1) = (2, 5, -4).
    Point3 n = facetNormal({0, 0, 0}, {1, 2, 3}, {2, 0, 1});
    const double len = std::sqrt(4.0 + 25.0 + 16.0);
    EXPECT_NEAR(n.x, 2 / len, 1e-7);
    EXPECT_NEAR(n.y, 5 / len, 1e-7);
    EXPECT_NEAR(n.z, -4 / len, 1e-7);
    // Reversing the winding flips the normal.
    Point3 r = facetNormal({2, 0, 1}, {1, 2, 3}, {0, 0, 0});
    EXPECT_NEAR(r.x, -n.x, 1e-7);
    EXPECT_NEAR(r.y, -n.y, 1e-7);
    EXPECT_NEAR(r.z, -n.z, 1e-7);
}

TEST(FacetNormal, LevelCellsFaceUpBothHalves)
{
    // A = [i][j], B = [i+s][j], C = [i+s][j+s], D = [i][j+s]; rows run toward -y.
    Point3 a{-0.5f, 0.5f, 0.3f}, b{-0.5f, 0.25f, 0.3f}, c{-0.25f, 0.25f, 0.3f}, d{-0.25f, 0.5f, 0.3f};
    Point3 n1 = facetNormal(a, b, c), n2 = facetNormal(c, d, a);
    EXPECT_EQ(n1.z, 1.0f);
    EXPECT_EQ(n2.z, 1.0f);
    // A slope rising toward +x tilts the normal toward -x.
    c.z = d.z = 0.55f;
    EXPECT_LT(facetNormal(a, b, c).x, 0.0f);
    EXPECT_LT(facetNormal(c, d, a).x, 0.0f);
}

TEST(MaxOf4, AnyPositionCanWin)
{
    EXPECT_EQ(maxOf4(4, 1, 2, 3), 4);
    EXPECT_EQ(maxOf4(1, 4, 2, 3), 4);
    EXPECT_EQ(maxOf4(1, 2, 4, 3), 4);
    EXPECT_EQ(maxOf4(1, 2, 3, 4), 4);
    EXPECT_EQ(maxOf4(-1, -2, -3, -0.5f), -0.5f);
}

TEST(CellColor, BandsAndTheirBoundaries)
{
    struct Case {
        float h;
        int colored;
        float r, g, b;
    };
    const float nearest17 = 1.7f;  // slightly above the double 1.7
    const Case cases[] = {
        {0.49999997f, 1, 0.6f, 0.5f, 0.3f},                                     // brown
        {0.5f, 1, 0.1f, 0.8f, 0.1f},                                            // exactly 0.5: green
        {1.0f, 1, 0.1f, 0.8f, 0.1f},        {1.6999999f, 1, 0.1f, 0.8f, 0.1f},  // the float below 1.7: green
        {nearest17, 1, 1.0f, 1.0f, 1.0f},                                       // float(1.7) > 1.7: white
        {-3.0f, 1, 0.6f, 0.5f, 0.3f},       {2.5f, 0, 0.1f, 0.8f, 0.1f},        // colouring off: green
        {-3.0f, 0, 0.1f, 0.8f, 0.1f},
    };
    for (const Case &c : cases) {
        Rgb col = cellColor(c.h, c.colored);
        EXPECT_EQ(col.r, c.r) << c.h;
        EXPECT_EQ(col.g, c.g) << c.h;
        EXPECT_EQ(col.b, c.b) << c.h;
    }
}
