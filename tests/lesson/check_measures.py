# terrain-export --stats as a user runs it, against the same measures computed
# here with numpy from heights made by the terrain module alone (lattice_dump):
# every field on a refined lattice (--refine), an ensemble's slopes and crease
# map (--ensemble), and the Fourier surface (--method fourier) from the same deviates.
import json
import os
import statistics
import subprocess
import tempfile
import unittest

import numpy as np

from check_power import check, expected

EXPORT = os.environ["TERRAIN_EXPORT"]
DUMP = os.environ["LESSON_DUMP"]


def export(*args):
    out = subprocess.run([EXPORT, *args], capture_output=True, text=True)
    assert out.returncode == 0, out.stderr
    return out.stdout


def dump(*args):
    lines = subprocess.run([DUMP, *map(str, args)], check=True, capture_output=True, text=True).stdout.split("\n")
    return [np.array([float.fromhex(v) for v in line.split()]) for line in lines]


def f32(x):
    return np.float32(x).astype(np.float64)


def pass_rms(z, k):
    """Root mean square of pass k's offsets: each new vertex less the float average it was made from."""
    last = z.shape[0] - 1
    s = last >> (k - 1)
    h = s // 2
    offsets = []
    sub = z[::h, ::h]  # the level-k lattice; odd indices are pass k's new vertices
    m = sub.shape[0]
    for r in range(m):
        for c in range(m):
            if r % 2 == 0 and c % 2 == 0:
                continue
            if r % 2 == 0:
                mean = f32((sub[r, c - 1] + sub[r, c + 1]) / 2)
            elif c % 2 == 0:
                mean = f32((sub[r - 1, c] + sub[r + 1, c]) / 2)
            else:
                mean = f32((sub[r - 1, c - 1] + sub[r - 1, c + 1] + sub[r + 1, c - 1] + sub[r + 1, c + 1]) / 4)
            offsets.append(sub[r, c] - mean)
    return float(np.sqrt(np.mean(np.square(offsets))))


def pass_rms_fast(z, k):
    """pass_rms over whole arrays, for lattices too large to walk vertex by vertex."""
    last = z.shape[0] - 1
    h = (last >> (k - 1)) // 2
    sub = z[::h, ::h]
    even, odd = slice(0, None, 2), slice(1, None, 2)
    rows = sub[even, odd] - f32((sub[even, :-1:2] + sub[even, 2::2]) / 2)
    cols = sub[odd, even] - f32((sub[:-1:2, even] + sub[2::2, even]) / 2)
    centre = sub[odd, odd] - f32((sub[:-1:2, :-1:2] + sub[:-1:2, 2::2] + sub[2::2, :-1:2] + sub[2::2, 2::2]) / 4)
    squares = np.concatenate([rows.ravel() ** 2, cols.ravel() ** 2, centre.ravel() ** 2])
    return float(np.sqrt(squares.mean()))


def structure(z, levels):
    out = []
    for i in range(levels):
        r = 2 ** i
        d = np.concatenate([(z[:, r:] - z[:, :-r]).ravel(), (z[r:, :] - z[:-r, :]).ravel()])
        out.append(float(np.mean(d * d)))
    return out


def fit(x, y):
    return float(np.polyfit(np.log(x), np.log(y), 1)[0])


def close(a, b, rel=1e-12):
    return abs(a - b) <= rel * abs(b) + 1e-300


