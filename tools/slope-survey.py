#!/usr/bin/python3
# The lesson's slopes against H over many terrains, the survey behind
# docs/lesson.md: for seeds 1..N, the level-6 terrain of each seed (landscape,
# or mountain with --mountain) measured at every H the keys reach, all on the
# same stream state, by terrain-export --stats --compare-h: the S(r) slope, the
# plain and windowed P(k) slopes, the windowed slope refined to 1025 a side, the
# Fourier surface's, and the crease ratio of one ensemble of N per method; then a
# pure ramp measured the same way. Prints a Markdown table.
# (Debian's python3, with python3-numpy.)
# Usage: tools/slope-survey.py [--count N] [--mountain] [--jobs J] [--export PATH]
import argparse
import json
import math
import statistics
import subprocess
from concurrent.futures import ThreadPoolExecutor

import numpy as np

HS = "0.2,0.4,0.6,0.8,1.0,1.2,1.4,1.6,1.8"


def stats(exe, *args):
    out = subprocess.run([exe, *args], check=True, capture_output=True, text=True).stdout
    return {round(d["h"], 1): d for d in json.loads(out)}


def fit(rings, first, last):
    """Least-squares slope of ln p on ln k over k = first .. last of a JSON spectrum."""
    k = [r["k"] for r in rings[first - 1:last]]
    p = [r["p"] for r in rings[first - 1:last]]
    return float(np.polyfit(np.log(k), np.log(p), 1)[0])


# The table's slopes, in its order: (heading, value from the level-6, refined and Fourier JSON).
COLUMNS = [
    ("S(r) slope", lambda p, r, f: p["slope"]),
    ("P(k), k 1–32", lambda p, r, f: p["spectrumSlope"]),
    ("windowed, k 1–32", lambda p, r, f: fit(p["spectrumWindowed"], 1, 32)),
    ("P(k), k 2–16", lambda p, r, f: fit(p["spectrum"], 2, 16)),
    ("windowed, k 2–16", lambda p, r, f: p["spectrumWindowedSlope"]),
    ("1025, windowed, k 2–64", lambda p, r, f: fit(r["spectrumWindowed"], 2, 64)),
    ("1025, windowed, k 2–256", lambda p, r, f: r["spectrumWindowedSlope"]),
    ("Fourier P(k), k 1–32", lambda p, r, f: f["spectrumSlope"]),
    ("Fourier windowed, k 2–16", lambda p, r, f: f["spectrumWindowedSlope"]),
]


def one_seed(exe, seed, keys):
    """Per H the COLUMNS' slopes of one seed's terrain."""
    base = ["--seed", str(seed), "--keys", keys, "--stats", "--compare-h", HS]
    plain, fine, fourier = stats(exe, *base), stats(exe, *base, "--refine", "10"), \
        stats(exe, *base, "--method", "fourier")
    return {h: [c[1](plain[h], fine[h], fourier[h]) for c in COLUMNS] for h in plain}


def ramp_slopes():
    """A pure ramp z = x on the level-6 lattice, measured as the lesson measures: its
    plain slope over k = 1..32 and its windowed slope over k = 2..16."""
    n = 64
    z = np.tile(-1 + np.arange(n + 1) / 32.0, (n + 1, 1))[:n, :n]
    a = z - z.mean()
    f = np.fft.fftfreq(n, 1.0 / n)
    ring = np.floor(np.hypot(f[:, None], f[None, :]) + 0.5).astype(int).ravel()

    def rings(b):
        power = (np.abs(np.fft.fft2(b)) ** 2 / n ** 4).ravel()
        return [{"k": k, "p": p} for k, p in
                enumerate(np.bincount(ring, power)[1:n // 2 + 1] / np.bincount(ring)[1:n // 2 + 1], 1)]

    w = np.hanning(n)
    return fit(rings(a), 1, n // 2), fit(rings(a * w[:, None] * w[None, :]), 2, n // 4)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--count", type=int, default=200)
    ap.add_argument("--mountain", action="store_true")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--export", default="build/export/terrain-export")
    a = ap.parse_args()
    keys = "6" if a.mountain else "6m"
    with ThreadPoolExecutor(a.jobs) as pool:
        seeds = list(pool.map(lambda s: one_seed(a.export, s, keys), range(1, a.count + 1)))
        creases = list(pool.map(lambda m: stats(a.export, "--seed", "1", "--keys", keys, "--stats", "--method", m,
                                                "--ensemble", str(a.count), "--compare-h", HS),
                                ["midpoint", "fourier"]))
    mode = "mountain" if a.mountain else "landscape"
    print(f"{a.count} level-6 {mode}s (seeds 1..{a.count}), each at every H from the same stream state;")
    print(f"crease ratios over one ensemble of {a.count} from seed 1. Means, ± the sample's sd.")
    print()
    print("| H | rule −(H+2) | " + " | ".join(c[0] for c in COLUMNS) + " | crease ratio | Fourier crease ratio |")
    print("|---" * (len(COLUMNS) + 4) + "|")
    for h in sorted(seeds[0]):
        cols = list(zip(*[s[h] for s in seeds]))
        cells = [f"{statistics.mean(c):.2f} ± {statistics.stdev(c):.2f}".replace("-", "−") for c in cols]
        ratio = [c[h]["ensemble"]["creaseRatio"] for c in creases]
        print(f"| {h:.1f} | −{h + 2:.1f} | " + " | ".join(cells) + f" | {ratio[0]:.2f} | {ratio[1]:.2f} |")
    plain, windowed = ramp_slopes()
    print()
    print(f"A pure ramp z = x, measured the same way: P(k) slope {plain:.2f} over k = 1..32, "
          f"windowed {windowed:.2f} over k = 2..16.".replace("-", "−"))
    assert all(math.isfinite(v) for v in (plain, windowed))


main()
