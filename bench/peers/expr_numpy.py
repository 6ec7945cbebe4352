#!/usr/bin/python3
"""The peer of bench_expr: numpy on y*2+sin(x)/(x+1) over 10^7 points.

    python3 bench/peers/expr_numpy.py [rounds]

The data are those of bench_expr, from the same formulas: x = 0.001 i - 20
and y = 50 cos(0.0007 i) for i = 0 .. 10^7-1. The expression is computed
as one numpy statement into a new array, as oy makes new y values; only
that statement is timed, and the time printed is the best of the rounds
(default 5). numpy's division by x + 1 has no guard against 0 (the
program's gives 0 there), which spares it a little work: at the one x of
the data that is -1 its value is infinite.
"""
import sys
import time

import numpy as np


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    n = 10**7
    i = np.arange(n, dtype=np.float64)
    x = 0.001 * i - 20
    y = np.cos(0.0007 * i) * 50
    best = float("inf")
    with np.errstate(divide="ignore"):
        for _ in range(rounds):
            t0 = time.perf_counter()
            out = y * 2 + np.sin(x) / (x + 1)
            best = min(best, time.perf_counter() - t0)
            del out
    print("points %d" % n)
    print("numpy %.4f s" % best)


if __name__ == "__main__":
    main()
