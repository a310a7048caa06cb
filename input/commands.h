// The viewer's command rules without any windowing: what each command letter
// does to the settings, and when a roughness step is refused. The keyboard
// handler and the exporter's replay of typed letters both run these.
#ifndef INPUT_COMMANDS_H
#define INPUT_COMMANDS_H

#include "app/viewer.h"

// Whether a roughness step is taken: the double sum h + delta must exceed
// 0.01 and its float rounding must stay below 1.99.
bool hStepAccepted(float h, float delta);

// The floats the arrow keys reach from the start's 0.6, lowest first, into
// *values (a table of this module's); returns how many: nine, 0.2 to 1.8.
int reachableHValues(const float **values);

// H + delta into s (one float rounding of the double sum) unless refused;
// true when it changed.
bool stepHValue(ViewerState *s, float delta);

// One command letter on the settings: '1'..'6' level, 'c' colours, 'm' mode,
// 'u' and 'd' H up and down by 0.2; anything else does nothing. Returns true
// when the terrain must be synthesized anew (level, mode or H changed).
bool applyCommand(ViewerState *s, char command);

#endif