class Refined(unittest.TestCase):
    # (seed, keys, N): levels 6 and 3, both modes, H 0.2 to 1.8, up to the page's 1025 a side.
    CASES = [(5, "6m", 7), (21, "6dd", 8), (4, "3muuuu", 9), (8, "6muuuuuu", 10), (9, "6uu", 10)]

    def test_every_field_is_the_refined_lattice(self):
        for seed, keys, n in self.CASES:
            with self.subTest(seed=seed, keys=keys, refine=n):
                doc = json.loads(export("--seed", str(seed), "--keys", keys, "--stats", "--refine", str(n)))
                side = 2 ** n + 1
                self.assertEqual((doc["refine"], doc["method"]), (n, "midpoint"))
                spreads, land, final, cone = dump("--refined", doc["rng"], n, repr(doc["h"]),
                                                  int(doc["mountain"]))[:4]
                land, final = land.reshape(side, side), final.reshape(side, side)
                self.assertEqual([p["pass"] for p in doc["passes"]], list(range(1, n + 1)))
                for p, spread in zip(doc["passes"], spreads):
                    k = p["pass"]
                    self.assertEqual(f32(p["spread"]), spread)
                    self.assertEqual(p["count"], (2 ** k + 1) ** 2 - (2 ** (k - 1) + 1) ** 2)
                    want = pass_rms(land, k) if k <= 5 else pass_rms_fast(land, k)
                    self.assertTrue(close(p["rms"], want, 1e-9), (k, p["rms"], want))
                s = structure(final, n)
                self.assertEqual([x["lag"] for x in doc["structure"]], [2 ** i for i in range(n)])
                for got, want in zip(doc["structure"], s):
                    self.assertTrue(close(got["s"], want, 1e-9), (got, want))
                self.assertTrue(close(doc["slope"], fit([2 ** i for i in range(n)], s), 1e-9))
                if doc["mountain"]:
                    self.assertEqual(doc["shaping"]["count"], side * side)
                    want = float(np.sqrt(np.mean((final.ravel() - cone) ** 2)))
                    self.assertTrue(close(doc["shaping"]["rms"], want, 1e-9))
                else:
                    self.assertIsNone(doc["shaping"])
                self.check_histogram(doc["histogram"], final.ravel())
                check(doc, final, 1e-7)

    def check_histogram(self, hist, z):
        edges, counts = hist["edges"], hist["counts"]
        self.assertEqual(sum(counts), len(z))
        self.assertEqual(list(np.histogram(z, bins=edges)[0][:-1]), counts[:-1])
        self.assertTrue(edges[0] <= z.min() and z.max() < edges[-1])
        self.assertLessEqual(len(counts), 40)
        # In tenths apart, on the grid 0.5 + j * tenths / 10, and the narrowest width that fits 40 bins.
        tenths = round((edges[1] - edges[0]) * 10)
        widths = [1, 2, 3, 4, 6, 12, 24, 48, 96]
        self.assertIn(tenths, widths)
        for w in widths[:widths.index(tenths)]:
            span = (z.max() - 0.5) * 10 / w - (z.min() - 0.5) * 10 / w
            self.assertGreater(span, 39, w)


