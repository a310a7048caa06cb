#!/usr/bin/env bash
# Builds the Debian package in build-pkg/ with Debian's hardening flags and
# CPack, and prints the .deb's path. Usage: tools/package.sh [BUILD-DIR]
# Install it with: apt install ./build-pkg/terrain-viewer_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-pkg}

tools/deps.sh --set viewer --set package
# The same compiler and linker flags as any Debian package (stack protector,
# fortify, RELRO, bind-now, PIE), so lintian's hardening checks hold.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# -fno-ident: no compiler banner in .comment, which the stripped binary would keep.
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS) -fno-ident"
ldflags=$(dpkg-buildflags --get LDFLAGS)

mkdir -p "$build"
log=$build/package.log
echo "package: building in $build (Release)" >&2
rm -f "$build"/terrain-viewer_*.deb
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTERRAIN_BUILD_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >"$log" 2>&1 ||
    { cat "$log" >&2; exit 1; }
cmake --build "$build" -j "$(nproc)" >>"$log" 2>&1 || { tail -n 40 "$log" >&2; exit 1; }
(cd "$build" && cpack -G DEB) >>"$log" 2>&1 || { tail -n 40 "$log" >&2; exit 1; }
deb=$(ls "$build"/terrain-viewer_*.deb)
echo "package: made $deb (log: $log)" >&2
echo "$deb"
