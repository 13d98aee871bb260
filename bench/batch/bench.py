#!/usr/bin/python3
"""Batches of many files against the I/O limit: datexp '*.46C', trcimp '*.DAT', arbgen '*.TXT'.

  bench.py BUILD [WORKDIR] [RUNS] [SIZES]

BUILD is the build directory holding the programs; WORKDIR (default: a new directory under
/tmp) receives one directory per batch. SIZES is a comma-separated list of file counts
(default 1000,10000). For each program, each count and each case of the file names (upper
and lower case), the batch runs RUNS times (default 5), every output removed before each
run (not timed). Side by side, in the same loop, two limits move the same bytes (the
batch's inputs or its outputs, whichever are more):

- the I/O limit of a batch: what `dd bs=64k` does for one file, done for each of the N
  files in one process (copy_each.cpp, compiled here): each file opened, read in 64 KiB
  blocks and written to a new file beside it in the same directory, closed. This is what
  any program that reads N files and creates N files must pay at least;
- one `dd bs=64k` stream of all those bytes gathered in one file: the data alone, without
  the N opens and creations, for reference.

The inputs: capture/arb files of 2 kPt (a swept sine with noise) for datexp; copies of the
shared SDF file of an analyser trace (../shared/data/sdf beside the checkout) for trcimp;
columns of 2048 numbers with 7 decimals for arbgen (/L2: 2 kPt each).

Prints min and median of each time, the ratio of the medians and of the minima to each
limit, and the ratio of the largest to the smallest count's median times."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from benchlib import PYTHON, ROOT, timed  # noqa: E402
SDF = os.path.join(os.path.dirname(ROOT), "shared", "data", "sdf", "HP35670A.DAT")


def capture_bytes(work):
    path = os.path.join(work, "template.46C")
    subprocess.run([PYTHON, os.path.join(ROOT, "bench", "datexp", "make_capture.py"), "2", path],
                   check=True)
    with open(path, "rb") as f:
        data = f.read()
    os.remove(path)
    return data


def column_bytes():
    import numpy as np
    rng = np.random.default_rng(462)
    return "".join(f"{v:.7f}\n" for v in rng.uniform(-1.0, 1.0, 2048)).encode()


def sdf_bytes():
    if not os.path.exists(SDF):
        sys.exit(f"no SDF file at {SDF}")
    with open(SDF, "rb") as f:
        return f.read()


# name stem, input extension, output extension, the command after the program's path
PROGRAMS = {
    "datexp": ("CAP", "46C", "ASC", ["*.46C"]),
    "trcimp": ("TRC", "DAT", "46D", ["*.DAT", "/V111"]),
    "arbgen": ("COL", "TXT", "46C", ["*.TXT", "/L2"]),
}


def make_batch(directory, stem, ext, count, lower, data):
    os.makedirs(directory)
    for k in range(count):
        name = f"{stem}{k:05d}.{ext}"
        with open(os.path.join(directory, name.lower() if lower else name), "wb") as f:
            f.write(data)


def outputs(directory, ext):
    return [n for n in os.listdir(directory) if n.upper().endswith("." + ext)]


def remove_outputs(directory, ext):
    for n in outputs(directory, ext):
        os.remove(os.path.join(directory, n))


def gather(directory, names, path):
    with open(path, "wb") as out:
        for n in sorted(names):
            with open(os.path.join(directory, n), "rb") as f:
                shutil.copyfileobj(f, out, 1 << 20)
    return os.path.getsize(path)


def build_copy_each(work):
    """Compiles the per-file copy of the limit into work; its path."""
    exe = os.path.join(work, "copy_each")
    subprocess.run(["c++", "-O2", "-std=c++17", os.path.join(HERE, "copy_each.cpp"), "-o", exe],
                   check=True)
    return exe


def copy_each(exe, directory, names, target):
    """Seconds to copy each named file of directory, as copy_each does, in target: the files
    are put there first (not timed), then copied beside themselves and removed."""
    os.makedirs(target)
    for n in names:
        shutil.copyfile(os.path.join(directory, n), os.path.join(target, n + ".SRC"))
    seconds = timed([exe, target, ".SRC"], target)
    shutil.rmtree(target)
    return seconds


def run_batch(program, directory, in_ext, out_ext, args, runs, limit_dir, copier):
    """Median and min of the batch and of the dd copy of the same bytes, run alternately."""
    remove_outputs(directory, out_ext)
    timed([program] + args, directory)  # warms the cache and makes the outputs to measure
    outs = outputs(directory, out_ext)
    ins = [n for n in os.listdir(directory) if n.upper().endswith("." + in_ext)]
    if len(outs) != len(ins):
        sys.exit(f"{program}: {len(outs)} outputs for {len(ins)} inputs in {directory}")
    out_bytes = gather(directory, outs, os.path.join(limit_dir, "out.all"))
    in_bytes = gather(directory, ins, os.path.join(limit_dir, "in.all"))
    source = "out.all" if out_bytes >= in_bytes else "in.all"
    copy = os.path.join(limit_dir, "copy.all")
    batch, limit, each = [], [], []
    for _ in range(runs):
        remove_outputs(directory, out_ext)
        batch.append(timed([program] + args, directory))
        if os.path.exists(copy):
            os.remove(copy)
        limit.append(timed(["dd", f"if={source}", "of=copy.all", "bs=64k", "status=none"],
                           limit_dir))
        each.append(copy_each(copier, directory, outs if out_bytes >= in_bytes else ins,
                              os.path.join(limit_dir, "each")))
    for n in ("out.all", "in.all", "copy.all"):
        if os.path.exists(os.path.join(limit_dir, n)):
            os.remove(os.path.join(limit_dir, n))
    return batch, limit, each, in_bytes, out_bytes


def main():
    build = os.path.abspath(sys.argv[1])
    work = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="batch-bench-")
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    sizes = [int(s) for s in sys.argv[4].split(",")] if len(sys.argv) > 4 else [1000, 10000]
    os.makedirs(work, exist_ok=True)
    data = {"datexp": capture_bytes(work), "trcimp": sdf_bytes(), "arbgen": column_bytes()}
    limit_dir = os.path.join(work, "limit")
    os.makedirs(limit_dir, exist_ok=True)
    copier = build_copy_each(work)
    with open("/proc/loadavg") as f:
        load = f.read().split()[0]
    print(f"work directory {work}, {runs} runs each, load {load} at the start")
    print("| batch | files | names | batch min / median | I/O limit: dd of each file, "
          "min / median | batch / limit, medians (minima) | one dd stream min / median | "
          "batch / one stream, medians (minima) |")
    print("|---|---|---|---|---|---|---|---|")
    medians = {}
    for name, (stem, in_ext, out_ext, args) in PROGRAMS.items():
        program = os.path.join(build, name)
        for count in sizes:
            for lower in (False, True):
                directory = os.path.join(work, f"{name}-{count}-{'lower' if lower else 'upper'}")
                if os.path.exists(directory):
                    shutil.rmtree(directory)
                make_batch(directory, stem, in_ext, count, lower, data[name])
                batch, limit, each, in_bytes, out_bytes = run_batch(
                    program, directory, in_ext, out_ext, args, runs, limit_dir, copier)
                shutil.rmtree(directory)
                bm, lm, em = (statistics.median(x) for x in (batch, limit, each))
                medians[(name, count, lower)] = bm
                print(f"| {name} {' '.join(args)} | {count} | {'lower' if lower else 'upper'} | "
                      f"{min(batch):.3f} / {bm:.3f} s | {min(each):.3f} / {em:.3f} s | "
                      f"{bm / em:.2f}x ({min(batch) / min(each):.2f}x) | "
                      f"{min(limit):.3f} / {lm:.3f} s ({max(in_bytes, out_bytes) / 1e6:.1f} MB) | "
                      f"{bm / lm:.2f}x ({min(batch) / min(limit):.2f}x) |", flush=True)
    if len(sizes) > 1:
        small, large = min(sizes), max(sizes)
        print()
        print(f"| batch | names | median time, {large} files / {small} files |")
        print("|---|---|---|")
        for name in PROGRAMS:
            for lower in (False, True):
                ratio = medians[(name, large, lower)] / medians[(name, small, lower)]
                print(f"| {name} | {'lower' if lower else 'upper'} | {ratio:.1f}x |")


if __name__ == "__main__":
    main()
