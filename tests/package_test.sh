#!/usr/bin/env bash
# The Debian package: tools/package.sh builds it, lintian finds no error and
# no warning beyond those known, its files and control fields are the expected
# ones, cmake --install lays out the same files, and the binary extracted from
# it, started by the desktop entry's command on a private Xvfb, draws a picture.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
viewer=""
XVFB_PID=""
cleanup() {
    [ -n "$viewer" ] && kill "$viewer" 2>/dev/null
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
check() { # check DESCRIPTION COMMAND...: runs the command, reports PASS or FAIL.
    local what=$1
    shift
    if "$@"; then echo "PASS: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

"$root/tools/deps.sh" --set viewer --set package --set headless
deb=$("$root/tools/package.sh")
version=$(sed -nE '1s/^terrain-viewer \(([^)]+)\).*/\1/p' "$root/app/share/changelog")
check "the file is named terrain-viewer_${version}_amd64.deb" \
    test "$(basename "$deb")" = "terrain-viewer_${version}_amd64.deb"

# lintian: no error, and every warning one of those kept on purpose (a new
# one fails here and gets looked at).
known_warnings="initial-upload-closes-no-bugs"
lintian --pedantic --info "$deb" >"$work/lintian.txt" 2>/dev/null || true
sed -n '/^[EW]: /p' "$work/lintian.txt"
check "lintian reports no error" bash -c "! grep -q '^E: ' '$work/lintian.txt'"
check "lintian's warnings are only: $known_warnings" bash -c \
    "! grep '^W: ' '$work/lintian.txt' | grep -vwE '$(tr ' ' '|' <<<"$known_warnings")'"

field() { dpkg-deb -f "$deb" "$1"; }
check "Version is the changelog's $version" test "$(field Version)" = "$version"
# Computed by dpkg-shlibdeps from the binaries: GLUT, GL, GLU, libpng and libtiff (terrain-export) and the C library.
depends=$(field Depends)
echo "Depends: $depends"
for lib in libc6 libgl1 libglu1-mesa libglut3.12 libpng16-16 libtiff6; do
    check "Depends names $lib" grep -qE "(^|, )$lib( |,|$)" <<<"$depends"
done

expected="usr/bin/terrain-export
usr/bin/terrain-viewer
usr/share/applications/terrain-viewer.desktop
usr/share/doc/terrain-viewer/changelog.Debian.gz
usr/share/doc/terrain-viewer/copyright
$(for s in 16 22 24 32 48 64 128 256; do echo "usr/share/icons/hicolor/${s}x$s/apps/terrain-viewer.png"; done)
usr/share/man/man1/terrain-export.1.gz
usr/share/man/man6/terrain-viewer.6.gz
usr/share/metainfo/terrain-viewer.metainfo.xml"
expected=$(sort <<<"$expected")
packaged=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)
check "the package holds exactly the expected files" diff <(echo "$expected") <(echo "$packaged")

# cmake --install from the same build folder lays out the same files.
cmake --install "$(dirname "$deb")" --prefix "$work/installed/usr" >/dev/null
installed=$(cd "$work/installed" && find . -type f | sed 's|^\./||' | sort)
check "cmake --install installs the same files" diff <(echo "$expected") <(echo "$installed")

x=$work/extracted
dpkg-deb -x "$deb" "$x"
share=$x/usr/share
check "the binary is stripped" bash -c "file '$x/usr/bin/terrain-viewer' | grep -q ', stripped'"
check "all the binary's libraries are found" bash -c "! ldd '$x/usr/bin/terrain-viewer' | grep -q 'not found'"
for s in 16 22 24 32 48 64 128 256; do
    check "the ${s}x$s icon is ${s}x$s" \
        test "$(identify -format '%wx%h' "$share/icons/hicolor/${s}x$s/apps/terrain-viewer.png")" = "${s}x$s"
done
desktop=$share/applications/terrain-viewer.desktop
for line in Type=Application Terminal=true Icon=terrain-viewer Exec=terrain-viewer; do
    check "the desktop entry has $line" grep -qx "$line" "$desktop"
done
# The component id is not reverse-DNS, for want of a domain of the project's
# own: that warning is the one allowed.
appstreamcli validate --no-net "$share/metainfo/terrain-viewer.metainfo.xml" >"$work/appstream.txt" 2>&1 || true
check "appstreamcli finds no error in the metainfo" bash -c "! grep -q '^E:' '$work/appstream.txt'"
check "appstreamcli's warnings are only cid-desktopapp-is-not-rdns" \
    bash -c "! grep '^W:' '$work/appstream.txt' | grep -vq cid-desktopapp-is-not-rdns"
man=$share/man/man6/terrain-viewer.6.gz
check "the manual page renders without warnings" \
    bash -c "test -z \"\$(MANWIDTH=80 man --warnings -l '$man' 2>&1 >/dev/null)\""
for section in NAME SYNOPSIS DESCRIPTION CONTROLS "EXIT STATUS"; do
    check "the manual page has $section" bash -c "MANWIDTH=80 man -l '$man' 2>/dev/null | grep -qx '$section'"
done
check "terrain-export's manual page renders without warnings" bash -c \
    "test -z \"\$(MANWIDTH=80 man --warnings -l '$share/man/man1/terrain-export.1.gz' 2>&1 >/dev/null)\""
# gzip -n: no name and a zero time stamp in the header (bytes 4 to 7).
for gz in "$man" "$share/man/man1/terrain-export.1.gz" "$share/doc/terrain-viewer/changelog.Debian.gz"; do
    check "$(basename "$gz") is gzip without name or time" \
        test "$(od -An -tx1 -j3 -N5 "$gz" | tr -d ' ')" = 0000000000
done
check "the copyright file is machine-readable" \
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$share/doc/terrain-viewer/copyright"

# The desktop entry's command, with the extracted binary first on PATH.
command=$(sed -n 's/^Exec=//p' "$desktop")
. "$root/tools/xvfb-lib.sh"
start_xvfb
PATH=$x/usr/bin:$PATH $command >"$work/stdout.txt" 2>&1 &
viewer=$!
shot=$work/packaged.png
if window=$(find_viewer_window "$viewer") && wait_for_picture "$window" "$shot"; then
    lit=$(convert "$shot" -threshold 1% -format '%[fx:mean]' info:)
    colours=$(identify -format '%k' "$shot")
    check "the packaged viewer draws a picture (lit $lit, $colours colours)" \
        awk -v l="$lit" -v c="$colours" 'BEGIN { exit !(l > 0.1 && c >= 4) }'
    xdotool windowfocus --sync "$window" key q
    wait_for_exit "$viewer" || true
else
    check "the packaged viewer opens its window and draws" false
fi
status=0
wait "$viewer" || status=$?
viewer=""
check "the packaged viewer printed its banner" grep -q '^GEO27 - TK4 - Fractal Mountain$' "$work/stdout.txt"
check "the packaged viewer quit on q with status 0" test "$status" = 0

[ "$failures" -eq 0 ] || { echo "FAIL: $failures package checks failed"; exit 1; }
echo "PASS: every package check"
