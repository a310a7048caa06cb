# terrain-export as a user runs it: its files read back by Pillow, assimp and
# admesh and compared with the heights the viewer's own keys make (export_grid_dump),
# and bad command lines refused with a message, a status and no file left.
import json
import os
import re
import struct
import subprocess
import tempfile
import unittest

from PIL import Image

EXPORT = os.environ["TERRAIN_EXPORT"]
DUMP = os.environ["EXPORT_GRID_DUMP"]


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def shortest(h):
    for digits in range(1, 10):
        text = "%.*g" % (digits, h)
        if f32(float(text)) == h:
            return text
    raise AssertionError(h)


def dump(args):
    """level, h, mountain, coloured and the lattice rows, from the viewer's code."""
    out = subprocess.run([DUMP] + args, check=True, capture_output=True, text=True).stdout.splitlines()
    level, h, mountain, coloured = out[0].split()
    rows = [[f32(float(v)) for v in line.split()] for line in out[1:]]
    return int(level), float(h), int(mountain), int(coloured), rows


def expected_samples(rows):
    flat = [z for row in rows for z in row]
    lo, hi = min(flat), max(flat)
    if hi == lo:
        return [0] * len(flat), lo, hi
    # round half up; no height lands on a tie of 65535ths in practice, and
    # the check below would name it if one did.
    return [int((z - lo) / (hi - lo) * 65535 + 0.5) for z in flat], lo, hi


def same_items(test, got, expected, what):
    """got == expected item for item, or a failure at once naming the first
    difference: unittest's own message diffs whole lists, in time that grows
    with the square of their length (many minutes for a refined mesh)."""
    got, expected = list(got), list(expected)
    if got == expected:
        return
    wrong = [k for k, (a, b) in enumerate(zip(got, expected)) if a != b]
    first = wrong[0] if wrong else min(len(got), len(expected))
    test.fail("%s: %d items where %d were expected, %d differing; at %d: %r, expected %r" % (
        what, len(got), len(expected), len(wrong), first, got[first:first + 3], expected[first:first + 3]))


def run(args, cwd):
    return subprocess.run([EXPORT] + args, cwd=cwd, capture_output=True, text=True)


# (how the CLI names it, how the dump makes it, seed, commands)
CASES = [
    (["--seed", "42"], ["--keys", "42", ""], 42, ""),
    (["--seed", "7", "--keys", "6c"], ["--keys", "7", "6c"], 7, "6c"),
    (["--seed", "4294967295", "--keys", "3mddc"], ["--keys", "4294967295", "3mddc"], 4294967295, "3mddc"),
    (["--seed", "0", "--keys", "2uuuuuuuu"], ["--keys", "0", "2uuuuuuuu"], 0, "2uuuuuuuu"),
    (["--link", "http://h.example/sub/page/?seed=9&keys=5m&view=30,60,0,-11"], ["--keys", "9", "5m"], 9, "5m"),
    (["--link", "?seed=123&rng=4000000001&level=6&h=1.4000001&mountain=0&colours=1&view=3,-6,9,-8.5&pointer=4,5"],
     ["--rng", "4000000001", "6", "1.4000001", "0"], 123, ""),
    # The H that the down arrow reaches, written as the page writes it; no view.
    (["--link", "https://a.example/?seed=5&rng=17&level=4&h=0.20000003&mountain=1&colours=0"],
     ["--rng", "17", "4", "0.20000003", "1"], 5, ""),
    # An H between the keys' steps, as the page's slider writes it: the float nearest 0.73.
    (["--link", "?seed=8&rng=99&level=5&h=0.73&mountain=1&colours=1"], ["--rng", "99", "5", "0.73", "1"], 8, ""),
]


