// The program-wide viewer state with its start-up values, and the two
// operations that need nothing but it: synthesis from the settings, quitting.
#include "app/viewer.h"

#include <cstdlib>

#include "terrain/terrain.h"

ViewerState viewer = INITIAL_VIEWER;
TerrainOrigin origin = {0, 1};

void generateTerrain()
{
    origin.rng = randomState();
    generateTerrainWith(viewer.detailLevel, viewer.hValue, viewer.mountainMode);
}

void quitProgram()
{
    std::exit(0);
}
