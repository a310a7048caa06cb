#!/usr/bin/python3
# Draws one terrain's viewer-size height map beside the same terrain refined to
# 1025 x 1025, each as terrain-export writes it, with Debian's Pillow.
# Usage: export/refine-picture.py TERRAIN-EXPORT PICTURE.png [terrain-export naming options...]
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw

exporter, picture, naming = sys.argv[1], sys.argv[2], sys.argv[3:] or ["--seed", "1234", "--keys", "6m"]
PANEL = 512


def height_map(extra, folder, name):
    path = os.path.join(folder, name)
    subprocess.run([exporter] + naming + extra + ["--format", "png", "--output", path], check=True,
                   stdout=subprocess.DEVNULL)
    image = Image.open(path)
    # 16-bit samples to 8-bit grey, the same linear mapping.
    return image.point(lambda v: v / 256.0).convert("L"), image.size[0]


with tempfile.TemporaryDirectory() as folder:
    coarse, coarse_side = height_map([], folder, "viewer.png")
    fine, fine_side = height_map(["--refine", "10"], folder, "refined.png")
canvas = Image.new("L", (2 * PANEL + 48, PANEL + 56), 255)
# The viewer's samples as blocks (nearest), the refined ones filtered down.
canvas.paste(coarse.resize((PANEL, PANEL), Image.NEAREST), (16, 40))
canvas.paste(fine.resize((PANEL, PANEL), Image.LANCZOS), (PANEL + 32, 40))
draw = ImageDraw.Draw(canvas)
label = " ".join(naming)
draw.text((16, 12), "terrain-export %s: %d x %d (the viewer's)" % (label, coarse_side, coarse_side), fill=0)
draw.text((PANEL + 32, 12), "... --refine 10: %d x %d, the same heights at every 16th sample" % (fine_side, fine_side),
          fill=0)
canvas.save(picture, optimize=True)
