#!/usr/bin/python3
"""Checks a MAT file the way MATLAB users load it: scipy.io.loadmat for the file as a
whole, and scipy's version 4 reader for every matrix in order (a file may hold several
matrices of one name). The expected matrices come as JSON:

  [{"name": "run1", "rows": 401, "cols": 3, "complex": true,
    "real": [[column 0], [column 1], ...], "imag": [[...], ...]}, ...]

Exits 0 when every matrix matches, 1 with a message on the first difference.
"""
import json
import sys

import numpy as np
import scipy.io
from scipy.io.matlab._mio4 import MatFile4Reader


def fail(msg):
    print(msg)
    sys.exit(1)


def expected_array(m):
    re = np.array(m["real"], dtype=np.float64).T
    if m["complex"]:
        return re + 1j * np.array(m["imag"], dtype=np.float64).T
    return re


def compare(what, got, m):
    if got.shape != (m["rows"], m["cols"]):
        fail(f"{what}: shape {got.shape}, expected {(m['rows'], m['cols'])}")
    if np.iscomplexobj(got) != m["complex"]:
        fail(f"{what}: complex {np.iscomplexobj(got)}, expected {m['complex']}")
    want = expected_array(m)
    if not np.allclose(got, want, rtol=1e-6, atol=1e-30, equal_nan=True):
        bad = np.argwhere(~np.isclose(got, want, rtol=1e-6, atol=1e-30, equal_nan=True))[0]
        fail(f"{what}: value at {tuple(bad)} is {got[tuple(bad)]}, expected {want[tuple(bad)]}")


def main():
    path, spec_path = sys.argv[1], sys.argv[2]
    with open(spec_path) as f:
        spec = json.load(f)

    with open(path, "rb") as f:
        reader = MatFile4Reader(f)
        reader.initialize_read()
        seen = []
        while True:
            pos = f.tell()
            if not f.read(1):
                break
            f.seek(pos)
            hdr, next_pos = reader.read_var_header()
            name = hdr.name.decode("latin1") if isinstance(hdr.name, bytes) else hdr.name
            arr = reader.read_var_array(hdr)
            seen.append((name, arr))
            f.seek(next_pos)
    if len(seen) != len(spec):
        fail(f"{len(seen)} matrices, expected {len(spec)}")
    for i, ((name, arr), m) in enumerate(zip(seen, spec)):
        if name != m["name"]:
            fail(f"matrix {i}: name {name!r}, expected {m['name']!r}")
        if arr.real.dtype != np.float32:
            fail(f"matrix {i}: type {arr.dtype}, expected single precision")
        compare(f"matrix {i}", arr, m)

    # loadmat keeps the last matrix of each name.
    loaded = scipy.io.loadmat(path)
    last = {m["name"]: m for m in spec}
    for name, m in last.items():
        if name not in loaded:
            fail(f"loadmat: no matrix {name!r} among {sorted(k for k in loaded if not k.startswith('__'))}")
        compare(f"loadmat {name}", loaded[name], m)
    print(f"ok: {len(seen)} matrices")


if __name__ == "__main__":
    main()
