"""What the benchmarks share: timing a whole process, its peak memory, the build's static
libraries for the generators compiled against them."""
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PYTHON = "/usr/bin/python3"  # the system interpreter, with Debian's python3-numpy


def timed(cmd, cwd):
    """Wall seconds of one run of cmd; the benchmark stops when cmd fails."""
    start = time.perf_counter()
    status = subprocess.call(cmd, cwd=cwd, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{cmd} failed with status {status} in {cwd}")
    return seconds


def fresh(path):
    """Removes path when it exists, so that a run writes its output anew."""
    if os.path.exists(path):
        os.remove(path)


def median_time(cmd, cwd, output, runs):
    """Median wall seconds over runs, output removed before each."""
    times = []
    for _ in range(runs):
        fresh(os.path.join(cwd, output))
        times.append(timed(cmd, cwd))
    return statistics.median(times)


def peak_rss(cmd, cwd):
    """Peak resident KiB of one run of cmd."""
    with tempfile.NamedTemporaryFile("r") as report:
        subprocess.call(["/usr/bin/time", "-f", "%M", "-o", report.name] + cmd, cwd=cwd,
                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL)
        return int(report.read().split()[-1])


def libraries(build):
    """The build's static libraries, in link order: one libdxlib.a or the layers' own."""
    whole = os.path.join(build, "libdxlib.a")
    if os.path.exists(whole):
        return [whole]
    return [os.path.join(build, f"libdx_{layer}.a")
            for layer in ("files", "params", "io", "frame", "platform")]
