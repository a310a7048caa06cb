#!/usr/bin/env bash
# Builds everything and runs every test through CTest: unit tests, GL tests
# on Mesa under a virtual X server, and end-to-end tests of the real binary.
# Exit status is non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

tools/deps.sh g++ cmake make libgtest-dev libbenchmark-dev freeglut3-dev libglu1-mesa-dev \
    libx11-dev xvfb xdotool x11-utils imagemagick libfaketime

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
