// The application shell: banner, window and fixed GL state, the frame
// handlers and handler registration. Runs on the GLUT thread only.
#ifndef APP_SHELL_H
#define APP_SHELL_H

#include <cstdint>

// The calendar clock in whole seconds, read once for the first terrain's seed.
std::uint32_t clockSeed();

// Writes the nine-line controls banner to standard output.
void printHelp();

// Opens the 600 x 600 double-buffered window with depth, sets the light,
// the camera, seeds the random stream from clockSeed (noted in origin.seed)
// and synthesizes the first terrain. Needs glutInit first.
void initGraphics();

// Registers the keyboard, special, mouse, motion, reshape and display handlers.
void registerHandlers();

// Clears, rebuilds the camera, draws the terrain and swaps buffers.
void onDisplay();

// Camera, then a viewport of width x height pixels (aspect stays 1).
void onReshape(int width, int height);

#endif
