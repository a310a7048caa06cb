#!/usr/bin/env bash
# Builds the event-stream fuzzer with clang and runs it for a bounded time
# (seconds, default 60) from the corpus kept in tests/fuzz/corpus.
# New inputs go to build-fuzz/corpus, so the repository stays as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

tools/deps.sh clang libclang-rt-14-dev freeglut3-dev libglu1-mesa-dev
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTERRAIN_FUZZ=ON -DTERRAIN_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target event_fuzzer >/dev/null
mkdir -p build-fuzz/corpus
log=build-fuzz/fuzz.log
if ! build-fuzz/event_fuzzer -max_total_time="$seconds" -print_final_stats=1 \
    build-fuzz/corpus tests/fuzz/corpus >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "fuzz: the fuzzer found a failing input (see $log)" >&2
    exit 1
fi
grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)' "$log"
