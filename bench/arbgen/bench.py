"""ARBGEN against the I/O limit and the program a user would otherwise write.

Converts 4 Mi numbers (one a line, 7 decimals, in [-1, 1]) and reports, side by side:
arbgen's time; the I/O limit (`dd bs=64k` of the input file to a new file: the same bytes
moved);
and the peer (numpy.loadtxt, the same scaling, tofile). Peak resident memory of arbgen
is taken for 64 Ki and 4 Mi numbers with /usr/bin/time. Every time is the best of five
runs (three for the peer) with the input in the page cache.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

PEER = r"""
import sys
import numpy as np
x = np.loadtxt(sys.argv[1])
x = np.clip(x, -1.25, 1.25)
s = np.where(x > 0, x * 858993458.4 + 0.5, x * 858993458.4 - 0.5)
np.trunc(s).astype("<i4").tofile(sys.argv[2])
"""


def run(argv):
    """Seconds of one run of argv."""
    start = time.perf_counter()
    result = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit("failed: " + " ".join(argv))
    return seconds


def peak_rss(argv):
    """Peak resident KiB of one run of argv, as /usr/bin/time reports it (the rusage of a
    child of this interpreter would count the interpreter's pages it was forked with)."""
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", "rss.txt"] + argv,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open("rss.txt") as f:
        return int(f.read().split()[-1])


def best(argv, runs=5):
    return min(run(argv) for _ in range(runs))


def copy(src, dst):
    # The I/O limit: the input's bytes read and written to a new file by dd in 64 KiB blocks.
    if os.path.exists(dst):
        os.remove(dst)
    return run(["dd", f"if={src}", f"of={dst}", "bs=64k", "status=none"])


def main():
    arbgen = sys.argv[1]
    if not os.access(arbgen, os.X_OK):
        sys.exit(f"no program {arbgen}: build it first")
    if not os.access("/usr/bin/time", os.X_OK):
        sys.exit("needs /usr/bin/time (apt-get install -y time)")
    work = tempfile.mkdtemp(prefix="arbgen-bench-")
    try:
        os.chdir(work)
        rng = np.random.default_rng(462)
        for name, n in (("big.txt", 4 * 1024 * 1024), ("small.txt", 64 * 1024)):
            np.savetxt(name, rng.uniform(-1.0, 1.0, n), fmt="%.7f")
        with open("peer.py", "w") as f:
            f.write(PEER)

        copy("big.txt", "warm.txt")
        # Side by side: each arbgen run followed by a copy of the same bytes.
        t_arb, t_io = float("inf"), float("inf")
        for _ in range(5):
            t_arb = min(t_arb, run([arbgen, "big.txt", "big.46c"]))
            t_io = min(t_io, copy("big.txt", "copy.txt"))
        t_peer = best([sys.executable, "peer.py", "big.txt", "peer.bin"], runs=3)
        m_big = peak_rss([arbgen, "big.txt", "big.46c"])
        m_small = peak_rss([arbgen, "small.txt", "small.46c"])

        a = np.fromfile("big.46c", dtype="<i4", offset=52, count=4 * 1024 * 1024)
        p = np.fromfile("peer.bin", dtype="<i4")
        size = os.path.getsize("big.txt")
        print(f"input: {size} bytes, {4 * 1024 * 1024} numbers")
        print(f"samples equal to the peer's: {bool((a == p).all())}")
        print(f"{'arbgen':24s} {t_arb * 1000:8.1f} ms")
        print(f"{'I/O limit (dd bs=64k)':24s} {t_io * 1000:8.1f} ms")
        print(f"{'peer (numpy.loadtxt)':24s} {t_peer * 1000:8.1f} ms")
        print(f"arbgen / I/O limit   {t_arb / t_io:6.2f}x   (target <= 3x)")
        print(f"peer / arbgen        {t_peer / t_arb:6.1f}x   (target >= 5x)")
        print(f"peak RSS             {m_small} KiB for 64 Ki numbers, {m_big} KiB for 4 Mi"
              f"   (target <= 8192 KiB, the same for both)")
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