class Ensemble(unittest.TestCase):
    # (seed, keys, terrains): both modes, H 0.2 to 1.8, levels 6, 3 (lines 2, 4, 6), 2 (no
    # vertex off the lines: no ratio) and 1 (no slope).
    CASES = [(5, "6m", 12), (3, "6uuuu", 5), (7, "3mdd", 4), (11, "6muuuuuu", 3), (2, "2m", 3), (1, "1m", 2)]

    def test_slopes_and_crease_map_of_the_run(self):
        for seed, keys, count in self.CASES:
            with self.subTest(seed=seed, keys=keys, terrains=count):
                doc = json.loads(export("--seed", str(seed), "--keys", keys, "--stats", "--ensemble", str(count)))
                level, h, mountain = doc["level"], repr(doc["h"]), int(doc["mountain"])
                n = 2 ** level
                terrains = [z.reshape(n + 1, n + 1) for z in dump("--terrains", doc["rng"], level, h, mountain,
                                                                  count)[:count]]
                self.check_ensemble(doc["ensemble"], terrains, count)

    def test_fourier_run_continues_after_its_deviates(self):
        doc = json.loads(export("--seed", "6", "--keys", "5mu", "--stats", "--method", "fourier", "--ensemble", "3"))
        level, h = doc["level"], doc["h"]
        terrains, state = [], doc["rng"]
        for _ in range(3):
            z, state = fourier_surface(state, level, h)
            terrains.append(z)
        # numpy's heights and ours round to floats apart by an ulp here and there.
        self.check_ensemble(doc["ensemble"], terrains, 3, 1e-5)
        self.assertLess(abs(doc["ensemble"]["creaseRatio"] - 1), 0.5)

    def check_ensemble(self, e, terrains, count, rel=1e-12):
        n = terrains[0].shape[0] - 1
        level = n.bit_length() - 1
        self.assertEqual(e["terrains"], count)
        rows, cols = np.zeros((n + 1, n + 1)), np.zeros((n + 1, n + 1))
        slopes, windowed = [], []
        for z in terrains:
            rows[1:-1, 1:-1] += (z[1:-1, :-2] - 2 * z[1:-1, 1:-1] + z[1:-1, 2:]) ** 2
            cols[1:-1, 1:-1] += (z[:-2, 1:-1] - 2 * z[1:-1, 1:-1] + z[2:, 1:-1]) ** 2
            if level > 1:
                slopes.append(fit([2 ** i for i in range(level)], structure(z, level)))
            w = expected(z)[3]
            if w is not None:
                windowed.append(w)
        want_map = (rows + cols) / count
        got_map = np.array(e["creaseMap"])
        self.assertEqual(got_map.shape, (n + 1, n + 1))
        atol = 0 if rel == 1e-12 else rel * want_map.max()
        self.assertTrue(np.allclose(got_map, want_map, rtol=rel, atol=atol), np.abs(got_map - want_map).max())
        self.assertTrue((got_map[0] == 0).all() and (got_map[:, -1] == 0).all())
        for name, values in (("slope", slopes), ("spectrumWindowedSlope", windowed)):
            if values:
                self.assertTrue(close(e[name]["mean"], statistics.mean(values), max(rel, 1e-9)), (name, e[name]))
            else:
                self.assertIsNone(e[name]["mean"])
            if len(values) > 1:
                self.assertTrue(close(e[name]["sd"], statistics.stdev(values), max(rel, 1e-7)), (name, e[name]))
            else:
                self.assertIsNone(e[name]["sd"])
        line = n // 4
        on = [i for i in range(1, n) if line and i % line == 0]
        off = [i for i in range(1, n) if i not in on]
        across = [rows[i, j] for i in range(1, n) for j in on] + [cols[i, j] for i in on for j in range(1, n)]
        elsewhere = [(rows[i, j] + cols[i, j]) / 2 for i in off for j in off]
        if across and elsewhere:
            self.assertTrue(close(e["creaseRatio"], np.mean(across) / np.mean(elsewhere), max(rel, 1e-9)))
        else:
            self.assertIsNone(e["creaseRatio"])


def fourier_surface(state, level, h):
    """The Fourier surface of (state, level, h) by numpy's FFT, and the stream state after its deviates."""
    n = 2 ** level
    text = subprocess.run([DUMP, "--deviates", str(state), str(n * n)], check=True, capture_output=True,
                          text=True).stdout.split("\n")
    d = np.array([float.fromhex(v) for v in text[0].split()]).reshape(n, n)
    after = int(text[1])
    k = np.fft.fftfreq(n, 1.0 / n)
    k2 = k[:, None] ** 2 + k[None, :] ** 2
    filt = np.zeros_like(k2)
    filt[k2 > 0] = k2[k2 > 0] ** (-(h + 2) / 4)
    surface = np.real(np.fft.ifft2(np.fft.fft2(d) * filt))
    if level <= 6:
        midpoint = dump("--terrains", state, level, repr(h), 0, 1)[0].reshape(n + 1, n + 1)
    else:
        midpoint = dump("--refined", state, level, repr(h), 0)[1].reshape(n + 1, n + 1)
    surface *= midpoint[:n, :n].std() / surface.std()
    tiled = surface[np.arange(n + 1) % n][:, np.arange(n + 1) % n]
    return f32(tiled), after


