#!/usr/bin/python3
# Draws a binary STL solid (terrain-export's) to a PNG with Debian's matplotlib:
# facets lit by their normals, seen from above one corner, millimetre axes.
# Usage: export/render-solid.py SOLID.stl PICTURE.png
import struct
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from mpl_toolkits.mplot3d.art3d import Poly3DCollection  # noqa: E402

with open(sys.argv[1], "rb") as f:
    data = f.read()
count = struct.unpack_from("<I", data, 80)[0]
facets = np.frombuffer(data, dtype=np.dtype([("n", "<f4", 3), ("v", "<f4", (3, 3)), ("a", "<u2")]),
                       count=count, offset=84)
light = np.array([0.35, -0.55, 0.76])
light /= np.linalg.norm(light)
shade = 0.3 + 0.7 * np.clip(facets["n"] @ light, 0, 1)
colours = np.outer(shade, [0.55, 0.6, 0.65])
figure = plt.figure(figsize=(8, 6), dpi=100)
axes = figure.add_subplot(projection="3d")
axes.add_collection3d(Poly3DCollection(facets["v"], facecolors=colours, edgecolors="none"))
low, high = facets["v"].reshape(-1, 3).min(axis=0), facets["v"].reshape(-1, 3).max(axis=0)
axes.set_xlim(low[0], high[0])
axes.set_ylim(low[1], high[1])
axes.set_zlim(0, high[2])
axes.set_box_aspect((high[0] - low[0], high[1] - low[1], high[2]))
axes.view_init(elev=28, azim=-60)
axes.set_xlabel("x (mm)")
axes.set_ylabel("y (mm)")
axes.set_zlabel("z (mm)")
axes.set_title("%s: %d facets, closed" % (sys.argv[1].rsplit("/", 1)[-1], count), fontsize=9)
figure.tight_layout()
figure.savefig(sys.argv[2])
