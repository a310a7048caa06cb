#!/usr/bin/env python3
# The lesson's slopes against H over many terrains: for seeds 1..N, the level-6
# terrain of each seed (landscape, or mountain with --mountain) measured at
# every H the keys reach, all on the same stream state, by terrain-export
# --stats --compare-h; prints per H the mean and spread of the S(r) slope and
# of the power spectrum's slope beside what the spread rule gives.
# Usage: tools/slope-survey.py [--count N] [--mountain] [--export PATH]
import argparse
import json
import statistics
import subprocess

HS = "0.2,0.4,0.6,0.8,1.0,1.2,1.4,1.6,1.8"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--count", type=int, default=200)
    ap.add_argument("--mountain", action="store_true")
    ap.add_argument("--export", default="build/export/terrain-export")
    a = ap.parse_args()
    keys = "6" if a.mountain else "6m"
    slopes, spectra = {}, {}
    for seed in range(1, a.count + 1):
        out = subprocess.run([a.export, "--seed", str(seed), "--keys", keys, "--stats", "--compare-h", HS],
                             check=True, capture_output=True, text=True).stdout
        for doc in json.loads(out):
            h = round(doc["h"], 1)
            slopes.setdefault(h, []).append(doc["slope"])
            spectra.setdefault(h, []).append(doc["spectrumSlope"])
    mode = "mountain" if a.mountain else "landscape"
    print(f"{a.count} level-6 {mode}s, each at every H from the same stream state")
    print("| H | S(r) slope, mean ± sd | rule H | P(k) slope, mean ± sd | rule −(H+2) |")
    print("|---|---|---|---|---|")
    for h in sorted(slopes):
        s, p = slopes[h], spectra[h]
        print(f"| {h:.1f} | {statistics.mean(s):.3f} ± {statistics.stdev(s):.3f} | {h:.1f} | "
              f"{statistics.mean(p):.3f} ± {statistics.stdev(p):.3f} | {-(h + 2):.1f} |")


main()