def obj_heights(path, side):
    """The OBJ's vertices' heights (its second coordinate), as the lattice rows."""
    with open(path) as f:
        z = [float(line.split()[2]) for line in f if line.startswith("v ")]
    return np.array(z).reshape(side, side)


class Fourier(unittest.TestCase):
    # (seed, keys, refine): levels 6, 4 and 1, a mountain link (made a landscape), H 0.2 to 1.8, refined to 128.
    CASES = [(5, "6m", None), (12, "4mdd", None), (3, "6uuuuuu", None), (1, "1m", None), (9, "6mu", 7)]

    def test_heights_are_numpys_filtered_deviates(self):
        with tempfile.TemporaryDirectory() as tmp:
            for seed, keys, refine in self.CASES:
                with self.subTest(seed=seed, keys=keys, refine=refine):
                    more = ["--refine", str(refine)] if refine else []
                    name = export("--seed", str(seed), "--keys", keys, "--method", "fourier", "--format", "obj",
                                  *more, "--output", os.path.join(tmp, "f.obj")).strip()
                    doc = json.loads(export("--seed", str(seed), "--keys", keys, "--stats", "--method", "fourier",
                                            *more))
                    self.assertEqual((doc["method"], doc["mountain"], doc["refine"]), ("fourier", False, refine))
                    level = refine or doc["level"]
                    n = 2 ** level
                    want, _ = fourier_surface(doc["rng"], level, doc["h"])
                    got = obj_heights(name, n + 1)
                    scale = np.abs(want).max()
                    self.assertTrue(np.allclose(got, want, rtol=0, atol=2e-7 * scale), np.abs(got - want).max())
                    # It tiles: the last row and column repeat the first.
                    self.assertTrue((got[-1] == got[0]).all() and (got[:, -1] == got[:, 0]).all())
                    # Its statistics are the same measures of the same heights.
                    check(doc, got, 1e-6)
                    if level > 1:
                        s = structure(got, level)
                        self.assertTrue(close(doc["slope"], fit([2 ** i for i in range(level)], s), 1e-6))

    def test_default_name_says_landscape_and_fourier(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = subprocess.run([EXPORT, "--seed", "5", "--keys", "3", "--method", "fourier", "--format", "png"],
                                 cwd=tmp, capture_output=True, text=True)
            self.assertEqual(out.returncode, 0, out.stderr)
            self.assertEqual(out.stdout.strip(), "terrain-seed5-L3-H0.6-landscape-fourier.png")

    def test_bad_method_is_refused_with_the_list(self):
        for bad in ["", "Fourier", "midpoint,fourier", "fft"]:
            out = subprocess.run([EXPORT, "--seed", "5", "--method", bad, "--stats"], capture_output=True, text=True)
            self.assertEqual(out.returncode, 2)
            self.assertIn("(methods: midpoint, fourier)", out.stderr)
            self.assertEqual(out.stdout, "")


class Options(unittest.TestCase):
    def test_ensemble_refusals(self):
        for args, says in [(["--ensemble", "3"], "needs --stats"),
                           (["--stats", "--ensemble", "0"], "from 1 to 100000"),
                           (["--stats", "--ensemble", "100001"], "from 1 to 100000"),
                           (["--stats", "--ensemble", "1e2"], "from 1 to 100000"),
                           (["--stats", "--ensemble", "4", "--refine", "8"], "takes no --refine")]:
            out = subprocess.run([EXPORT, "--seed", "5", *args], capture_output=True, text=True)
            self.assertEqual(out.returncode, 2, args)
            self.assertIn(says, out.stderr, args)


if __name__ == "__main__":
    unittest.main()
