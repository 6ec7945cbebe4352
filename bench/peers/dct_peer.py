#!/usr/bin/python3
"""The peer of bench_fc's case of many scans: scipy's type-I discrete cosine
transform (scipy.fft.dct, type=1) over the same 100 scans of 10^4 points,
as one array of 100 rows transformed along its rows.

Only the transform is timed (the data are made before), the shortest of a
few runs: once with scipy's default of one worker, as a user calls it, and
once with as many workers as the program uses threads. scipy's values are
not scaled (norm=None); the program multiplies each transformed scan by
1/sqrt(2n) after the transform, which scipy's "ortho" does not match (it
scales the end points apart), so none is applied here.

    bench/peers/dct_peer.py [BENCH_FC]

With the path of the bench_fc program (a Release build), it is run first
and its time for the same case is printed beside scipy's, with the ratios
_fc / scipy. Needs python3-numpy and python3-scipy (Debian packages); the
program does not depend on them.
"""
import os
import re
import subprocess
import sys
import time

import numpy as np
import scipy
import scipy.fft

SCANS, POINTS, ROUNDS = 100, 10_000, 7


def scans():
    """Scan j: cos(0.0007 i (j+1)) * 50 + sin(0.013 i), as in bench_fc."""
    i = np.arange(POINTS, dtype=np.float64)
    return np.array([np.cos(0.0007 * i * (j + 1)) * 50 + np.sin(0.013 * i) for j in range(SCANS)])


def shortest(f):
    best = float("inf")
    for _ in range(ROUNDS):
        t0 = time.perf_counter()
        f()
        best = min(best, time.perf_counter() - t0)
    return best


def bench_fc(path):
    """_fc's time on 100 x 10^4 and its thread count, from bench_fc's lines."""
    out = subprocess.run([path], check=True, capture_output=True, text=True).stdout
    fc = re.search(r"^100 scans of 10\^4 points: _fc ([0-9.]+) s", out, re.M)
    threads = re.search(r"^threads (\d+)$", out, re.M)
    if not fc or not threads:
        sys.exit("bench_fc printed no line for 100 scans of 10^4 points:\n" + out)
    return float(fc.group(1)), int(threads.group(1))


def main():
    fc = bench_fc(sys.argv[1]) if len(sys.argv) > 1 else None
    workers = fc[1] if fc else min(os.cpu_count() or 1, 8)

    # The same transform as the program's: (a, b) becomes (a + b, a - b),
    # which the program's scaling by 1/sqrt(2n) turns into ((a + b)/2, (a - b)/2).
    assert np.allclose(scipy.fft.dct(np.array([5.0, 2.0]), type=1), [7.0, 3.0])

    y = scans()
    scipy.fft.dct(y, type=1, axis=-1)  # warm-up: scipy's plan cache
    one = shortest(lambda: scipy.fft.dct(y, type=1, axis=-1))
    many = shortest(lambda: scipy.fft.dct(y, type=1, axis=-1, workers=workers))

    print(f"scipy {scipy.__version__}, numpy {np.__version__}")
    print(f"scipy.fft.dct type 1, {SCANS} scans of 10^4 points, 1 worker: {one:.4f} s")
    print(f"scipy.fft.dct type 1, {SCANS} scans of 10^4 points, {workers} workers: {many:.4f} s")
    if fc:
        print(f"_fc, {SCANS} scans of 10^4 points, {fc[1]} threads: {fc[0]:.4f} s")
        print(f"_fc / scipy 1 worker: ratio {fc[0] / one:.2f}")
        print(f"_fc / scipy {workers} workers: ratio {fc[0] / many:.2f}")


if __name__ == "__main__":
    main()
