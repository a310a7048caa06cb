# Reads print_heights' output: per terrain its JSON and its lattice heights.
# From the heights alone, numpy's FFT gives the ring-averaged power spectrum,
# plain and under numpy's Hann window, and their log-log fits; the JSON's
# "spectrum", "spectrumSlope", "spectrumWindowed" and "spectrumWindowedSlope" must agree.
import json
import sys

import numpy as np


def rings_of(a):
    """Mean power over ring k, k - 1/2 <= |f| < k + 1/2, for k = 1 .. n/2."""
    n = a.shape[0]
    power = np.abs(np.fft.fft2(a)) ** 2 / float(n) ** 4
    f = np.fft.fftfreq(n, 1.0 / n)
    ring = np.floor(np.hypot(f[:, None], f[None, :]) + 0.5).astype(int).ravel()
    sums = np.bincount(ring, weights=power.ravel())
    counts = np.bincount(ring)
    return list(sums[1:n // 2 + 1] / counts[1:n // 2 + 1])


def fit(rings, first, last):
    """Slope of ln p on ln k over k = first .. last, None for fewer than two rings."""
    if last - first < 1:
        return None
    k = np.arange(first, last + 1)
    return np.polyfit(np.log(k), np.log(rings[first - 1:last]), 1)[0]


def expected(z):
    """The plain and windowed rings and slopes of a lattice of heights, n + 1 a side."""
    n = z.shape[0] - 1
    a = z[:n, :n] - z[:n, :n].mean()
    w = np.hanning(n)
    plain, windowed = rings_of(a), rings_of(a * w[:, None] * w[None, :])
    return plain, fit(plain, 1, n // 2), windowed, fit(windowed, 2, n // 4)


def check(doc, z, tolerance):
    """doc's four spectrum fields against numpy's from the heights z; tolerance relative, per ring."""
    plain, slope, windowed, windowed_slope = expected(z)
    for name, want in (("spectrum", plain), ("spectrumWindowed", windowed)):
        got = doc[name]
        assert [r["k"] for r in got] == list(range(1, len(want) + 1)), (name, got[:3])
        for r, p in zip(got, want):
            assert abs(r["p"] - p) <= tolerance * p + 1e-30, (name, doc["level"], r, p)
    for name, want in (("spectrumSlope", slope), ("spectrumWindowedSlope", windowed_slope)):
        if want is None:
            assert doc[name] is None, (name, doc[name])
        else:
            assert abs(doc[name] - want) < 1e-9, (name, doc[name], want)


def main():
    lines = sys.stdin.read().splitlines()
    assert lines and len(lines) % 2 == 0, 'expected JSON and height lines in pairs'
    for text, heights in zip(lines[0::2], lines[1::2]):
        doc = json.loads(text)
        z = np.array([float.fromhex(v) for v in heights.split()])
        side = 2 ** doc['level'] + 1
        check(doc, z.reshape(side, side), 1e-9)
    print('checked', len(lines) // 2, 'spectra against numpy')


if __name__ == "__main__":
    main()
