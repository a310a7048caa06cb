#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests or the viewer need,
# only those missing, as root or through sudo; apt's detail goes to out/deps.log.
# Usage: tools/deps.sh [--list] [--set NAME]... [PACKAGE]...   (sets: below)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# Named sets, so that the scripts cannot drift apart: ./test.sh installs
# "dev", which holds "bench", so ./bench.sh after ./test.sh installs nothing.
declare -A sets=(
    [viewer]="g++ cmake make freeglut3-dev libglu1-mesa-dev libpng-dev libtiff-dev"
    [display]="x11-utils"
    [headless]="xvfb xdotool imagemagick"
    [package]="dpkg-dev file lintian appstream"
    [bench]="libgtest-dev libbenchmark-dev libx11-dev libxtst-dev xvfb xdotool libfaketime time"
)
sets[dev]="${sets[viewer]} ${sets[bench]} ${sets[headless]} ${sets[display]} ${sets[package]} valgrind clang clang-format libclang-rt-14-dev python3-pil admesh assimp-utils python3-matplotlib python3-numpy shellcheck flake8 python3-editorconfig gdal-bin python3-gdal chromium"

list=0
wanted=()
while [ $# -gt 0 ]; do
    case $1 in
        --list) list=1 ;;
        --set)
            [ -n "${sets[${2:-}]:-}" ] || { echo "deps: no package set '${2:-}' (sets: ${!sets[*]})" >&2; exit 2; }
            read -ra more <<<"${sets[$2]}"
            wanted+=("${more[@]}")
            shift ;;
        -*) echo "deps: unknown option $1" >&2; exit 2 ;;
        *) wanted+=("$1") ;;
    esac
    shift
done
read -ra wanted <<<"$(printf '%s\n' "${wanted[@]}" | awk '!seen[$0]++' | tr '\n' ' ')"
if ((list)); then
    echo "${wanted[*]}"
    exit 0
fi

missing=()
for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

command="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    echo "deps: missing Debian packages: ${missing[*]}" >&2
    echo "deps: installing them needs root, and there is neither root nor sudo here. As root, run:" >&2
    echo "    $command" >&2
    echo "deps: (for example: su -c '$command'), then run this script again." >&2
    exit 1
fi

mkdir -p "$root/out"
log=$root/out/deps.log
echo "==== $(date '+%F %T') installing: ${missing[*]}" >>"$log"
# fail STEP: the end of the log, the log's place, and the command to retry by hand.
fail() {
    echo "deps: $1 failed; the last lines of $log:" >&2
    tail -n 15 "$log" | sed 's/^/    /' >&2
    echo "deps: the whole log is $log; to retry by hand, as root: $command" >&2
    exit 1
}
started=$SECONDS
echo "deps: missing ${missing[*]}" >&2
echo "deps: updating the package lists..." >&2
"${sudo[@]}" apt-get update >>"$log" 2>&1 || fail "apt-get update"
# apt's own estimate, before anything is fetched: packages with their
# dependencies, download size, disk space.
estimate=$(LC_ALL=C "${sudo[@]}" apt-get install --assume-no --no-install-recommends "${missing[@]}" 2>&1 || true)
echo "$estimate" >>"$log"
grep -q '^E: ' <<<"$estimate" && fail "finding the packages"
count=$(grep -Eo '^[0-9]+ upgraded, [0-9]+ newly installed' <<<"$estimate" | awk '{ print $1 + $3 }' || true)
fetch=$(sed -nE 's/^Need to get ([^ ]+ [^ ]+) of archives.*/\1/p' <<<"$estimate")
disk=$(sed -nE 's/^After this operation, ([^ ]+ [^ ]+) of additional disk space.*/\1/p' <<<"$estimate")
echo "deps: installing ${count:-?} packages with their dependencies (${fetch:-? B} to download, ${disk:-? B} on disk)..." >&2
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" \
    >>"$log" 2>&1 </dev/null || fail "apt-get install"
echo "deps: installed in $((SECONDS - started)) s (details in $log)" >&2
