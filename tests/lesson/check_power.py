# Reads print_heights' output: per terrain its JSON and its lattice heights.
# From the heights alone, numpy's FFT gives the ring-averaged power spectrum
# and its log-log fit; the JSON's "spectrum" and "spectrumSlope" must agree.
import json
import sys

import numpy as np


def expected(z):
    n = z.shape[0] - 1
    a = z[:n, :n] - z[:n, :n].mean()
    power = np.abs(np.fft.fft2(a)) ** 2 / float(n) ** 4
    f = np.fft.fftfreq(n, 1.0 / n)
    radius = np.hypot(f[:, None], f[None, :])
    rings = []
    for k in range(1, n // 2 + 1):
        inside = (radius >= k - 0.5) & (radius < k + 0.5)
        rings.append(power[inside].mean())
    slope = None
    if len(rings) > 1:
        slope = np.polyfit(np.log(np.arange(1, len(rings) + 1)), np.log(rings), 1)[0]
    return rings, slope


def main():
    lines = sys.stdin.read().splitlines()
    assert lines and len(lines) % 2 == 0, 'expected JSON and height lines in pairs'
    for text, heights in zip(lines[0::2], lines[1::2]):
        doc = json.loads(text)
        z = np.array([float.fromhex(v) for v in heights.split()])
        side = 2 ** doc['level'] + 1
        z = z.reshape(side, side)
        rings, slope = expected(z)
        got = doc['spectrum']
        assert [r['k'] for r in got] == list(range(1, len(rings) + 1)), (doc['level'], got)
        for r, want in zip(got, rings):
            assert abs(r['p'] - want) <= 1e-9 * want + 1e-18, (doc['level'], r, want)
        if slope is None:
            assert doc['spectrumSlope'] is None
        else:
            assert abs(doc['spectrumSlope'] - slope) < 1e-9, (doc['spectrumSlope'], slope)
    print('checked', len(lines) // 2, 'spectra against numpy')


main()
