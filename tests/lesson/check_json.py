# Reads print_json's output: each JSON line through Python's own strict JSON
# reader, its numbers compared exactly with the record line after it, and its
# shape (keys, lists, sums) checked. Exit status 1 on the first difference.
import json
import math
import struct
import sys


def as_float(v):
    return struct.unpack('f', struct.pack('f', v))[0]


def main():
    lines = sys.stdin.read().splitlines()
    assert lines and len(lines) % 2 == 0, 'expected JSON and record lines in pairs'
    for text, rec in zip(lines[0::2], lines[1::2]):
        doc = json.loads(text, parse_constant=lambda c: sys.exit('not JSON: ' + c))
        want = rec.split()
        pos = 0

        def take():
            nonlocal pos
            pos += 1
            return want[pos - 1]

        level = doc['level']
        assert set(doc) == {'seed', 'rng', 'level', 'h', 'mountain', 'method', 'refine', 'passes', 'shaping',
                            'structure', 'slope', 'spectrum', 'spectrumSlope', 'spectrumWindowed',
                            'spectrumWindowedSlope', 'histogram'}, sorted(doc)
        assert doc['seed'] == 77 and isinstance(doc['mountain'], bool)
        assert doc['method'] == 'midpoint' and doc['refine'] is None
        # h and spreads read as floats: the double Python parses, narrowed, is the float.
        assert as_float(doc['h']) == float.fromhex(take()), (doc['h'])
        assert [p['pass'] for p in doc['passes']] == list(range(1, level + 1))
        for p in doc['passes']:
            assert as_float(p['spread']) == float.fromhex(take()), p
            assert p['count'] == int(take()), p
            assert p['rms'] == float.fromhex(take()), p
            assert p['count'] == (2 ** p['pass'] + 1) ** 2 - (2 ** (p['pass'] - 1) + 1) ** 2
        assert [s['lag'] for s in doc['structure']] == [2 ** i for i in range(level)]
        for s in doc['structure']:
            assert s['s'] == float.fromhex(take()), s
        slope = float.fromhex(take())
        assert (doc['slope'] is None) == (level == 1)
        assert doc['slope'] is None or doc['slope'] == slope
        shaping = float.fromhex(take())
        if doc['mountain']:
            assert doc['shaping']['cone'] == 2 and doc['shaping']['rms'] == shaping
            assert doc['shaping']['count'] == (2 ** level + 1) ** 2
        else:
            assert doc['shaping'] is None
        rings = int(take())
        assert [r['k'] for r in doc['spectrum']] == list(range(1, rings + 1))
        assert rings == 2 ** (level - 1)
        for r in doc['spectrum']:
            assert r['p'] == float.fromhex(take()), r
        spectrum_slope = float.fromhex(take())
        assert (doc['spectrumSlope'] is None) == (level == 1)
        assert doc['spectrumSlope'] is None or doc['spectrumSlope'] == spectrum_slope
        assert [r['k'] for r in doc['spectrumWindowed']] == list(range(1, rings + 1))
        for r in doc['spectrumWindowed']:
            assert r['p'] == float.fromhex(take()), r
        windowed_slope = float.fromhex(take())
        # Fitted over k = 2 .. n/4: two rings or more from n = 16 (level 4) up.
        assert (doc['spectrumWindowedSlope'] is None) == (level < 4)
        assert doc['spectrumWindowedSlope'] is None or doc['spectrumWindowedSlope'] == windowed_slope
        hist = doc['histogram']
        bins = int(take())
        assert hist['marks'] == [0.5, 1.7]
        assert len(hist['edges']) == bins + 1 and len(hist['counts']) == bins
        assert [float.fromhex(take()) for _ in range(bins + 1)] == hist['edges']
        assert [int(take()) for _ in range(bins)] == hist['counts']
        assert sum(hist['counts']) == (2 ** level + 1) ** 2
        assert all(a < b for a, b in zip(hist['edges'], hist['edges'][1:]))
        assert pos == len(want), 'record longer than the JSON'
        # Shortest forms: no number printed with more digits than it needs.
        for p in doc['passes']:
            assert len(repr(p['spread'])) <= 11, p['spread']
        assert not any(math.isnan(e) for e in hist['edges'])
    print('checked', len(lines) // 2, 'JSON texts')


main()
