// Terrain synthesis: the one height grid, the random stream that fills it,
// random midpoint displacement and the cone that turns it into a mountain.
// Pure computation: no GL, no windowing, no allocation.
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

// Lattice step for a level 1..6: 32, 16, 8, 4, 2, 1 (0 above 6: no lattice).
int latticeStep(int level);

// Every vertex to (0, 0, 0), then the four corners get their x, y (z stays 0).
void resetGrid();

// Sets the 32-bit state of the uniform source (1 before any seeding).
void seedRandom(std::uint32_t seed);

// Current 32-bit state of the uniform source, for tests that follow the stream.
std::uint32_t randomState();

// Next uniform integer in 0..32767 (linear congruential, bits 16..30).
int randomInt();

// Normal deviate by the polar method; consumes an even number (>= 2) of draws.
double gaussianRandom(float mean, float stdDev);

// value + a zero-mean deviate of the given spread, in double precision.
double displace(float value, float stdDev);

// Cone of height 2 over the unit disc: 2 (1 - r) for r <= 1, else 0.
double coneHeight(float x, float y);

// Full synthesis for level 1..6, roughness 0.01 < h < 1.99, mountain 0 or 1:
// reset, one subdivision pass per level, then the cone if mountain != 0.
void generateTerrainWith(int level, float h, int mountain);

// Pulls every lattice vertex of the given level toward the cone.
void shapeMountainWith(int level, float h);

#endif