class Files(unittest.TestCase):
    def test_every_format_holds_the_viewers_terrain(self):
        for name_args, dump_args, seed, commands in CASES:
            with self.subTest(args=name_args), tempfile.TemporaryDirectory() as folder:
                level, h, mountain, coloured, rows = dump(dump_args)
                if "colours=1" in " ".join(name_args):
                    coloured = 1
                h = f32(h)
                result = run(name_args, folder)
                self.assertEqual(result.returncode, 0, result.stderr)
                # H to its hundredth, one decimal at least: 0.6, 1.0, 0.73.
                h_text = ("%.2f" % h).rstrip("0")
                h_text += "0" if h_text.endswith(".") else ""
                stem = "terrain-seed%d-L%d-H%s-%s" % (seed, level, h_text, "mountain" if mountain else "landscape")
                files = sorted(os.listdir(folder))
                wanted = [stem + e for e in (".glb", ".json", ".mtl", ".obj", ".png", ".r16", ".stl", ".tif")
                          if e != ".mtl" or coloured]
                self.assertEqual(files, sorted(wanted))
                samples, lo, hi = expected_samples(rows)
                side = 2 ** level + 1
                self.assertEqual(len(rows), side)
                def path(ext): return os.path.join(folder, stem + ext)

                # PNG: 16-bit grey without alpha, by its header and by Pillow's decoding.
                with open(path(".png"), "rb") as f:
                    raw = f.read()
                width, height, depth, colour = struct.unpack(">IIBB", raw[16:26])
                self.assertEqual((width, height, depth, colour), (side, side, 16, 0))
                image = Image.open(path(".png"))
                pixels = list(image.getdata())
                same_items(self, pixels, samples, "PNG samples")
                self.assertEqual(min(pixels), 0)
                self.assertEqual(max(pixels), 65535)
                text = image.text
                self.assertEqual(text["seed"], str(seed))
                self.assertEqual(text["commands"], commands)
                self.assertEqual(text["level"], str(level))
                self.assertEqual(text["H"], shortest(h))
                self.assertEqual(text["mode"], "mountain" if mountain else "landscape")
                self.assertEqual(f32(float(text["height-min"])), lo)
                self.assertEqual(f32(float(text["height-max"])), hi)
                self.assertIn("2 units", text["extent"])

                # r16 and its sidecar: the same samples, little-endian.
                with open(path(".r16"), "rb") as f:
                    words = list(struct.unpack("<%dH" % (side * side), f.read()))
                same_items(self, words, pixels, ".r16 words")
                with open(path(".json")) as f:
                    sidecar = json.load(f)
                self.assertEqual(sidecar["size"], side)
                self.assertEqual((f32(sidecar["min"]), f32(sidecar["max"])), (lo, hi))
                self.assertEqual(f32(sidecar["H"]), h)
                self.assertEqual((sidecar["seed"], sidecar["commands"], sidecar["level"], sidecar["extent"]),
                                 (seed, commands, level, 2))
                self.assertEqual(sidecar["rng"], int(text["rng"]))

                # OBJ: every lattice vertex as x, height, -y, float for float.
                with open(path(".obj")) as f:
                    obj = f.read().splitlines()
                vertices = [tuple(float(v) for v in line.split()[1:]) for line in obj if line.startswith("v ")]
                self.assertEqual(len(vertices), side * side)
                for k, (x, y, z) in enumerate(vertices):
                    i, j = divmod(k, side)
                    self.assertEqual(f32(y), rows[i][j])
                    self.assertEqual(x, -1 + j * 2 / (side - 1))
                    self.assertEqual(z, -(1 - i * 2 / (side - 1)))
                self.assertEqual(("mtllib %s.mtl" % stem) in obj, bool(coloured))
                faces = 2 * (side - 1) ** 2
                self.assertEqual(sum(line.startswith("f ") for line in obj), faces)

                # assimp loads both meshes with the expected faces.
                for ext, count in ((".obj", faces), (".stl", faces + 12 * (side - 1))):
                    info = subprocess.run(["assimp", "info", path(ext)], capture_output=True, text=True)
                    self.assertEqual(info.returncode, 0, info.stdout + info.stderr)
                    self.assertRegex(info.stdout, r"Faces:\s+%d\b" % count)

                # admesh: one closed part that needs no repair, 100 mm wide, 5 mm under the lowest point.
                report = admesh(path(".stl"))
                self.assertEqual(report["facets"], faces + 12 * (side - 1))
                self.assertEqual(report["max"][:2], (100.0, 100.0))
                self.assertAlmostEqual(report["max"][2], (hi - lo) * 50 + 5, places=3)

    def test_one_format_goes_to_the_named_file_and_sizes_the_solid(self):
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "peak.stl")
            result = run(["--seed", "3", "--keys", "5", "--format", "stl", "--output", out,
                          "--width-mm", "150", "--base-mm", "2.5"], folder)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(os.listdir(folder), ["peak.stl"])
            _, _, _, _, rows = dump(["--keys", "3", "5"])
            flat = [z for r in rows for z in r]
            report = admesh(out)
            self.assertEqual(report["max"][:2], (150.0, 150.0))
            self.assertAlmostEqual(report["max"][2], (max(flat) - min(flat)) * 75 + 2.5, places=3)
            self.assertEqual(os.stat(out).st_mode & 0o777, 0o666 & ~current_umask())

            result = run(["--seed", "3", "--keys", "c", "--format", "r16", "--output", "hm.r16"], folder)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(sorted(os.listdir(folder)), ["hm.json", "hm.r16", "peak.stl"])
            result = run(["--seed", "3", "--keys", "c", "--output", os.path.join(folder, "all")], folder)
            self.assertEqual(sorted(f for f in os.listdir(folder) if f.startswith("all.")),
                             ["all.glb", "all.json", "all.mtl", "all.obj", "all.png", "all.r16", "all.stl", "all.tif"])
            with open(os.path.join(folder, "all.obj")) as f:
                self.assertIn("mtllib all.mtl\n", f.read())

    def test_stats_name_the_terrain_either_way_and_write_nothing(self):
        with tempfile.TemporaryDirectory() as folder:
            by_keys = run(["--seed", "31", "--keys", "4mu", "--stats"], folder)
            self.assertEqual(by_keys.returncode, 0, by_keys.stderr)
            self.assertTrue(by_keys.stdout.endswith("}\n") and by_keys.stdout.count("\n") == 1)
            stats = json.loads(by_keys.stdout)
            self.assertEqual((stats["seed"], stats["level"], stats["mountain"]), (31, 4, False))
            self.assertEqual(f32(stats["h"]), f32(0.8))
            self.assertEqual(len(stats["passes"]), 4)
            link = "?seed=31&rng=%d&level=4&h=%s&mountain=0&colours=0" % (stats["rng"], shortest(f32(0.8)))
            by_link = run(["--link", link, "--stats"], folder)
            self.assertEqual(by_link.stdout, by_keys.stdout)
            self.assertEqual(os.listdir(folder), [])

    def test_compare_h_gives_each_h_on_the_same_stream_state(self):
        # (keys, the H list as typed, the floats the keys give for it)
        reach = {}
        h = f32(0.6)
        for _ in range(4):
            reach["%.1fk" % h] = h
            h = f32(h - f32(0.2))
        h = f32(0.6)
        for _ in range(7):
            reach["%.1fk" % h] = h
            h = f32(h + f32(0.2))
        reach.update({0.6: f32(0.6), 0.8: f32(0.8), 1.0: 1.0})
        # Each H names the float nearest it: the keys' floats in full, any other as
        # a decimal of two decimals at most (0.2 is not the keys' 0.20000003).
        for n in (0.2, 0.73, 1.4, 1.8):
            reach.setdefault(n, f32(n))
        cases = [("5", "0.2,0.6,1,1.4,1.8", [0.2, 0.6, 1.0, 1.4, 1.8]),
                 ("3mdd", "1.4000001,0.20000003,0.40000004,1.8000002", ["1.4k", "0.2k", "0.4k", "1.8k"]),
                 ("6uu", "1,0.8,0.73", [1.0, 0.8, 0.73])]
        with tempfile.TemporaryDirectory() as folder:
            for keys, text, named in cases:
                with self.subTest(keys=keys):
                    alone = json.loads(run(["--seed", "19", "--keys", keys, "--stats"], folder).stdout)
                    out = run(["--seed", "19", "--keys", keys, "--stats", "--compare-h", text], folder)
                    self.assertEqual(out.returncode, 0, out.stderr)
                    lines = out.stdout.splitlines()
                    self.assertEqual((lines[0], lines[-1]), ("[", "]"))
                    listed = json.loads(out.stdout)
                    self.assertEqual([f32(d["h"]) for d in listed], [reach[n] for n in named])
                    for line, doc, n in zip(lines[1:-1], listed, named):
                        self.assertEqual((doc["rng"], doc["level"], doc["mountain"]),
                                         (alone["rng"], alone["level"], alone["mountain"]))
                        # Each is --stats of the short link with that H, to the byte.
                        link = "?seed=19&rng=%d&level=%d&h=%s&mountain=%d&colours=0" % (
                            alone["rng"], alone["level"], shortest(reach[n]), int(alone["mountain"]))
                        by_link = run(["--link", link, "--stats"], folder).stdout
                        self.assertEqual(line.rstrip(","), by_link.rstrip("\n"))
                    # The H the keys left gives the terrain's own statistics.
                    same = [d for d in listed if d["h"] == alone["h"]]
                    self.assertTrue(same)
                    self.assertTrue(all(d == alone for d in same))
                    # Rougher H, steeper fall of the spectrum: the same hills, not new ones.
                    by_h = sorted(listed, key=lambda d: d["h"])
                    if len(by_h) > 2 and alone["level"] > 3:
                        self.assertGreater(by_h[0]["spectrumSlope"], by_h[-1]["spectrumSlope"])
            self.assertEqual(os.listdir(folder), [])


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def admesh(path):
    out = subprocess.run(["admesh", path], capture_output=True, text=True, check=True).stdout

    def number(label):
        return float(re.search(re.escape(label) + r"\s*:\s*(-?[\d.]+)", out).group(1))

    report = {
        "facets": int(number("Number of facets")),
        "parts": int(number("Number of parts")),
        "volume": number("Volume"),
        "max": tuple(float(re.search(r"Max %s =\s*(-?[\d.]+)" % a, out).group(1)) for a in "XYZ"),
    }
    for label in ("Degenerate facets", "Edges fixed", "Facets removed", "Facets added", "Facets reversed",
                  "Backwards edges", "Normals fixed", "Total disconnected facets"):
        assert number(label) == 0, "%s: %s in\n%s" % (path, label, out)
    assert report["parts"] == 1 and report["volume"] > 0, out
    return report


