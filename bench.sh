#!/usr/bin/env bash
# Measures synthesis against its random-number floor, drawing against a bare
# immediate-mode loop on Mesa, the real viewer's key and drag latency,
# terrain-export's refined PNG against zlib alone and its OBJ against its r16,
# the page's frame against a bare WebGL loop, an H slider event against that
# frame, and its first frame against a bare WebGL page's, and checks the
# ratio targets. Exit status is non-zero if one is missed.
# Takes about 8 minutes (BENCH_REPETITIONS, default 7, sets most of it).
set -euo pipefail
cd "$(dirname "$0")"

echo "bench.sh: this takes about 8 minutes (with the default 7 repetitions)" >&2
# The "bench" set is part of ./test.sh's: after ./test.sh this installs nothing.
tools/deps.sh --set viewer --set bench
mkdir -p build-bench
log=build-bench/build.log
echo "bench.sh: building in Release in build-bench/..." >&2
{ cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTERRAIN_BUILD_BENCH=ON -DTERRAIN_BUILD_TESTS=OFF &&
  cmake --build build-bench -j "$(nproc)"; } >"$log" 2>&1 ||
    { tail -n 30 "$log" >&2; echo "bench.sh: the build failed; the whole log is $PWD/$log" >&2; exit 1; }

reps=(--benchmark_repetitions="${BENCH_REPETITIONS:-7}" --benchmark_report_aggregates_only=true)
out=build-bench/results
mkdir -p "$out"
echo "== synthesis vs its deviate floor (medians of ${BENCH_REPETITIONS:-7} runs)"
build-bench/bench/bench_synthesis "${reps[@]}" | tee "$out/synthesis.txt" | grep -E '_median'
echo "== drawTerrain vs the bare immediate-mode loop on Mesa (medians)"
tests/with-xvfb.sh build-bench/bench/bench_draw "${reps[@]}" | tee "$out/draw.txt" | grep -E '_median'
echo "== the real viewer under Xvfb"
build-bench/bench/viewer_latency | grep '^level 6'

status=0
# A counter's value from the median row of a benchmark: counter NAME ROW-PATTERN FILE.
counter() { grep -E "$2.*_median" "$3" | sed -E "s/.*$1=([0-9.]+).*/\1/"; }
for mode in 0 1; do
    r=$(counter vs_floor "level:6/mountain:$mode/" "$out/synthesis.txt")
    if awk -v r="$r" 'BEGIN { exit !(r <= 1.5) }'; then verdict=met; else verdict=MISSED; status=1; fi
    echo "target: level-6 synthesis (mountain $mode) at most 1.5 x its floor: $r, $verdict"
done
worst=$(grep -E '_median' "$out/draw.txt" | sed -E 's/.*vs_bare=([0-9.]+).*/\1/' | sort -g | tail -n1)
if awk -v r="$worst" 'BEGIN { exit !(r <= 1.1) }'; then verdict=met; else verdict=MISSED; status=1; fi
echo "target: drawTerrain at most 1.1 x the bare loop at every level and mode: worst $worst, $verdict"

echo "== terrain-export --refine: time and peak memory (medians of 3), and the PNG against zlib alone"
exporter=build-bench/export/terrain-export
# median of three runs of a command that prints "SECONDS [MORE]" on one line.
median3() { for _ in 1 2 3; do "$@"; done | sort -g | sed -n 2p; }
# shellcheck disable=SC2317  # reached through median3's "$@", which shellcheck cannot follow
timed() { /usr/bin/time -f "%e %M" -o "$out/time.txt" "$exporter" --seed 5 --keys 6m "$@" >/dev/null 2>>"$out/refine-stderr.txt" && cat "$out/time.txt"; }
for n in 10 12; do
    for fmt in png glb; do
        read -r s kb <<<"$(median3 timed --refine "$n" --format "$fmt" --output "$out/refine$n.$fmt")"
        echo "refine $n ($((2 ** n + 1)) a side) $fmt: $s s, peak resident $((kb / 1024)) MB, $(($(stat -c %s "$out/refine$n.$fmt") / 1048576)) MB file"
    done
done
"$exporter" --seed 5 --keys 6m --refine 12 --format r16 --output "$out/refine12.r16" >/dev/null
read -r png _ <<<"$(median3 timed --refine 12 --format png --output "$out/refine12.png")"
read -r floor _ <<<"$(median3 build-bench/bench/zlib_floor "$out/refine12.r16" "$out/refine12.z")"
r=$(awk -v a="$png" -v b="$floor" 'BEGIN { printf "%.2f", a / b }')
if awk -v r="$r" 'BEGIN { exit !(r <= 2.0) }'; then verdict=met; else verdict=MISSED; status=1; fi
echo "target: --refine 12 --format png (synthesis included, $png s) at most 2 x zlib alone on its samples ($floor s): $r, $verdict"
rm -f "$out"/refine1[02].*


# Milliseconds of one terrain-export run writing FORMAT for a level-6 terrain
# of each mode, the median of 15: export_ms FORMAT KEYS.
export_ms() {
    local dir times=() t0 t1
    dir=$(mktemp -d)
    for _ in $(seq 15); do
        t0=$(date +%s%N)
        build-bench/export/terrain-export --seed 1767225600 --keys "$2" --format "$1" --output "$dir/t.$1" >/dev/null
        t1=$(date +%s%N)
        times+=($(( (t1 - t0) / 1000 )))
    done
    rm -rf "$dir"
    printf '%s\n' "${times[@]}" | sort -n | sed -n 8p | awk '{ printf "%.2f", $1 / 1000 }'
}
echo "== terrain-export, level 6: the OBJ (a text mesh of every vertex) against r16 (raw heights), whole runs, medians of 15"
for keys in 6 6m; do
    obj=$(export_ms obj "$keys")
    r16=$(export_ms r16 "$keys")
    echo "keys $keys: obj $obj ms, r16 $r16 ms, obj / r16 $(awk -v a="$obj" -v b="$r16" 'BEGIN { printf "%.2f", a / b }')"
done

echo "== the browser's level-6 frame vs a bare WebGL loop in headless chromium, 600 and 1170 pixels a side (medians of runs)"
web/build.sh --driver
node web/tests/bench.js || status=1
echo "== the H slider: one input event (synthesis, listeners, frame) against the page's level-6 frame (medians of runs)"
node web/tests/slider-bench.js || status=1
echo "== the page's weight (raw, gzipped), a first visit's bytes, and its first frame against a bare WebGL page's in headless chromium"
node web/tests/weight.js || status=1
exit $status
