#!/usr/bin/python3
"""The waterfall export against the I/O limit.

  bench.py BUILD [WORKDIR] [RUNS]

BUILD is the build directory (its datexp and its static libraries); WORKDIR (default: a new
directory under /tmp) receives the files. make_waterfall.cpp beside this script is built
against the library and writes waterfalls of 1000 and 16000 traces of 512 points (a
400-line FFT display, 402 points of each trace exported) with spectra-like values. Each
is exported with `datexp /Wa0-N` (the viewed column shown, as by default) and with /N
(without it), RUNS times (default 5), alternately with the I/O limit: `dd bs=64k` of the
export's bytes to a new file. Every output is removed before the run that writes it.
Prints min and median of each, the ratios and the export's peak resident memory."""
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from benchlib import ROOT, fresh, libraries, peak_rss, timed  # noqa: E402


def main():
    build = os.path.abspath(sys.argv[1])
    work = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="waterfall-bench-")
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    os.makedirs(work, exist_ok=True)
    maker = os.path.join(work, "make_waterfall")
    subprocess.run(["c++", "-O2", "-std=c++17", "-I", os.path.join(ROOT, "lib"), "-I",
                    os.path.join(ROOT, "tests"), os.path.join(HERE, "make_waterfall.cpp"),
                    *libraries(build), "-o", maker], check=True)
    datexp = os.path.join(build, "datexp")
    with open("/proc/loadavg") as f:
        load = f.read().split()[0]
    print(f"work directory {work}, {runs} runs each, load {load} at the start")
    print("| export | output | datexp min / median | dd min / median | "
          "ratio of medians | ratio of minima | peak RSS |")
    print("|---|---|---|---|---|---|---|")
    for traces in (1000, 16000):
        name = f"WF{traces}.46W"
        subprocess.run([maker, str(traces), os.path.join(work, name)], check=True)
        for viewed in (True, False):
            args = [datexp, f"/Wa0-{traces - 1}"] + ([] if viewed else ["/N"]) + [name, "OUT.ASC"]
            out = os.path.join(work, "OUT.ASC")
            fresh(out)
            timed(args, work)  # warms the cache, and gives the bytes of the limit
            size = os.path.getsize(out)
            exported, limit = [], []
            for _ in range(runs):
                fresh(out)
                exported.append(timed(args, work))
                fresh(os.path.join(work, "COPY.ASC"))
                limit.append(timed(["dd", "if=OUT.ASC", "of=COPY.ASC", "bs=64k", "status=none"],
                                   work))
            fresh(out)
            rss = peak_rss(args, work)
            fresh(out)
            fresh(os.path.join(work, "COPY.ASC"))
            em, lm = statistics.median(exported), statistics.median(limit)
            what = f"{traces} traces" + ("" if viewed else ", /N")
            print(f"| {what} | {size / 1e6:.1f} MB | {min(exported):.3f} / {em:.3f} s | "
                  f"{min(limit):.3f} / {lm:.3f} s | {em / lm:.2f}x | "
                  f"{min(exported) / min(limit):.2f}x | {rss / 1024:.1f} MiB |", flush=True)
        fresh(os.path.join(work, name))


if __name__ == "__main__":
    main()