GOOD = ["--seed", "1", "--keys", "3"]
BAD = [
    (["--link", "https://x.example/no-query"], "no '?seed"),
    (["--link", "?seed=1&rng=2&level=9&h=0.6&mountain=1&colours=0"], "level"),
    (["--link", "?seed=1&keys=3x"], "unknown command letter 'x'"),
    (["--seed", "12abc"], "not a whole number"),
    (["--seed", "-4"], "not a whole number"),
    (["--seed", "4294967296"], "not a whole number"),
    (["--seed", "1", "--keys", "3z"], "unknown command letter 'z'"),
    (["--keys", "3"], "--keys needs --seed"),
    ([], "--link URL or --seed N"),
    (GOOD + ["--format", "gif"], 'unknown format "gif"'),
    (GOOD + ["--width-mm", "0"], "--width-mm"),
    (GOOD + ["--width-mm", "-5"], "--width-mm"),
    (GOOD + ["--width-mm", "wide"], "--width-mm"),
    (GOOD + ["--width-mm", "10000.5"], "--width-mm"),
    (GOOD + ["--width-mm", "nan"], "--width-mm"),
    (GOOD + ["--base-mm", "0"], "--base-mm"),
    (GOOD + ["--base-mm", "1001"], "--base-mm"),
    (GOOD + ["--base-mm", ""], "--base-mm"),
    (GOOD + ["--format", "png", "--width-mm", "50"], "does not write"),
    (GOOD + ["--format", "obj", "--base-mm", "3"], "does not write"),
    (GOOD + ["--stats", "--format", "png"], "--stats"),
    (GOOD + ["--colour"], "unknown option \"--colour\""),
    (GOOD + ["--compare-h", "0.2,0.6"], "needs --stats"),
    (GOOD + ["--stats", "--compare-h", "0.19"], '"0.19" is not an H from 0.2 to 1.8'),
    (GOOD + ["--stats", "--compare-h", "0.2,2"], '"2" is not an H'),
    (GOOD + ["--stats", "--compare-h", "0.6,"], '"" is not an H'),
    (GOOD + ["--stats", "--compare-h", "0,0.6"], '"0" is not an H'),
    (GOOD + ["--stats", "--compare-h", "0.725"], '"0.725" is not an H'),
    (GOOD + ["--stats", "--compare-h", "-0.2"], '"-0.2" is not an H'),
    # Every number by the one rule: canonical decimal only.
    (GOOD + ["--stats", "--compare-h", "6e-1,.2"], '"6e-1" is not an H'),
    (GOOD + ["--stats", "--compare-h", "0.6,.2"], '".2" is not an H'),
    (GOOD + ["--stats", "--compare-h", "1.0"], '"1.0" is not an H'),
    (GOOD + ["--stats", "--compare-h", "0.600"], '"0.600" is not an H'),
    (GOOD + ["--stats", "--compare-h", "0.2000001"], '"0.2000001" is not an H'),
    (["--seed", "0042"], 'seed "0042" is not a whole number'),
    (["--seed", "+42"], 'seed "+42" is not a whole number'),
    (["--seed", "42.0"], 'seed "42.0" is not a whole number'),
    (["--seed", "0x2a"], 'seed "0x2a" is not a whole number'),
    (GOOD + ["--width-mm", "0x10"], '--width-mm "0x10" is not a number'),
    (GOOD + ["--width-mm", "1e3"], '--width-mm "1e3" is not a number'),
    (GOOD + ["--width-mm", "150.0"], '--width-mm "150.0" is not a number'),
    (GOOD + ["--width-mm", "0150"], '--width-mm "0150" is not a number'),
    (GOOD + ["--width-mm", "+150"], '--width-mm "+150" is not a number'),
    (GOOD + ["--width-mm", ".5"], '--width-mm ".5" is not a number'),
    (GOOD + ["--width-mm", "2.0005"], '--width-mm "2.0005" is not a number'),
    (GOOD + ["--base-mm", "-0"], '--base-mm "-0" is not a number'),
    (GOOD + ["--refine", "07"], '--refine "07" is not a level'),
    (GOOD + ["--refine", "7.0"], '--refine "7.0" is not a level'),
    (GOOD + ["--refine", "13"], '--refine "13" is not a level'),
    (["--link", "http://h/#top?seed=5&keys=6"], "no '?seed"),
    (["--link", "?seed=1&keys=zz%00%FF"], "keys holds a broken escape"),
    (["--link", "?seed=1&keys=" + "6" * 20001], "more than the 20000 command letters"),
    (["--link", "?seed=1&rng=2&level=3&h=0.6&mountain=1&colours=0&pointer=-0,0"], 'pointer "-0,0"'),
    (["--link", "?seed=1&view=-0,60,0,-11"], 'view "-0,60,0,-11"'),
    (["--link", "?seed=1&view=30,60,0,-06"], 'view "30,60,0,-06"'),
    (GOOD + ["--output"], "needs a value"),
    (GOOD + ["--seed", "2"], "twice"),
    (["--link", "?seed=1", "--seed", "1"], "two ways"),
]


