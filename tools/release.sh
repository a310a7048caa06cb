#!/usr/bin/env bash
# Makes a release in dist/ from a clean tree: the browser site as a reproducible
# tarball (terrain-viewer-site-VERSION.tar.gz), the Debian package, and SHA256SUMS.
# Usage: tools/release.sh [--allow-dirty]   (JOBS sets the build's parallel jobs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

allow_dirty=no
for arg in "$@"; do
    case $arg in
        --allow-dirty) allow_dirty=yes ;;
        --help) sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "release: unknown option $arg (see --help)" >&2; exit 2 ;;
    esac
done

# A release is what a commit holds: files not committed would make it one no
# commit can rebuild.
if [ -n "$(git status --porcelain)" ]; then
    if [ $allow_dirty = no ]; then
        echo "release: the tree has uncommitted changes (git status); commit them first, or pass --allow-dirty" >&2
        exit 1
    fi
    echo "release: warning: building from uncommitted changes (--allow-dirty)" >&2
fi

version=$(sed -nE 's/^project\([^)]*VERSION ([0-9][0-9.]*).*/\1/p' CMakeLists.txt | head -n1)
[ -n "$version" ] || { echo "release: no project(... VERSION x.y) in CMakeLists.txt" >&2; exit 1; }
# Every file of the tarball carries the last commit's time, so the same commit
# gives the same bytes.
epoch=$(git log -1 --format=%ct)
jobs=${JOBS:-$(nproc)}
name=terrain-viewer-site-$version

command -v emcc >/dev/null 2>&1 || tools/deps.sh emscripten
tools/deps.sh cmake make tar gzip
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# The site, in a build folder of its own made afresh.
build="build-release-web"
rm -rf "$build"
mkdir -p "$build"
log=$build/build.log
echo "release: building the browser site $version in $build/..." >&2
if ! { emcmake cmake -S web -B "$build" -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$build" -j "$jobs"; } >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "release: the site's build failed; the whole log is $root/$log" >&2
    exit 1
fi
[ -f "$build/site/index.html" ] || { echo "release: $build/site/ has no index.html" >&2; exit 1; }

echo "release: building the Debian package..." >&2
# CPack dates the package's members by SOURCE_DATE_EPOCH when it is set.
deb=$(SOURCE_DATE_EPOCH=$epoch tools/package.sh build-release-pkg)

rm -rf dist "$build/stage"
mkdir -p dist "$build/stage"
cp -R "$build/site" "$build/stage/$name"
# Modes as a web server's folder wants them, whatever the build left.
find "$build/stage/$name" -type d -exec chmod 755 {} +
find "$build/stage/$name" -type f -exec chmod 644 {} +
tar --sort=name --format=gnu --mtime="@$epoch" --owner=0 --group=0 --numeric-owner \
    -C "$build/stage" -cf - "$name" | gzip -n -9 >"dist/$name.tar.gz"
cp "$deb" dist/
(cd dist && sha256sum "$name.tar.gz" "$(basename "$deb")" >SHA256SUMS)

echo "release: $version from commit $(git rev-parse --short HEAD), in $root/dist/:" >&2
# shellcheck disable=SC2012  # ls for the sizes of the three files named here, whose names are plain
(cd dist && ls -l "$name.tar.gz" "$(basename "$deb")" SHA256SUMS | awk '{ printf "  %-40s %9d bytes\n", $9, $5 }') >&2
echo "release: the site's files: tar -xzf dist/$name.tar.gz, then serve or upload $name/ as it is" >&2
