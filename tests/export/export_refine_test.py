# terrain-export --refine and --format glb as a user runs them: the refined
# height maps read back by Pillow keep the viewer's heights at the coarse
# vertices; the .glb, read by a strict reader of our own, by three.js's
# GLTFLoader and by Khronos's glTF-Validator, holds the OBJ's vertices, the
# viewer's facet normals and bands; three.js draws it, and assimp's reading of
# the OBJ, in the viewer's colours; refined meshes still pass assimp and
# admesh; bad levels and full files leave nothing.
import json
import math
import os
import struct
import subprocess
import tempfile
import unittest

from PIL import Image

from export_cli_test import admesh, dump, f32, run, same_items, shortest
from glb_read import read_glb

VALIDATE = os.environ["GLTF_VALIDATE"]
THREE_READ = os.path.join(os.path.dirname(VALIDATE), "three_read.mjs")
THREE_RENDER = os.path.join(os.path.dirname(VALIDATE), "three_render.mjs")
# The viewer's colours, sRGB as it draws them, and as 8-bit pixels (GL rounds to nearest).
BANDS = {"brown": (0.6, 0.5, 0.3), "green": (0.1, 0.8, 0.1), "white": (1.0, 1.0, 1.0)}
SHOWN = {k: tuple(int(f32(c) * 255 + 0.5) for c in v) for k, v in BANDS.items()}


def linear(c):
    """The sRGB transfer function undone: the linear light that glTF's colours hold."""
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


# COLOR_0 as stored: normalised unsigned shorts, RGBA, opaque.
BAND_RGBA16 = {k: tuple(round(linear(f32(c)) * 65535) for c in v) + (65535,) for k, v in BANDS.items()}


def band(z):
    return "brown" if z < 0.5 else "white" if z > 1.7 else "green"


def validate(paths):
    """Khronos's validator's report for each file (node and the pinned package)."""
    out = subprocess.run(["node", VALIDATE] + paths, capture_output=True, text=True)
    reports = [json.loads(line) for line in out.stdout.splitlines()]
    assert len(reports) == len(paths), out.stdout + out.stderr
    return reports


def three_read(paths):
    """three.js's GLTFLoader's view of each file: flat attribute arrays, index, sidedness, extras."""
    out = subprocess.run(["node", THREE_READ] + paths, capture_output=True, text=True)
    reads = [json.loads(line) for line in out.stdout.splitlines()]
    assert len(reads) == len(paths), out.stdout[-2000:] + out.stderr
    return reads


def flat(triples):
    return [c for t in triples for c in t]


def agrees_with_three(test, three, doc, arrays):
    """The second reader holds what the strict one read, number for number."""
    (primitive,) = doc["meshes"][0]["primitives"]
    attributes = primitive["attributes"]
    test.assertEqual(three["meshes"], 1)
    same_items(test, three["position"], flat(arrays[attributes["POSITION"]]), "three.js positions")
    same_items(test, three["normal"], flat(arrays[attributes["NORMAL"]]), "three.js normals")
    colours = arrays[attributes["COLOR_0"]] if "COLOR_0" in attributes else None
    test.assertEqual(three["color"] is None, colours is None)
    if colours:
        same_items(test, three["color"], flat(colours), "three.js colours")
    test.assertEqual(three["vertexColors"], colours is not None)
    test.assertEqual(three["index"] is None, "indices" not in primitive)
    if "indices" in primitive:
        same_items(test, three["index"], arrays[primitive["indices"]], "three.js index")
    test.assertIs(three["doubleSided"], False)
    test.assertEqual(three["extras"], doc["asset"]["extras"])


def read_obj(path):
    """(vertices as float32 triples, normals, faces as [(vertex indices, normal indices, material)])."""
    vertices, normals, faces, material = [], [], [], None
    with open(path) as f:
        for line in f:
            part = line.split()
            if part[0] == "v":
                vertices.append(tuple(f32(float(v)) for v in part[1:]))
            elif part[0] == "vn":
                normals.append(tuple(f32(float(v)) for v in part[1:]))
            elif part[0] == "usemtl":
                material = part[1]
            elif part[0] == "f":
                corners = [c.split("//") for c in part[1:]]
                faces.append(([int(c[0]) - 1 for c in corners], [int(c[1]) - 1 for c in corners], material))
    return vertices, normals, faces


