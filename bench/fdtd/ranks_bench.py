#!/usr/bin/env python3
"""fdtdsim across ranks (mpirun) on this one machine.

Strong scaling: the 251^3 box (a dielectric slab on a ground plane, one
port, absorbing faces) run by 1, 2 and 4 ranks with the threads split so
that ranks x threads stays at the core count, each figure in million cells
per second beside the single-process figure (no mpirun, all cores) of the
same run.

Weak scaling: 251 x 251 x 125*R cells on R = 1, 2, 4 ranks of a fixed
thread count each, with the parallel efficiency MC/s(R) / (R * MC/s(1)) and
the share of rank 0's run time spent in the halo exchange.

Not a test; prints a table and never fails the build.

usage: ranks_bench.py [--fdtdsim EXE] [--threads-per-rank N] [--repeats N]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile


def box(nx, ny, nz, step=1e-3):
    """Input text of an nx x ny x nz box; runs about 400 steps (maxPeriods 1,
    energy limit 0)."""
    lines = [",".join("%g" % (i * step) for i in range(n)) for n in (nx, ny, nz)]
    slab = 10 * step
    mx, my = (nx // 2) * step, (ny // 2) * step
    return "\n".join([
        "Sim 1 0 1 bench.dat",
        "Freq 2 1e9 8e9 11",
        "Boundary 2 2 2 2 0 2",
        "xMesh " + lines[0],
        "yMesh " + lines[1],
        "zMesh " + lines[2],
        "Dielectric 4.4 0.02",
        "Cube 0,0,0 %g,%g,%g" % ((nx - 1) * step, (ny - 1) * step, slab),
        "/",
        "Electric 1 6 50 x %g,%g,0 %g,%g,%g" % (mx, my, mx, my, slab),
        "",
    ])


def run(exe, inp, ranks, threads, cwd):
    """(MC/s, halo share in percent or None) of one run, or None."""
    cmd = [exe, inp, "-v0", "-t%d" % threads]
    if ranks > 0:
        cmd = ["mpirun", "--oversubscribe", "--bind-to", "none", "-np", str(ranks)] + cmd
    env = dict(os.environ)
    if os.geteuid() == 0:
        env.update(OMPI_ALLOW_RUN_AS_ROOT="1", OMPI_ALLOW_RUN_AS_ROOT_CONFIRM="1")
    out = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, check=False, env=env)
    m = re.search(r"Performed (\d+) iterations in ([0-9.]+) sec", out.stdout)
    d = re.search(r"Domain size: (\d+) x (\d+) x (\d+) cells", out.stdout)
    if not m or not d or float(m.group(2)) <= 0:
        sys.stderr.write(out.stdout + out.stderr)
        return None
    cells = int(d.group(1)) * int(d.group(2)) * int(d.group(3))
    mcs = int(m.group(1)) * cells / float(m.group(2)) * 1e-6
    h = re.search(r"Halo exchange: [0-9.]+ sec on rank 0 \(([0-9.]+) %\)", out.stdout)
    return mcs, float(h.group(1)) if h else None


def median_run(exe, inp, ranks, threads, cwd, repeats):
    results = [r for r in (run(exe, inp, ranks, threads, cwd) for _ in range(repeats)) if r]
    if not results:
        return None, None
    halo = [r[1] for r in results if r[1] is not None]
    return statistics.median(r[0] for r in results), statistics.median(halo) if halo else None


def fmt(v):
    return "%8.1f" % v if v is not None else "%8s" % "-"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--fdtdsim", default=os.path.join(here, "..", "..", "build", "fdtdsim", "fdtdsim"))
    ap.add_argument("--threads-per-rank", type=int, default=0, help="weak scaling; default cores / 4")
    ap.add_argument("--repeats", type=int, default=1)
    args = ap.parse_args()
    # The runs happen in a scratch folder, so a relative path must be resolved here.
    args.fdtdsim = os.path.abspath(args.fdtdsim)
    if not shutil.which("mpirun"):
        print("mpirun not found: nothing to measure (Debian package openmpi-bin)")
        return 0
    cores = os.cpu_count() or 1
    work = tempfile.mkdtemp(prefix="ranks_bench_")
    try:
        with open(os.path.join(work, "strong.fdtd"), "w") as f:
            f.write(box(251, 251, 251))
        print("Strong scaling, 251^3 cells, %d cores, load average %.1f at the start" % (cores, os.getloadavg()[0]))
        alone, _ = median_run(args.fdtdsim, "strong.fdtd", 0, cores, work, args.repeats)
        print("%6s %8s %10s %14s %8s" % ("ranks", "threads", "MC/s", "vs 1 process", "halo %"))
        print("%6s %8d %10s %14s %8s" % ("alone", cores, fmt(alone), "1.00", "-"))
        for ranks in (1, 2, 4):
            threads = max(1, cores // ranks)
            mcs, halo = median_run(args.fdtdsim, "strong.fdtd", ranks, threads, work, args.repeats)
            ratio = "%14.2f" % (mcs / alone) if mcs and alone else "%14s" % "-"
            print("%6d %8d %10s %s %8s" % (ranks, threads, fmt(mcs), ratio, fmt(halo)))

        tpr = args.threads_per_rank or max(1, cores // 4)
        print("\nWeak scaling, 251 x 251 x 125*R cells, %d threads per rank" % tpr)
        print("%6s %12s %10s %11s %8s" % ("ranks", "cells", "MC/s", "efficiency", "halo %"))
        base = None
        for ranks in (1, 2, 4):
            name = "weak%d.fdtd" % ranks
            with open(os.path.join(work, name), "w") as f:
                f.write(box(251, 251, 125 * ranks))
            mcs, halo = median_run(args.fdtdsim, name, ranks, tpr, work, args.repeats)
            if ranks == 1:
                base = mcs
            eff = "%11.2f" % (mcs / (ranks * base)) if mcs and base else "%11s" % "-"
            print("%6d %12d %10s %s %8s" % (ranks, 251 * 251 * 125 * ranks, fmt(mcs), eff, fmt(halo)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
