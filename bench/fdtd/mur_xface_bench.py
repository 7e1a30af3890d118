#!/usr/bin/env python3
"""Cost of the absorbing faces with normal x.

A grid thin in x (8 nodes) and wide in y and z, where the two x faces hold
a large share of the nodes. Runs it with absorbing x faces and with
magnetic walls there, and reports the difference of the run times as the
x-face time. With --before EXE both programs run, one run of each in turn,
and the ratio of their x-face times is printed. Median of the repeats.

Never fails the test command: it is not part of it.

usage: mur_xface_bench.py --fdtdsim EXE [--before EXE] [--threads 1,4]
                          [--size 300] [--repeats 3]
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import time


def grid(size, xcode):
    step = 1e-3
    lines = lambda n: ",".join("%g" % (i * step) for i in range(n))
    mid = (size // 2) * step
    # Pulse of about 400 steps; maxPeriods 3 and energy limit 0 fix the
    # run length.
    return "\n".join([
        "Sim 3 0 1 bench.dat",
        "Freq 2 1e9 8e9 11",
        "Boundary %s %s 1 1 0 1" % (xcode, xcode),
        "xMesh " + lines(8),
        "yMesh " + lines(size),
        "zMesh " + lines(size),
        "Electric 1 6 50 x %g,%g,0 %g,%g,%g" % (4 * step, mid, 4 * step, mid, 10 * step),
        "",
    ])


def seconds(exe, folder, threads):
    start = time.perf_counter()
    subprocess.run([exe, "grid.fdtd", "-t%d" % threads, "-v0"], cwd=folder,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--fdtdsim", required=True)
    ap.add_argument("--before")
    ap.add_argument("--threads", default="1,4")
    ap.add_argument("--size", type=int, default=300)
    ap.add_argument("--repeats", type=int, default=3)
    a = ap.parse_args()
    programs = [("after", os.path.abspath(a.fdtdsim))]
    if a.before:
        programs.insert(0, ("before", os.path.abspath(a.before)))
    with tempfile.TemporaryDirectory() as tmp:
        folders = {}
        for code in ("2", "1"):
            folders[code] = os.path.join(tmp, "x" + code)
            os.mkdir(folders[code])
            with open(os.path.join(folders[code], "grid.fdtd"), "w") as f:
                f.write(grid(a.size, code))
        print("8 x %d x %d nodes, median of %d" % (a.size, a.size, a.repeats))
        for threads in [int(t) for t in a.threads.split(",")]:
            times = {(name, code): [] for name, _ in programs for code in folders}
            for _ in range(a.repeats):
                for name, exe in programs:
                    for code, folder in folders.items():
                        times[(name, code)].append(seconds(exe, folder, threads))
            face = {}
            for name, _ in programs:
                mur = statistics.median(times[(name, "2")])
                walls = statistics.median(times[(name, "1")])
                face[name] = mur - walls
                print("-t%-2d %-6s  Mur x faces %.3f s  walls %.3f s  x-face time %.3f s"
                      % (threads, name, mur, walls, face[name]))
            if a.before and face["after"] > 0:
                print("-t%-2d x-face time before/after: %.2f" % (threads, face["before"] / face["after"]))


if __name__ == "__main__":
    main()