def samples_of(heights, lo, hi):
    span = hi - lo
    return [int((z - lo) / span * 65535 + 0.5) if span > 0 else 0 for z in heights]


def smooth_normal(grid, side, i, j):
    """The normal terrain-export gives shared vertex (i, j): central differences, +Y up."""
    last = side - 1
    def at(r, c): return grid[r * side + c]   # (x, height, -y)
    left, right = at(i, j - 1 if j > 0 else j), at(i, j + 1 if j < last else j)
    up, down = at(i - 1 if i > 0 else i, j), at(i + 1 if i < last else i, j)
    dzdx = (right[1] - left[1]) / (right[0] - left[0])
    dzdy = (up[1] - down[1]) / (-up[2] - -down[2])
    length = math.sqrt(dzdx * dzdx + dzdy * dzdy + 1.0)
    return (f32(-dzdx / length), f32(1.0 / length), f32(dzdy / length))


# (how the CLI names it, how the viewer's dump makes it, N, landscape?)
REFINED = [
    (["--seed", "7", "--keys", "6m"], ["--keys", "7", "6m"], 7, True),
    (["--seed", "42", "--keys", "3mc"], ["--keys", "42", "3mc"], 8, True),
    (["--link", "?seed=5&rng=17&level=4&h=0.20000003&mountain=0&colours=1"],
     ["--rng", "17", "4", "0.20000003", "0"], 8, True),
    (["--seed", "0", "--keys", "m1dddd"], ["--keys", "0", "m1dddd"], 7, True),
    (["--seed", "9", "--keys", "5c"], ["--keys", "9", "5c"], 7, False),
]


