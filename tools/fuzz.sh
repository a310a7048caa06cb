#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan and UBSan) and runs each
# for a bounded time (seconds per target, default 40) from its kept inputs:
# event (keyboard and mouse), link (the link grammar), decimal (the reader
# and printer) and options (terrain-export's option reading). New inputs go
# to build-fuzz/corpus-NAME, so the repository stays as it is; an input that
# breaks a promise is copied into tests/fuzz/NAME/, where the replay tests
# (ctest fuzz_corpus.NAME) keep it, and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-40}

tools/deps.sh clang libclang-rt-14-dev freeglut3-dev libglu1-mesa-dev libpng-dev
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTERRAIN_FUZZ=ON -DTERRAIN_BUILD_TESTS=OFF >/dev/null
targets=(event link decimal options)
cmake --build build-fuzz -j 4 --target "${targets[@]/%/_fuzzer}" >/dev/null

# Longest input per target: a link of 4096 bytes holds every field many times over.
declare -A max_len=([event]=4096 [link]=4096 [decimal]=64 [options]=512)
# Absolute paths: the option fuzzer works in a scratch folder of its own.
declare -A seeds=([event]=$root/tests/fuzz/corpus [link]=$root/tests/fuzz/link [decimal]=$root/tests/fuzz/decimal
    [options]=$root/tests/fuzz/options)
failed=0
printf '%-8s %12s %8s %8s %6s\n' target executions cov ft new
for name in "${targets[@]}"; do
    corpus=$root/build-fuzz/corpus-$name
    log=build-fuzz/fuzz-$name.log
    mkdir -p "$corpus" build-fuzz/crashes
    # The targets' standard output is closed; their broken promises go to standard error.
    if ! "build-fuzz/${name}_fuzzer" -max_total_time="$seconds" -max_len="${max_len[$name]}" \
        -print_final_stats=1 -close_fd_mask=1 -artifact_prefix="$root/build-fuzz/crashes/$name-" \
        "$corpus" "${seeds[$name]}" >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        for crash in build-fuzz/crashes/"$name"-*; do
            [ -e "$crash" ] && cp "$crash" "${seeds[$name]}/"
        done
        echo "fuzz: $name found an input that breaks a promise (see $log; kept in ${seeds[$name]})" >&2
        failed=1
        continue
    fi
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    added=$(sed -n 's/^stat::new_units_added: *//p' "$log")
    done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$done_line")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$done_line")
    printf '%-8s %12s %8s %8s %6s\n' "$name" "$executions" "$cov" "$ft" "$added"
done
exit "$failed"
