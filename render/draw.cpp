// Terrain drawing: two flat-shaded triangles per lattice cell, each with its
// facet normal, height-band colours, and cell outlines in landscape mode.
#include "render/render.h"

#include <GL/gl.h>

#include "app/viewer.h"

static const Rgb OUTLINE_GREY = {0.1f, 0.1f, 0.1f};

static void triangle(Point3 p1, Point3 p2, Point3 p3)
{
    // The normal follows the vertex order. Corners taken counter-clockwise as seen from above give
    // one that points up, and all three vertices share it, so the facet is evenly lit.
    Point3 n = facetNormal(p1, p2, p3);
    glBegin(GL_POLYGON);
    glNormal3f(n.x, n.y, n.z);
    glVertex3f(p1.x, p1.y, p1.z);
    glVertex3f(p2.x, p2.y, p2.z);
    glVertex3f(p3.x, p3.y, p3.z);
    glEnd();
}

// The cell A B C D as two lit triangles split along A-C, each with its normal.
static void drawQuad(Point3 a, Point3 b, Point3 c, Point3 d)
{
    triangle(a, b, c);
    triangle(c, d, a);
}

void drawTerrainWith(int level, int colored, int mountain)
{
    // The level must be 1 to 6, since a step of 0 would keep the loops from advancing. Level 3
    // gives step 8, hence 8 x 8 cells.
    int s = latticeStep(level);
    for (int i = 0; i < GRID_MAX; i += s) {
        for (int j = 0; j < GRID_MAX; j += s) {
            Point3 a = heightGrid[i][j];
            Point3 b = heightGrid[i + s][j];
            Point3 c = heightGrid[i + s][j + s];
            Point3 d = heightGrid[i][j + s];
            // The highest corner picks one colour for both triangles.
            Rgb col = cellColor(maxOf4(a.z, d.z, b.z, c.z), colored);
            glColor3f(col.r, col.g, col.b);
            drawQuad(a, b, c, d);
            if (!mountain) {
                // Lit with the normal of the cell's second triangle.
                glColor3f(OUTLINE_GREY.r, OUTLINE_GREY.g, OUTLINE_GREY.b);
                glBegin(GL_LINE_LOOP);
                glVertex3f(a.x, a.y, a.z);
                glVertex3f(b.x, b.y, b.z);
                glVertex3f(c.x, c.y, c.z);
                glVertex3f(d.x, d.y, d.z);
                glEnd();
            }
        }
    }
}

void drawTerrain()
{
    drawTerrainWith(viewer.detailLevel, viewer.coloredMode, viewer.mountainMode);
}
