#!/usr/bin/env python3
"""Writes the NumPy test files of the scan-analysis tool with NumPy itself, each with the same
scans as text where there is one:

  scans.npy, scans-f8.npy     (7, 1200) float32 and float64; scans.csv the same rows as text
  scan.npy, scan-f8.npy       (1200,) the first scan; scan.txt the same as text
  rounding-f8.npy             (3, 1200) float64 values that float32 cannot hold (huge, tiny, NaN,
                              infinite, between floats); rounding-f4.npy NumPy's float32 cast of them
  a set of files the tool must refuse (big-endian, integer, Fortran order, other shapes, cut short,
  bytes after the data) and two it takes (format versions 2.0 and 3.0, no rows)

  make-npy-fixtures.py OUT_DIR
"""
import os
import sys

import numpy as np

SAMPLES = 1200


def text(value):
    """The shortest decimal that reads back as this float32."""
    return np.format_float_positional(np.float32(value), unique=True, trim="0")


def assay_scans(count, rng):
    positions = np.arange(SAMPLES)
    scans = []
    for _ in range(count):
        scan = rng.uniform(800, 1200) + rng.normal(0, 15, SAMPLES)
        for window in range(5):
            centre = (40 + 40 * window + rng.integers(-10, 11)) * 4.8 + 2.3
            scan += rng.uniform(0, 3000) * np.exp(-0.5 * ((positions - centre) / 30) ** 2)
        scans.append(scan)
    return np.array(scans, dtype=np.float32)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rng = np.random.default_rng(20261223)
    scans = assay_scans(7, rng)
    np.save(os.path.join(out, "scans.npy"), scans)
    np.save(os.path.join(out, "scans-f8.npy"), scans.astype(np.float64))
    with open(os.path.join(out, "scans.csv"), "w") as f:
        for scan in scans:
            f.write(",".join(text(v) for v in scan) + "\n")
    np.save(os.path.join(out, "scan.npy"), scans[0])
    np.save(os.path.join(out, "scan-f8.npy"), scans[0].astype(np.float64))
    with open(os.path.join(out, "scan.txt"), "w") as f:
        f.write("\n".join(text(v) for v in scans[0]) + "\n")

    # float64 values float32 cannot hold, for the (float) cast.
    wide = scans[:3].astype(np.float64) + rng.uniform(-0.5, 0.5, (3, SAMPLES)) * 2.0 ** -20
    wide[0, :40] = [3.5e38, -3.5e38, 1e300, 3.4028235677973366e38, 3.4028235677973362e38, 1e-50, -1e-50,
                    7.006492321624085e-46, 7.006492321624087e-46, 1.401298464324817e-45, np.nan, np.inf, -np.inf,
                    1.0000000596046448, 1.0000000596046446, 16777217.0, 16777219.0, -0.0, 5e-324, 2.0 ** -149] + \
                   list(rng.normal(0, 1e30, 20))
    np.save(os.path.join(out, "rounding-f8.npy"), wide)
    with np.errstate(over="ignore"):
        np.save(os.path.join(out, "rounding-f4.npy"), wide.astype(np.float32))

    def save(name, array, **kwargs):
        with open(os.path.join(out, name), "wb") as f:
            np.lib.format.write_array(f, array, **kwargs)

    save("version-2.npy", scans, version=(2, 0))
    save("version-3.npy", scans, version=(3, 0))
    save("no-rows.npy", np.zeros((0, SAMPLES), dtype=np.float32))
    save("big-endian.npy", scans.astype(">f4"))
    save("integers.npy", scans.astype("<i4"))
    save("half-floats.npy", scans.astype("<f2"))
    save("fortran-order.npy", np.asfortranarray(scans))
    save("short-rows.npy", scans[:, :1199])
    save("one-column.npy", scans[0].reshape(SAMPLES, 1))
    save("three-dimensions.npy", scans[:6].reshape(2, 3, SAMPLES))
    save("a-number.npy", np.float32(1.5))
    whole = open(os.path.join(out, "scans.npy"), "rb").read()
    with open(os.path.join(out, "cut-short.npy"), "wb") as f:
        f.write(whole[:len(whole) - 3 * 4 * SAMPLES - 10])
    with open(os.path.join(out, "cut-in-header.npy"), "wb") as f:
        f.write(whole[:40])
    with open(os.path.join(out, "bytes-after.npy"), "wb") as f:
        f.write(whole + b"\0" * 16)


main()
