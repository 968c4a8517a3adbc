#!/usr/bin/env python3
"""Compares two runs of the same conditions (say a fold and a direct run) through their files.

    tools/compare_runs.py A.csv B.csv

Per depth: the summary's total and scatter counts, their difference in combined standard
uncertainties (z). Per results column (incident and every depth and kind): the chi-square of the
bin-by-bin differences over the bins where either run counted something, with the number of those
bins. The variance of a bin is the sum of both files' _sigma.csv variances and of the rounding of
the results file's whole numbers (1/12 each).
"""
import csv
import math
import sys


def table(path):
    lines = open(path, encoding="latin-1").read().splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith(" keV"))
    heading = [h.strip() for h in lines[start].split(",")]
    rows = [[float(x) for x in line.split(",")] for line in lines[start + 1:] if line.strip()]
    return heading, rows


def summary(path):
    with open(path, encoding="latin-1") as f:
        return list(csv.DictReader(line for line in f if not line.startswith("#")))


def main(a, b):
    for x, y in zip(summary(a[:-4] + "_summary.csv"), summary(b[:-4] + "_summary.csv")):
        out = [f"depth {x['depth_cm']:>2} cm"]
        for column in ("total", "scatter"):
            d = float(x[column]) - float(y[column])
            sd = math.hypot(float(x[column + "_sd"]), float(y[column + "_sd"]))
            out.append(f"{column} {float(x[column]):.6g} vs {float(y[column]):.6g} z={d / sd if sd > 0 else 0:+.2f}")
        print("  ".join(out))
    heading, va = table(a)
    _, vb = table(b)
    _, sa = table(a[:-4] + "_sigma.csv")
    _, sb = table(b[:-4] + "_sigma.csv")
    for c in range(1, len(heading)):
        chi2 = 0.0
        bins = 0
        for r in range(min(len(va), len(vb))):
            if va[r][c] == 0 and vb[r][c] == 0:
                continue
            variance = sa[r][c] ** 2 + sb[r][c] ** 2 + 2 / 12
            chi2 += (va[r][c] - vb[r][c]) ** 2 / variance
            bins += 1
        print(f"{heading[c]:>10}: chi2 {chi2:8.1f} over {bins} bins")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
