// One frame of drawing on a real Mesa context, timed to completion, against
// a frame that only clears and against a bare loop issuing the very same
// immediate-mode calls from colours and normals computed beforehand.
#include <benchmark/benchmark.h>

#include <chrono>

#include <GL/freeglut.h>

#include "app/shell.h"
#include "app/viewer.h"
#include "render/render.h"
#include "terrain/terrain.h"

static double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// What the bare loop replays: per cell a colour and two facet normals.
static Rgb cellColour[GRID_MAX][GRID_MAX];
static Point3 cellNormal[GRID_MAX][GRID_MAX][2];

// Must run after generateTerrainWith and with the same level: bareLoop reads back the entries at
// exactly these multiples of the lattice step, so another level would replay stale or unset
// colours and normals.
static void precompute(int level, int colored)
{
    int s = latticeStep(level);
    for (int i = 0; i < GRID_MAX; i += s) {
        for (int j = 0; j < GRID_MAX; j += s) {
            Point3 a = heightGrid[i][j], b = heightGrid[i + s][j], c = heightGrid[i + s][j + s],
                   d = heightGrid[i][j + s];
            cellColour[i][j] = cellColor(maxOf4(a.z, d.z, b.z, c.z), colored);
            // The two triangles take their corners in the order bareLoop sends them, a b c and
            // then c d a, so each normal belongs to its own facet.
            cellNormal[i][j][0] = facetNormal(a, b, c);
            cellNormal[i][j][1] = facetNormal(c, d, a);
        }
    }
}

static void vertex(const Point3 &p)
{
    glVertex3f(p.x, p.y, p.z);
}

static void bareLoop(int level, int mountain)
{
    int s = latticeStep(level);
    for (int i = 0; i < GRID_MAX; i += s) {
        for (int j = 0; j < GRID_MAX; j += s) {
            const Point3 &a = heightGrid[i][j], &b = heightGrid[i + s][j], &c = heightGrid[i + s][j + s],
                         &d = heightGrid[i][j + s];
            const Rgb &col = cellColour[i][j];
            glColor3f(col.r, col.g, col.b);
            const Point3 &n1 = cellNormal[i][j][0], &n2 = cellNormal[i][j][1];
            glBegin(GL_POLYGON);
            glNormal3f(n1.x, n1.y, n1.z);
            vertex(a);
            vertex(b);
            vertex(c);
            glEnd();
            glBegin(GL_POLYGON);
            glNormal3f(n2.x, n2.y, n2.z);
            vertex(c);
            vertex(d);
            vertex(a);
            glEnd();
            // The dark outline colour needs no restoring, since the next cell sets its own before
            // its polygons.
            if (!mountain) {
                glColor3f(0.1f, 0.1f, 0.1f);
                glBegin(GL_LINE_LOOP);
                vertex(a);
                vertex(b);
                vertex(c);
                vertex(d);
                glEnd();
            }
        }
    }
}

enum { DRAW, BARE, CLEAR };

static double frame(int what, int level, int mountain)
{
    auto t0 = std::chrono::steady_clock::now();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setCamera();
    if (what == DRAW)
        drawTerrainWith(level, 1, mountain);
    else if (what == BARE)
        bareLoop(level, mountain);
    // GL calls may return before their work is done; waiting here puts the rendering itself inside
    // the measured time.
    glFinish();
    return seconds(std::chrono::steady_clock::now() - t0);
}

static void BM_DrawTerrain(benchmark::State &state)
{
    const int level = static_cast<int>(state.range(0));
    const int mountain = static_cast<int>(state.range(1));
    // A constant seed gives a level and mode the same terrain in every run, so separate timings
    // compare like with like.
    seedRandom(777);
    generateTerrainWith(level, 0.6f, mountain);
    precompute(level, 1);
    double draw = 0, bare = 0, clear = 0;
    for (int k = 0; k < 2; k++)  // first frames compile the driver's shaders
        frame(DRAW, level, mountain), frame(BARE, level, mountain), frame(CLEAR, level, mountain);
    // The three kinds of frame alternate within one iteration, so a slow spell of the machine
    // weighs on all of them; only the drawing frame counts as the iteration's time.
    for (auto _ : state) {
        double d = frame(DRAW, level, mountain);
        bare += frame(BARE, level, mountain);
        clear += frame(CLEAR, level, mountain);
        draw += d;
        state.SetIterationTime(d);
    }
    // Summed seconds become mean milliseconds: 0.25 s over 100 iterations gives 2.5.
    state.counters["bare_ms"] = benchmark::Counter(bare * 1e3 / state.iterations());
    state.counters["clear_ms"] = benchmark::Counter(clear * 1e3 / state.iterations());
    // Both totals include the clear and the camera set-up; 3 ms of drawing against 2 ms of bare
    // loop gives 1.5.
    state.counters["vs_bare"] = draw / bare;
}
BENCHMARK(BM_DrawTerrain)
    ->ArgNames({"level", "mountain"})
    ->ArgsProduct({{1, 2, 3, 4, 5, 6}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Goes first so that the library takes its own flags out of argv before GLUT reads the rest.
    benchmark::Initialize(&argc, argv);
    glutInit(&argc, argv);
    initGraphics();
    registerHandlers();
    // Map the window and let the first expose pass, as in the viewer.
    for (int k = 0; k < 20; k++)
        glutMainLoopEvent();
    glViewport(0, 0, 600, 600);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
