#!/usr/bin/env python3
"""fdtdsim throughput against the memory-bandwidth bound of this machine.

Generates a problem of about 150 x 150 x 150 cells (a dielectric slab on a
ground plane, one port, absorbing faces), runs fdtdsim on it for a fixed
number of steps at 1, 2, 4 threads and at all cores, and prints the
throughput in million cells per second next to the bound from a STREAM-style
triad measured in the same run (triad bytes per second / 80 bytes per cell
and step). Never fails the test command: it is not part of it.

usage: run_bench.py [build dir] [cells per axis] [thread counts, e.g. 1,2,4,8]
"""
import os
import re
import subprocess
import sys
import tempfile

BYTES_PER_CELL_STEP = 80.0


def problem(cells):
    step = 1e-3
    line = ",".join("%g" % (i * step) for i in range(cells))
    top = (cells - 1) * step
    slab = 10 * step
    mid = (cells // 2) * step
    # Band chosen so that the pulse lasts about 400 steps; maxPeriods 1 and an
    # energy limit of 0 make the run exactly that long (plus < one batch).
    return "\n".join([
        "Sim 1 0 1 bench.dat",
        "Freq 2 1e9 8e9 11",
        "Boundary 2 2 2 2 0 2",
        "xMesh " + line,
        "yMesh " + line,
        "zMesh " + line,
        "Dielectric 4.4 0.02",
        "Cube 0,0,0 %g,%g,%g" % (top, top, slab),
        "/",
        "Electric 1 6 50 x %g,%g,0 %g,%g,%g" % (mid, mid, mid, mid, slab),
        "",
    ])


def run_fdtd(exe, inp, threads, cwd):
    out = subprocess.run([exe, inp, "-v0", "-t%d" % threads], cwd=cwd,
                         capture_output=True, text=True, check=False)
    m = re.search(r"Performed (\d+) iterations in ([0-9.]+) sec", out.stdout)
    d = re.search(r"Domain size: (\d+) x (\d+) x (\d+) cells", out.stdout)
    if not m or not d:
        sys.stderr.write(out.stdout + out.stderr)
        return None
    steps, sec = int(m.group(1)), float(m.group(2))
    cells = int(d.group(1)) * int(d.group(2)) * int(d.group(3))
    return steps * cells / sec * 1e-6 if sec > 0 else None


def triad(exe, threads):
    out = subprocess.run([exe, str(threads)], capture_output=True, text=True, check=False)
    try:
        return float(out.stdout.strip())
    except ValueError:
        return None


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "build"))
    cells = int(sys.argv[2]) if len(sys.argv) > 2 else 150
    fdtd = os.path.join(build, "fdtdsim", "fdtdsim")
    triad_exe = os.path.join(build, "bench", "fdtd", "fdtd_triad")
    for exe in (fdtd, triad_exe):
        if not os.path.exists(exe):
            print("benchmark skipped: %s not built" % exe)
            return 0
    cores = os.cpu_count() or 1
    counts = sorted({1, 2, 4, min(cores, 16)})
    if len(sys.argv) > 3:
        counts = [int(t) for t in sys.argv[3].split(",") if t.strip()]
    with tempfile.TemporaryDirectory() as tmp:
        inp = os.path.join(tmp, "bench.txt")
        with open(inp, "w") as f:
            f.write(problem(cells))
        print("fdtdsim benchmark, %d^3 cells, %d cores, load average %.1f (busy-wait barriers"
              " suffer when other processes hold cores)" % (cells, cores, os.getloadavg()[0]))
        print("%8s %12s %12s %14s %8s" % ("threads", "Mcells/s", "triad GB/s", "bound Mcells/s", "ratio"))
        for t in counts:
            # Best of two runs each: other processes disturb single runs.
            bws = [b for b in (triad(triad_exe, t), triad(triad_exe, t)) if b is not None]
            speeds = [s for s in (run_fdtd(fdtd, inp, t, tmp), run_fdtd(fdtd, inp, t, tmp)) if s is not None]
            bw = max(bws) if bws else None
            speed = max(speeds) if speeds else None
            if bw is None or speed is None:
                print("%8d   run failed" % t)
                continue
            bound = bw * 1e9 / BYTES_PER_CELL_STEP * 1e-6
            print("%8d %12.1f %12.1f %14.1f %7.0f%%" % (t, speed, bw, bound, 100.0 * speed / bound))
    return 0


if __name__ == "__main__":
    sys.exit(main())
