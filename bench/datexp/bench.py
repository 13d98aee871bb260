#!/usr/bin/python3
"""datexp on capture/arb files, beside the I/O limit and the numpy peer.

  bench.py DATEXP [WORKDIR] [RUNS]

DATEXP is the built program; WORKDIR (default: a new directory under /tmp) receives the
generated inputs and all outputs, so that every copy and export writes to one file system.
Each figure is the median of RUNS runs (default 5); every output is removed before the
run that writes it, so each run writes a new file. Peak resident memory is GNU time's %M
of the program: measured through a small parent, since a child forked from this
interpreter would carry the interpreter's own pages into its account."""
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from benchlib import PYTHON, fresh, peak_rss, timed  # noqa: E402


def median_run(cmd, cwd, output, runs):
    """Median wall seconds over runs, and the peak resident KiB of a further run."""
    times = []
    for _ in range(runs):
        fresh(os.path.join(cwd, output))
        times.append(timed(cmd, cwd))
    fresh(os.path.join(cwd, output))
    return statistics.median(times), peak_rss(cmd, cwd)


def main():
    datexp = os.path.abspath(sys.argv[1])
    work = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="datexp-bench-")
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    os.makedirs(work, exist_ok=True)
    for kpts in (512, 4096):
        subprocess.run([PYTHON, os.path.join(HERE, "make_capture.py"), str(kpts),
                        os.path.join(work, f"CAP{kpts}.46C")], check=True)

    rows = {}
    for kpts in (512, 4096):
        name = f"CAP{kpts}"
        t, rss = median_run([datexp, f"{name}.46C", f"{name}.ASC"], work, f"{name}.ASC", runs)
        rows[kpts] = (t, rss)
    out = os.path.join(work, "CAP4096.ASC")
    size = os.path.getsize(out)
    lines = 7 + 4096 * 1024
    if size != sum(len(l) for l in open(out, "rb")) or size < lines * 17:
        sys.exit("unexpected datexp output")
    io_t, _ = median_run(["dd", "if=CAP4096.ASC", "of=COPY.ASC", "bs=64k", "status=none"], work,
                         "COPY.ASC", runs)
    cp_t, _ = median_run(["cp", "CAP4096.ASC", "COPY.ASC"], work, "COPY.ASC", runs)
    peer_t, peer_rss = median_run([PYTHON, os.path.join(HERE, "peer.py"), "CAP4096.46C",
                                   "PEER.ASC"], work, "PEER.ASC", max(1, min(runs, 3)))

    t4096, rss4096 = rows[4096]
    t512, rss512 = rows[512]
    print(f"work directory: {work}, {runs} runs, output {size} bytes ({lines} lines)")
    print("| measure | figure | target |")
    print("|---|---|---|")
    print(f"| datexp, 4096 kPt | {t4096:.3f} s | |")
    print(f"| I/O limit (dd bs=64k of the {size}-byte output) | {io_t:.3f} s | |")
    print(f"| datexp / I/O limit | {t4096 / io_t:.2f}x | at most 2x |")
    print(f"| cp of the output, for reference | {cp_t:.3f} s | |")
    print(f"| datexp / cp | {t4096 / cp_t:.2f}x | |")
    print(f"| numpy peer (savetxt '%15.7f') | {peer_t:.3f} s | |")
    print(f"| peer / datexp | {peer_t / t4096:.1f}x | at least 10x |")
    print(f"| datexp peak RSS, 512 kPt | {rss512 / 1024:.2f} MiB | at most 8 MiB |")
    print(f"| datexp peak RSS, 4096 kPt | {rss4096 / 1024:.2f} MiB | at most 8 MiB |")
    print(f"| RSS difference 4096 vs 512 kPt | {(rss4096 - rss512) / 1024:.2f} MiB | within 1 MiB |")
    print(f"| datexp, 512 kPt | {t512:.3f} s | |")
    print(f"| numpy peer peak RSS, 4096 kPt | {peer_rss / 1024:.1f} MiB | |")


if __name__ == "__main__":
    main()
