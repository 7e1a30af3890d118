#!/usr/bin/env python3
"""Step-loop barriers on shared cores.

Pins everything to a few cores (default 6) with taskset, keeps each of
them busy with one spinning process started here, and runs the 65^3 box
of run_bench.py, run for 10 pulse lengths (about 4000 steps), at -t16 and at -t1 on the same cores,
one run of each in turn. Prints the median wall time of each and the
ratio -t16 / -t1 measured in this run; the aim is at most 1.5x.

Never fails the test command: it is not part of it.

With --before EXE (another build of fdtdsim, e.g. of an earlier commit)
both programs are measured, run for run, under the same load.

usage: barrier_bench.py [--build DIR] [--fdtdsim EXE] [--before EXE]
                        [--cores 6] [--size 65] [--periods 10] [--threads 16]
                        [--repeats 3] [--timeout 300]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_bench import box  # noqa: E402


def run_once(exe, inp, threads, cpus, cwd, timeout):
    """Wall seconds of one run pinned to `cpus`, or None with the reason printed."""
    cmd = ["taskset", "-c", cpus, exe, inp, "-v0", "-t%d" % threads]
    start = time.monotonic()
    try:
        out = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, check=False, timeout=timeout)
    except subprocess.TimeoutExpired:
        print("  %s -t%d: no end within %d s" % (exe, threads, timeout))
        return None
    wall = time.monotonic() - start
    if out.returncode != 0 or "Performed" not in out.stdout:
        print("  %s -t%d: status %d\n%s%s" % (exe, threads, out.returncode, out.stdout[-400:], out.stderr[-400:]))
        return None
    return wall


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(here, "..", "..", "build"))
    ap.add_argument("--fdtdsim", help="fdtdsim to measure (default: the one in the build folder)")
    ap.add_argument("--before", help="another fdtdsim to measure beside it, run for run")
    ap.add_argument("--cores", type=int, default=6)
    ap.add_argument("--size", type=int, default=65)
    ap.add_argument("--periods", type=int, default=10, help="run length in pulse lengths")
    ap.add_argument("--threads", type=int, default=16)
    ap.add_argument("--repeats", type=int, default=3)
    ap.add_argument("--timeout", type=int, default=300)
    a = ap.parse_args()
    fdtd = os.path.abspath(a.fdtdsim) if a.fdtdsim else os.path.join(os.path.abspath(a.build), "fdtdsim", "fdtdsim")
    programs = [("after", fdtd)] if a.before else [("fdtdsim", fdtd)]
    if a.before:
        programs.insert(0, ("before", os.path.abspath(a.before)))
    for _name, exe in programs:
        if not os.path.exists(exe):
            print("benchmark skipped: %s not built" % exe)
            return 0
    if not shutil.which("taskset"):
        print("benchmark skipped: taskset not found")
        return 0
    allowed = sorted(os.sched_getaffinity(0))
    if len(allowed) < a.cores:
        print("benchmark skipped: %d cores wanted, %d available" % (a.cores, len(allowed)))
        return 0
    # The last cores of the set, away from the first ones that other work
    # tends to land on first.
    chosen = allowed[-a.cores:]
    cpus = ",".join(str(c) for c in chosen)
    for name, exe in programs:
        print("barrier benchmark: %s = %s" % (name, exe))
    print("%d^3 box, cores %s, each kept busy by one spinning process; load average %.1f at the start" %
          (a.size, cpus, os.getloadavg()[0]))

    spinners = [subprocess.Popen(["taskset", "-c", str(c), sys.executable, "-c", "while True: pass"])
                for c in chosen]
    try:
        with tempfile.TemporaryDirectory() as tmp:
            inp = os.path.join(tmp, "box.txt")
            with open(inp, "w") as f:
                # maxPeriods and an energy limit of 0 fix the run length.
                f.write(box(a.size).replace("Sim 1 0 1 ", "Sim %d 0 1 " % a.periods, 1))
            walls = {(name, t): [] for name, _exe in programs for t in (1, a.threads)}
            for _ in range(a.repeats):
                for name, exe in programs:
                    for t in (1, a.threads):
                        walls[(name, t)].append(run_once(exe, inp, t, cpus, tmp, a.timeout))
                        sys.stdout.flush()
            print("%10s %10s %10s %8s" % ("program", "-t1 s", "-t%d s" % a.threads, "ratio"))
            for name, _exe in programs:
                one, many = median(walls[(name, 1)]), median(walls[(name, a.threads)])
                if one and many:
                    print("%10s %10.2f %10.2f %7.2fx" % (name, one, many, many / one))
                else:
                    print("%10s %10s %10s   (a run failed or took over %d s)" %
                          (name, "%.2f" % one if one else "-", "%.2f" % many if many else "-", a.timeout))
    finally:
        for p in spinners:
            p.kill()
        for p in spinners:
            p.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