class Refusals(unittest.TestCase):
    def test_bad_command_lines(self):
        for args, message in BAD:
            with self.subTest(args=args), tempfile.TemporaryDirectory() as folder:
                result = run(args + ["--output", os.path.join(folder, "x")] if "--output" not in args and
                             "--stats" not in args else args, folder)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertTrue(result.stderr.startswith("terrain-export: "), result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertEqual(os.listdir(folder), [])

    def test_unwritable_places_and_failed_writes_leave_nothing(self):
        with tempfile.TemporaryDirectory() as folder:
            plain = os.path.join(folder, "plain")
            open(plain, "w").close()
            for output, fmt in ((os.path.join(folder, "missing", "x"), "all"), (os.path.join(plain, "x.png"), "png"),
                                (folder, "obj"), ("/dev/full", "obj"), ("/dev/full", "png"), ("/dev/full", "tif")):
                with self.subTest(output=output, format=fmt):
                    result = run(GOOD + ["--format", fmt, "--output", output], folder)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertRegex(result.stderr, r"^terrain-export: cannot write ")
                    self.assertEqual(result.stderr.count("\n"), 1)
                    self.assertEqual(os.listdir(folder), ["plain"])
            # A file size limit stops a write part-way (the OBJ of level 6 is ~700 KB);
            # the smaller files written before it are taken back too.
            script = 'trap "" XFSZ; ulimit -f 64; exec "$@"'
            result = subprocess.run(["bash", "-c", script, "bash", EXPORT, "--seed", "5", "--keys", "6c"],
                                    cwd=folder, capture_output=True, text=True)
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertIn("File too large", result.stderr)
            self.assertEqual(os.listdir(folder), ["plain"])


if __name__ == "__main__":
    unittest.main()