class Refined(unittest.TestCase):
    def test_refined_files_keep_the_viewers_terrain(self):
        for name_args, dump_args, n, landscape in REFINED:
            with self.subTest(args=name_args, refine=n), tempfile.TemporaryDirectory() as folder:
                level, h, mountain, coloured, rows = dump(dump_args)
                coloured = coloured or "colours=1" in name_args[-1]
                self.assertEqual(mountain, 0 if landscape else 1)
                result = run(name_args + ["--refine", str(n), "--output", "t"], folder)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")  # no mesh this small is called large
                side, coarse = 2 ** n + 1, 2 ** level + 1
                def path(ext): return os.path.join(folder, "t" + ext)

                with open(path(".png"), "rb") as f:
                    self.assertEqual(struct.unpack(">IIBB", f.read(26)[16:26]), (side, side, 16, 0))
                image = Image.open(path(".png"))
                pixels = list(image.getdata())
                self.assertEqual((image.text["level"], image.text["refined-level"]), (str(level), str(n)))
                self.assertEqual(image.text["H"], shortest(f32(h)))
                with open(path(".r16"), "rb") as f:
                    raw = f.read()
                same_items(self, memoryview(raw).cast("H"), pixels, ".r16 words")
                with open(path(".json")) as f:
                    sidecar = json.load(f)
                self.assertEqual((sidecar["size"], sidecar["level"], sidecar["refinedLevel"]), (side, level, n))
                lo, hi = f32(sidecar["min"]), f32(sidecar["max"])

                # Every sample is its OBJ vertex's height, on the same range mapping as the viewer's size.
                vertices, normals, faces = read_obj(path(".obj"))
                heights = [v[1] for v in vertices]
                self.assertEqual((min(heights), max(heights)), (lo, hi))
                same_items(self, pixels, samples_of(heights, lo, hi), "PNG samples of the OBJ's heights")
                every = 2 ** (n - level)
                for r in range(coarse):
                    for c in range(coarse):
                        x, _, minus_y = vertices[r * every * side + c * every]
                        self.assertEqual((x, -minus_y), (f32(-1 + 2 * c / (coarse - 1)), f32(1 - 2 * r / (coarse - 1))))
                if landscape:
                    # The coarse vertices are the viewer's level-L heights, bit for bit.
                    at_coarse = [r * every * side + c * every for r in range(coarse) for c in range(coarse)]
                    same_items(self, [heights[k] for k in at_coarse], [z for row in rows for z in row],
                               "coarse heights against the viewer's")
                    same_items(self, [pixels[k] for k in at_coarse],
                               samples_of([z for row in rows for z in row], lo, hi),
                               "coarse samples")
                else:
                    # Shaped at level N: the coarse vertices keep the cone but not the viewer's errors.
                    differ = sum(heights[r * every * side + c * every] != rows[r][c]
                                 for r in range(coarse) for c in range(coarse))
                    self.assertGreater(differ, coarse * coarse // 2)
                    centre = heights[(side // 2) * side + side // 2]
                    self.assertAlmostEqual(centre, 2.0, delta=0.6)

                # The .glb: shared vertices equal the OBJ's, its faces, smooth normals, bands by height.
                doc, arrays = read_glb(path(".glb"))
                (primitive,) = doc["meshes"][0]["primitives"]
                attributes = primitive["attributes"]
                positions = arrays[attributes["POSITION"]]
                same_items(self, positions, vertices, ".glb positions against the OBJ's vertices")
                indices = arrays[primitive["indices"]]
                self.assertEqual(doc["accessors"][primitive["indices"]]["componentType"], 5125)
                same_items(self, indices, [k for f in faces for k in f[0]], ".glb indices against the OBJ's faces")
                same_items(self, arrays[attributes["NORMAL"]],
                           [smooth_normal(positions, side, *divmod(k, side)) for k in range(side * side)],
                           "smooth normals")
                self.assertEqual("COLOR_0" in attributes, bool(coloured))
                if coloured:
                    same_items(self, arrays[attributes["COLOR_0"]], [BAND_RGBA16[band(z)] for z in heights],
                               ".glb colours by height")
                extras = doc["asset"]["extras"]
                self.assertEqual((extras["level"], extras["refinedLevel"], extras["mode"]),
                                 (level, n, "landscape" if landscape else "mountain"))
                self.assertEqual(f32(extras["H"]), f32(h))
                self.assertEqual(doc["materials"], [dict(doc["materials"][0], doubleSided=False)])

                # assimp and admesh still take the refined meshes.
                cells = (side - 1) ** 2
                for ext, count in ((".obj", 2 * cells), (".stl", 2 * cells + 12 * (side - 1)), (".glb", 2 * cells)):
                    info = subprocess.run(["assimp", "info", path(ext)], capture_output=True, text=True)
                    self.assertEqual(info.returncode, 0, info.stdout + info.stderr)
                    self.assertRegex(info.stdout, r"Faces:\s+%d\b" % count)
                report = admesh(path(".stl"))
                self.assertEqual(report["facets"], 2 * cells + 12 * (side - 1))
                self.assertEqual(report["max"][:2], (100.0, 100.0))
                (verdict,) = validate([path(".glb")])
                self.assertEqual((verdict["errors"], verdict["warnings"]), (0, 0), verdict["messages"])
                (three,) = three_read([path(".glb")])
                agrees_with_three(self, three, doc, arrays)


# Viewer-size cases: (how the CLI names it, coloured?)
VIEWER = [
    (["--seed", "7", "--keys", "6c"], True),
    (["--seed", "42"], False),
    (["--seed", "4294967295", "--keys", "3mddc"], True),
    (["--link", "?seed=123&rng=4000000001&level=6&h=1.4000001&mountain=0&colours=1"], True),
    (["--link", "https://a.example/?seed=5&rng=17&level=4&h=0.20000003&mountain=1&colours=0"], False),
]


class Gltf(unittest.TestCase):
    def test_viewer_size_glb_is_the_objs_flat_shaded_mesh(self):
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for k, (args, coloured) in enumerate(VIEWER):
                with self.subTest(args=args):
                    stem = os.path.join(folder, "v%d" % k)
                    for fmt in ("obj", "glb"):
                        result = run(args + ["--format", fmt, "--output", stem + "." + fmt], folder)
                        self.assertEqual(result.returncode, 0, result.stderr)
                    vertices, normals, faces = read_obj(stem + ".obj")
                    doc, arrays = read_glb(stem + ".glb")
                    (primitive,) = doc["meshes"][0]["primitives"]
                    self.assertNotIn("indices", primitive)
                    attributes = primitive["attributes"]
                    # Triangle t's three vertices are the OBJ face's, with the OBJ face's (the viewer's) normal.
                    same_items(self, arrays[attributes["POSITION"]], [vertices[v] for f in faces for v in f[0]],
                               ".glb positions against the OBJ's faces")
                    same_items(self, arrays[attributes["NORMAL"]], [normals[m] for f in faces for m in f[1]],
                               ".glb normals against the OBJ's")
                    self.assertEqual("COLOR_0" in attributes, coloured)
                    if coloured:
                        same_items(self, arrays[attributes["COLOR_0"]],
                                   [BAND_RGBA16[f[2]] for f in faces for _ in f[0]],
                                   ".glb colours against the OBJ's materials")
                    else:
                        factor = doc["materials"][0]["pbrMetallicRoughness"]["baseColorFactor"]
                        self.assertEqual([f32(c) for c in factor], [f32(linear(f32(c))) for c in BANDS["green"]] + [1])
                    self.assertEqual(doc["asset"]["version"], "2.0")
                    self.assertIn("terrain-export", doc["asset"]["generator"])
                    self.assertNotIn("refinedLevel", doc["asset"]["extras"])
                    self.assertEqual(len(doc["materials"]), 1)
                    self.assertIs(doc["materials"][0]["doubleSided"], False)
                    (three,) = three_read([stem + ".glb"])
                    agrees_with_three(self, three, doc, arrays)
                    paths.append(stem + ".glb")
            for verdict in validate(paths):
                self.assertEqual((verdict["errors"], verdict["warnings"]), (0, 0), verdict)


def rendered(paths):
    """three.js's unlit picture of each file from above, as {(r, g, b): pixels}."""
    out = subprocess.run(["node", THREE_RENDER] + paths, capture_output=True, text=True)
    reads = [json.loads(line) for line in out.stdout.splitlines()]
    assert len(reads) == len(paths), out.stdout[-2000:] + out.stderr
    return [{tuple(int(c) for c in k.split(",")): n for k, n in r["colours"].items()} for r in reads]


def off_by(rgb, band):
    return max(abs(a - b) for a, b in zip(rgb, SHOWN[band]))


# (how the CLI names it, --refine or None)
SHOWN_CASES = [
    (["--seed", "7", "--keys", "6c"], None),
    (["--seed", "42", "--keys", "6"], None),
    (["--seed", "4294967295", "--keys", "3mddc"], None),
    (["--seed", "42", "--keys", "3mc"], 8),
]


class Colours(unittest.TestCase):
    def test_a_browser_shows_the_viewers_colours(self):
        """The .glb, and the OBJ as assimp reads its Kd (converted to glTF by assimp), drawn unlit by
        three.js: each band's pixels are the viewer's colour within 2 levels in 255."""
        with tempfile.TemporaryDirectory() as folder:
            cases = []
            for k, (args, refine) in enumerate(SHOWN_CASES):
                stem = os.path.join(folder, "c%d" % k)
                more = ["--refine", str(refine)] if refine else []
                for fmt in ("obj", "glb"):
                    result = run(args + more + ["--format", fmt, "--output", stem + "." + fmt], folder)
                    self.assertEqual(result.returncode, 0, result.stderr)
                bands = [f[2] or "green" for f in read_obj(stem + ".obj")[2]]   # no materials: all green
                share = {b: bands.count(b) / len(bands) for b in set(bands)}
                cases.append((args, refine, share, stem + ".glb"))
                if os.path.exists(stem + ".mtl"):   # without colours an OBJ names no colour at all
                    converted = subprocess.run(["assimp", "export", stem + ".obj", stem + "-assimp.glb", "-fglb2"],
                                               capture_output=True, text=True)
                    self.assertEqual(converted.returncode, 0, converted.stdout + converted.stderr)
                    cases.append((args, None, share, stem + "-assimp.glb"))   # assimp keeps the OBJ's facets
            for (args, refine, share, path), colours in zip(cases, rendered([c[3] for c in cases])):
                with self.subTest(file=os.path.basename(path), args=args):
                    total = sum(colours.values())
                    near = {b: sum(n for rgb, n in colours.items() if off_by(rgb, b) <= 2) for b in SHOWN}
                    far = sorted((n, rgb) for rgb, n in colours.items() if min(off_by(rgb, b) for b in SHOWN) > 2)
                    seen = {b for b in share if share[b] >= (0.01 if refine else 0)}
                    self.assertEqual({b for b in seen if near[b] == 0}, set(), (near, far[-5:]))
                    if refine:
                        # Shared vertices blend their colours across a band's edge.
                        self.assertGreater(sum(near.values()), 0.8 * total, (near, far[-5:]))
                    else:
                        self.assertEqual(far, [])
                        self.assertEqual({b for b in SHOWN if near[b]}, set(share))


class RefineRefusals(unittest.TestCase):
    def test_bad_levels_and_failed_writes_leave_nothing(self):
        good = ["--seed", "1", "--keys", "3"]
        for value in ("6", "13", "0", "x", "7.5", "", "-8", "007", "12x"):
            with self.subTest(refine=value), tempfile.TemporaryDirectory() as folder:
                result = run(good + ["--refine", value, "--output", os.path.join(folder, "x")], folder)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn("--refine", result.stderr)
                self.assertIn("from 7 to 12", result.stderr)
                self.assertEqual(os.listdir(folder), [])
        for link in ("?seed=1&keys=3&refine=8", "https://x.example/?seed=1&rng=2&level=3&h=0.6&mountain=1&colours=0"
                     "&refine=12"):
            with self.subTest(link=link), tempfile.TemporaryDirectory() as folder:
                result = run(["--link", link, "--output", os.path.join(folder, "x")], folder)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn("the link does not carry refine: finer sizes are made by terrain-export --refine N",
                              result.stderr)
                self.assertEqual(os.listdir(folder), [])
        with tempfile.TemporaryDirectory() as folder:
            # --stats measures the refined lattice and writes no file; with an ensemble it is refused.
            result = run(good + ["--refine", "8", "--stats"], folder)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual((json.loads(result.stdout)["refine"], os.listdir(folder)), (8, []))
            result = run(good + ["--refine", "8", "--stats", "--ensemble", "2"], folder)
            self.assertEqual(result.returncode, 2, result.stderr)
            self.assertEqual((result.stdout, os.listdir(folder)), ("", []))
            # A full device, and a file size limit that stops the third file of a refined set part-way.
            for fmt in ("png", "tif", "r16", "glb", "stl"):
                result = run(good + ["--refine", "9", "--format", fmt, "--output", "/dev/full"], folder)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stderr, "terrain-export: cannot write /dev/full: No space left on device\n")
            script = 'trap "" XFSZ; ulimit -f 4096; exec "$@"'
            result = subprocess.run(["bash", "-c", script, "bash", os.environ["TERRAIN_EXPORT"]] + good +
                                    ["--refine", "10", "--output", "big"], cwd=folder, capture_output=True, text=True)
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertIn("File too large", result.stderr)
            self.assertEqual(os.listdir(folder), [])

    def test_large_meshes_are_named_on_standard_error(self):
        with tempfile.TemporaryDirectory() as folder:
            for n, fmt, large in ((9, "glb", False), (10, "glb", True), (10, "stl", True), (10, "png", False)):
                result = run(["--seed", "3", "--refine", str(n), "--format", fmt, "--output", "/dev/null"], folder)
                self.assertEqual(result.returncode, 0, result.stderr)
                if large:
                    self.assertEqual(result.stderr, "terrain-export: warning: /dev/null is a mesh of 1048576 cells "
                                                    "(1024 x 1024); some tools are slow to open it\n")
                else:
                    self.assertEqual(result.stderr, "")


if __name__ == "__main__":
    unittest.main()
