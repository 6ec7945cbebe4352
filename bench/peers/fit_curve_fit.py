#!/usr/bin/python3
"""The peer of bench_fit: scipy.optimize.curve_fit on the same scans.

    bench_fit SCANS POINTS FILE      # writes the scans it fits to FILE
    python3 bench/peers/fit_curve_fit.py FILE [rounds]

Fits p0 + p1 / (1 + ((x - p2) / p3)^2) to every scan of FILE (the layout
bench_fit writes) from the starting values 1, 1, 1, 1, as cc sets them,
with curve_fit's default method for an unbounded problem (MINPACK's
Levenberg-Marquardt with a forward-difference Jacobian). Only the fits are
timed, not the start of Python, the imports or the reading of the file;
the time printed is the best of the rounds (default 5).
"""
import sys
import time

import numpy as np
from scipy.optimize import curve_fit


def lorentzian(x, p0, p1, p2, p3):
    u = (x - p2) / p3
    return p0 + p1 / (1 + u * u)


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: fit_curve_fit.py FILE [rounds]")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with open(sys.argv[1], "rb") as f:
        nscan, npts = np.fromfile(f, dtype=np.int32, count=2)
        x = np.fromfile(f, dtype=np.float64, count=npts)
        ys = np.fromfile(f, dtype=np.float64, count=nscan * npts).reshape(nscan, npts)
    start = [1.0, 1.0, 1.0, 1.0]
    best = float("inf")
    for _ in range(rounds):
        t0 = time.perf_counter()
        found = [curve_fit(lorentzian, x, y, p0=start)[0] for y in ys]
        best = min(best, time.perf_counter() - t0)
    chi2 = sum(float(np.sum((y - lorentzian(x, *p)) ** 2)) for y, p in zip(ys, found))
    print("scans %d of %d points, sum of the sums of squares %.6g" % (nscan, npts, chi2))
    print("curve_fit %.4f s" % best)


if __name__ == "__main__":
    main()
