// Terrain synthesis: the viewer's height grid and grids of a caller-chosen size,
// the random stream that fills them, random midpoint displacement and the cone
// that turns it into a mountain. Pure computation: no GL, no windowing, no allocation.
#ifndef TERRAIN_TERRAIN_H
#define TERRAIN_TERRAIN_H

#include <cstdint>

struct Point3 {
    float x, y, z;
};

// Vertices per side (2^6 + 1) and the last index.
constexpr int GRID_N = 65;
constexpr int GRID_MAX = 64;

// [row][col]; x = -1 + col/32, y = 1 - row/32 on the current lattice, z up.
// Vertices off the current lattice are (0, 0, 0).
extern Point3 heightGrid[GRID_N][GRID_N];

// A square grid of (last + 1)^2 vertices, last = 2^N for N 1..TERRAIN_LEVEL_MAX,
// vertex [row][col] at points[row * (last + 1) + col], laid out as heightGrid;
// x = -1 + 2 col/last, y = 1 - 2 row/last on the current lattice. The caller owns the storage.
struct TerrainGrid {
    Point3 *points;
    int last;
};

// Finest level a grid may have: 4097 x 4097 vertices.
constexpr int TERRAIN_LEVEL_MAX = 12;

// Vertex [row][col] of g, rows and columns 0..g.last.
inline Point3 &gridAt(TerrainGrid g, int row, int col)
{
    return g.points[static_cast<long>(row) * (g.last + 1) + col];
}

// heightGrid as a TerrainGrid (last = GRID_MAX).
TerrainGrid viewerGrid();

// Vertices per side of a grid of level n (1..TERRAIN_LEVEL_MAX): 2^n + 1.
int gridSide(int n);

// Lattice step for a level 1..6: 32, 16, 8, 4, 2, 1 (0 above 6: no lattice).
int latticeStep(int level);

// The same on grid g: g.last / 2^level, 0 when the level is finer than the grid.
int latticeStepOn(TerrainGrid g, int level);

// Every vertex to (0, 0, 0), then the four corners get their x, y (z stays 0).
void resetGrid();
void resetGridOn(TerrainGrid g);

// Sets the 32-bit state of the uniform source (1 before any seeding).
void seedRandom(std::uint32_t seed);

// Current 32-bit state of the uniform source, for tests that follow the stream.
std::uint32_t randomState();

// Next uniform integer in 0..32767 (linear congruential, bits 16..30).
int randomInt();

// Normal deviate by the polar method; consumes an even number (>= 2) of draws.
double gaussianRandom(float mean, float stdDev);

// The polar method's scale sqrt(-2 ln s / s) for a point at squared radius s
// in [1e-6, 1), in double precision, rounded to a float.
float polarScale(float s);

// value + a zero-mean deviate of the given spread, in double precision.
double displace(float value, float stdDev);

// Cone of height 2 over the unit disc: 2 (1 - r) for r <= 1, else 0.
double coneHeight(float x, float y);

// The spread of pass k + 1's offsets from pass k's (0.3 before pass 1): shrunk
// by 0.5^(h/2), the product in double, rounded once to float.
float nextSpread(float spread, float h);

// Full synthesis for level 1..6, roughness 0.01 < h < 1.99, mountain 0 or 1:
// reset, one subdivision pass per level, then the cone if mountain != 0.
void generateTerrainWith(int level, float h, int mountain);

// The same on grid g, level 1..N of the grid. Pass k visits its squares and
// draws its numbers in the same order on every grid, so passes 1..L of a
// finer grid give its every 2^(N-L)-th vertex the viewer's level-L heights.
void generateTerrainOn(TerrainGrid g, int level, float h, int mountain);

// Pulls every lattice vertex of the given level toward the cone.
void shapeMountainWith(int level, float h);
void shapeMountainOn(TerrainGrid g, int level, float h);

#endif
