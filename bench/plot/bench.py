#!/usr/bin/python3
"""datexp /G against the text export of the same file and against dd of the same bytes.

  bench.py BUILD-DIR [WORKDIR] [RUNS]

BUILD-DIR holds the built datexp and its static libraries (the waterfall generator is compiled
against it); WORKDIR (default: a new directory under /tmp) receives the inputs and all
outputs. Inputs: a capture/arb file of 32767 kPt (33 552 384 samples, the most a header's
signed length can name; 128 MiB), made by ../datexp/make_capture.py, and a waterfall of
16000 traces of 512 points on display A (62.5 MiB). For each, side by side in one run:
datexp /G, datexp's text export, and dd bs=64k of the input to a new file. Each figure is
the median of RUNS runs (default 5); every output is removed before the run that writes it.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from benchlib import PYTHON, ROOT, libraries, median_time  # noqa: E402


def main():
    build = os.path.abspath(sys.argv[1])
    work = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="plot-bench-")
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    os.makedirs(work, exist_ok=True)
    datexp = os.path.join(build, "datexp")
    subprocess.run([PYTHON, os.path.join(ROOT, "bench", "datexp", "make_capture.py"), "32767",
                    os.path.join(work, "BIG.46C")], check=True)
    gen = os.path.join(work, "make_waterfall")
    subprocess.run(["c++", "-std=c++17", "-O2", "-I", os.path.join(ROOT, "lib"), "-I",
                    os.path.join(ROOT, "tests"), os.path.join(ROOT, "bench", "waterfall", "make_waterfall.cpp"),
                    *libraries(build), "-o", gen], check=True)
    subprocess.run([gen, "16000", os.path.join(work, "BIG.46W")], check=True)

    print(f"work directory: {work}, {runs} runs each")
    print("| input | datexp /G | text export | dd bs=64k | /G / text | /G / dd | SVG size |")
    print("|---|---|---|---|---|---|---|")
    for name, extra in (("BIG.46C", []), ("BIG.46W", ["/Wa0-15999"])):
        base = name.split(".")[0]
        g = median_time([datexp, name, base + ".SVG", "/G"] + extra, work, base + ".SVG", runs)
        t = median_time([datexp, name, base + ".ASC"] + extra, work, base + ".ASC", runs)
        d = median_time(["dd", "if=" + name, "of=COPY.BIN", "bs=64k", "status=none"], work,
                       "COPY.BIN", runs)
        size = os.path.getsize(os.path.join(work, base + ".SVG"))
        print(f"| {name} ({os.path.getsize(os.path.join(work, name)) >> 20} MiB) | {g:.3f} s "
              f"| {t:.3f} s | {d:.3f} s | {g / t:.2f}x | {g / d:.2f}x | {size} bytes |")


if __name__ == "__main__":
    main()
