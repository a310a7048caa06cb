#!/usr/bin/env bash
# Makes the desktop icons in app/share/icons/ from the viewer's own picture
# (docs/mountain-level6-coloured.png, a screenshot of the real viewer): the
# mountain cropped square and scaled to each hicolor size. Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/deps.sh imagemagick
for size in 16 22 24 32 48 64 128 256; do
    # -strip and a fixed date keep the files byte-identical from run to run.
    convert docs/mountain-level6-coloured.png -crop 560x560+20+20 +repage \
        -resize "${size}x${size}" -strip -define png:exclude-chunks=date,time \
        "app/share/icons/terrain-viewer-$size.png"
    echo "app/share/icons/terrain-viewer-$size.png"
done
