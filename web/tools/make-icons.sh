#!/usr/bin/env bash
# Makes the page's icons (web/page/icons/) from the viewer's own level-6
# coloured mountain (docs/mountain-level6-coloured.png, 600x600 on black);
# run by hand when that picture changes, and commit the output.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
src=$root/docs/mountain-level6-coloured.png
out=$root/web/page/icons
command -v convert >/dev/null 2>&1 || "$root/tools/deps.sh" imagemagick
command -v optipng >/dev/null 2>&1 || "$root/tools/deps.sh" optipng
mkdir -p "$out"

# The flat-shaded facets need few colours: 24 (no dithering, which would only
# add noise to compress) keeps the large icons near 20 KB each.
colours=24

# NAME SIDE MARGIN: the mountain trimmed to its drawn pixels, fitted inside
# SIDE-2*MARGIN pixels, centred on the picture's own black.
fit() {
    local inner=$(($2 - 2 * $3))
    convert "$src" -fuzz 2% -trim +repage -resize "${inner}x${inner}" \
        -background black -gravity center -extent "$2x$2" \
        -dither None -colors "$colours" -strip "PNG8:$out/$1"
}
fit icon-512.png 512 16
fit icon-192.png 192 6
fit apple-touch-icon.png 180 6
fit favicon-32.png 32 1

# Maskable: launchers may cut anything outside the central circle of 80% of
# the side. The smallest circle around the drawn pixels has its centre at
# (318, 308) and radius 311 px in the 600 px picture (measured once from the
# picture); scaled by 200/311 it lies inside that circle's 205 px radius with
# 5 px to spare, and a black disc mask clears whatever resampling spreads.
scale=$(awk 'BEGIN { printf "%.4f", 200 / 311 * 100 }')
convert "$src" -resize "${scale}%" -background black \
    -extent 512x512-$((256 - 318 * 200 / 311))-$((256 - 308 * 200 / 311)) \
    \( -size 512x512 xc:black -fill white -draw "circle 256,256 256,53" \) \
    -compose multiply -composite \
    -dither None -colors "$colours" -strip "PNG8:$out/icon-512-maskable.png"

optipng -quiet -o5 "$out"/*.png
ls -l "$out"
