#!/usr/bin/env bash
# Builds the viewer in Release and starts it. Arguments go to the viewer
# (which hands them to GLUT).
set -euo pipefail
cd "$(dirname "$0")"

tools/deps.sh g++ cmake make freeglut3-dev libglu1-mesa-dev

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTERRAIN_BUILD_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc)" >/dev/null
exec build-release/terrain-viewer "$@"
