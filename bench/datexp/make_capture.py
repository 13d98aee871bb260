#!/usr/bin/python3
"""Writes a capture/arb file of the given length in kilopoints, filled with a swept sine of
random noise, for the datexp benchmark: make_capture.py KPTS PATH."""
import struct
import sys

import numpy as np


def main():
    kpts, path = int(sys.argv[1]), sys.argv[2]
    n = 1024 * kpts
    rng = np.random.default_rng(462)
    t = np.arange(n) / n
    wave = 0.8 * np.sin(2 * np.pi * (50 + 2000 * t) * t) + 0.05 * rng.standard_normal(n)
    samples = np.clip(np.round(wave / 1.25 * (2**30 - 1)), -(2**31), 2**31 - 1).astype('<i4')
    sig = b"DX462 Cap/Arb File\x1av1"
    header = struct.pack("<hhhhhBBBBBBBBBBHH", kpts, 1, 19, 0, -10,
                         9, 0, 5, 0, 14, 0, 0, 3, 4, 98, 0, 0)
    check = 0xB1
    for b in header:
        check ^= b
    with open(path, "wb") as f:
        f.write(sig + struct.pack("<h", 1))
        f.write(struct.pack("<I", len(header)) + header + bytes([check]))
        f.write(samples.tobytes())
        f.write(b"\xba")


if __name__ == "__main__":
    main()
