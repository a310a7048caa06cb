#!/usr/bin/env bash
# Builds everything and runs every test through CTest: unit tests, GL tests
# on Mesa under a virtual X server, end-to-end tests of the real binary,
# memcheck; then the unit and GL tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the event fuzzer for a bounded time.
# Exit status is non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

tools/deps.sh g++ cmake make libgtest-dev libbenchmark-dev freeglut3-dev libglu1-mesa-dev \
    libx11-dev xvfb xdotool x11-utils imagemagick libfaketime valgrind clang libclang-rt-14-dev

jobs=$(nproc)

echo "== build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== unit and GL tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTERRAIN_SANITIZE=ON
cmake --build build-sanitize -j "$jobs"
# The end-to-end tests drive the released viewer, above; here the code runs
# in-process, where any sanitizer report fails the test.
ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0} UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -E '^(Viewer\.|memcheck\.|run_sh\.)'

echo "== event fuzzer, ${FUZZ_SECONDS:-60} s"
tools/fuzz.sh "${FUZZ_SECONDS:-60}"
