#!/usr/bin/env bash
# Runs every test, as named stages that all run even when one fails, and ends
# with one line over them: "N passed, N failed" (exit status 1 if any failed).
# Usage: ./test.sh [STAGE...]; a new stage is a stage_NAME function plus its name in "all".
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)

all=(deps style build ctest sanitizers fuzzer package web)

stage_deps() {
    tools/deps.sh --set dev
    # Khronos's glTF-Validator, three.js and the chromium driver for terrain-export's
    # tests, pinned by their lock file.
    local v=tests/export/validator
    if [ ! -d $v/node_modules/gltf-validator ] || [ $v/package-lock.json -nt $v/node_modules/.package-lock.json ]; then
        command -v npm >/dev/null 2>&1 || tools/deps.sh npm
        (cd $v && npm ci --no-audit --no-fund)
    fi
}
# The C++ as .clang-format lays it out; ESLint, shellcheck and flake8 clean on
# every JS, shell and Python file; every text file as .editorconfig says
# (tools/style.sh --fix rewrites the C++ and JS).
stage_style() {
    tools/style.sh
}
# The viewer, the tests and the benchmarks, in RelWithDebInfo: the benchmarks
# only build here, so that ./bench.sh later finds them compiling.
stage_build() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTERRAIN_BUILD_TESTS=ON -DTERRAIN_BUILD_BENCH=ON
    cmake --build build -j "$jobs"
}
# Unit, GL-context, end-to-end, robustness, memcheck and run.sh tests; run
# alone, the stage first builds what they test (after the build stage, a no-op).
stage_ctest() {
    stage_build
    ctest --test-dir build --output-on-failure -j "$jobs"
}
# The unit and GL tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
stage_sanitizers() {
    cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTERRAIN_SANITIZE=ON -DTERRAIN_BUILD_TESTS=ON
    cmake --build build-sanitize -j "$jobs"
    # The end-to-end tests drive the released viewer, in the ctest stage;
    # here the code runs in-process, where any sanitizer report fails the test.
    ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0} UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -E '^(Viewer\.|memcheck\.|run_sh\.)'
}
stage_fuzzer() {
    tools/fuzz.sh "${FUZZ_SECONDS:-40}"
}
# The Debian package: lintian, its contents, and its binary run headless.
stage_package() {
    tests/package_test.sh
}
# The browser version: its GL layer against Mesa, its heights against the
# native build's, and the page in headless chromium against the desktop viewer.
stage_web() {
    web/test.sh
}

stages=("${@:-${all[@]}}")
for name in "${stages[@]}"; do
    declare -F "stage_$name" >/dev/null || { echo "test.sh: no stage '$name' (stages: ${all[*]})" >&2; exit 2; }
done

passed=0
failed=0
summary=()
for name in "${stages[@]}"; do
    echo "== $name"
    started=$SECONDS
    # A subshell with its own -e, so a failing command ends its stage, not the run.
    set +e
    (set -e; "stage_$name")
    status=$?
    set -e
    if [ "$status" -eq 0 ]; then
        passed=$((passed + 1)); verdict=PASS
    else
        failed=$((failed + 1)); verdict=FAIL
    fi
    summary+=("$(printf '%s  %-12s %4d s' "$verdict" "$name" $((SECONDS - started)))")
done

echo "== summary"
printf '%s\n' "${summary[@]}"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
