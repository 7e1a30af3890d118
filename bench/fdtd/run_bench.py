#!/usr/bin/env python3
"""fdtdsim throughput against the memory-bandwidth bound of this machine.

Part 1, scaling: generates a box of N x N x N cells (a dielectric slab on a
ground plane, one port, absorbing faces) for each size, runs fdtdsim on it
for a fixed number of steps at each thread count, and prints the median
throughput of the repeats in million cells per second next to the bound
from a STREAM-style triad measured in the same run at the same thread
count (triad bytes per second / 80 bytes per cell and step).

Part 2, load: keeps every core busy with spinning processes and runs the
small example (6 x 5 x 6 cells, about 100000 steps) and a 64^3 box at -t16
and at -t1, and prints the ratio of the run times. Oversubscription must not
make -t16 much slower than -t1.

Never fails the test command: it is not part of it.

With --before EXE (another build of fdtdsim, e.g. of an earlier commit)
every figure is measured for both programs, one run of each in turn, so
that both see the same load; the table then has a column for each.

Part 1 runs each box with Mur faces and with PML faces on the same grid
(the layers counted in); part 3 times the patch example (36 z planes) at
1/4/8 threads. Every row says the load average while it was measured.

usage: run_bench.py [--build DIR] [--fdtdsim EXE] [--before EXE]
                    [--after-env KEY=VALUE] [--sizes 151,251]
                    [--boundaries mur,pml] [--threads 1,2,4,8,15]
                    [--patch-threads 1,4,8] [--repeats 3]
                    [--skip-scaling] [--skip-patch] [--skip-load]
                    [--setup-only] [--bytes-per-cell 80]

Every box run also times the set-up (process start to the end of the
set-up); a table of these follows the scaling table. --setup-only measures
just that, stopping each program once its set-up is done.
"""
import argparse
import multiprocessing
import os
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time

BYTES_PER_CELL_STEP = 80.0


PML_CELLS = 8


def box(cells, boundary="mur", periods=1):
    """With boundary "pml" the layers (PML_CELLS outside the mesh on five
    faces) are part of the cells, so both kinds run on the same grid.
    periods: run length in pulse lengths (the log gives tenths of seconds,
    so short runs need more of them)."""
    step = 1e-3
    nxy, nz = cells, cells
    if boundary == "pml":
        nxy, nz = cells - 2 * PML_CELLS, cells - PML_CELLS
    xy = ",".join("%g" % (i * step) for i in range(nxy))
    zl = ",".join("%g" % (i * step) for i in range(nz))
    top = (nxy - 1) * step
    slab = 10 * step
    mid = (nxy // 2) * step
    faces = ["Boundary 2 2 2 2 0 2"] if boundary == "mur" else ["Boundary 3 3 3 3 0 3", "PML %d 3" % PML_CELLS]
    # Band chosen so that the pulse lasts about 400 steps; maxPeriods and an
    # energy limit of 0 make the run exactly that long (plus < one batch).
    return "\n".join([
        "Sim %d 0 1 bench.dat" % periods,
        "Freq 2 1e9 8e9 11"] + faces + [
        "xMesh " + xy,
        "yMesh " + xy,
        "zMesh " + zl,
        "Dielectric 4.4 0.02",
        "Cube 0,0,0 %g,%g,%g" % (top, top, slab),
        "/",
        "Electric 1 6 50 x %g,%g,0 %g,%g,%g" % (mid, mid, mid, mid, slab),
        "",
    ])


# The strip example with its port moved inside the grid; maxPeriods 20 and
# an energy limit of 0 run it to its step limit (about 98700 steps).
SMALL = "\n".join([
    "Sim 20 0 4 small.dat",
    "Freq 2 1e9 3e9 101",
    "Boundary 2 2 2 2 0 2",
    "xMesh 0,5e-4,1e-3,1.5e-3,2e-3",
    "yMesh 0,5e-4,1e-3,1.5e-3,2e-3",
    "zMesh 0,2e-4,4e-4,6e-4,8e-4,1e-3",
    "Dielectric 4.4 0.02",
    "Cube 0,0,0 2e-3,2e-3,4e-4",
    "/",
    "Metal 1.72e-8 35e-6 1e-6",
    "Polygon 4e-4 2 0,9e-4 2e-3,9e-4 2e-3,1.1e-3 0,1.1e-3",
    "/",
    "Electric 1 6 50 x 5e-4,1e-3,0 5e-4,1e-3,4e-4",
    "",
])


# Extra environment of each program (--after-env), by program name.
PROGRAM_ENV = {}


def loadavg():
    return os.getloadavg()[0]


# The set-up ends with this line (flushed) at -v0, before the first step.
SETUP_DONE = "Compressed size:"

# Set-up seconds of the last run_fdtd call of each program: from the start
# of the process to SETUP_DONE (parse, set-up and field memory).
LAST_SETUP = {}


def run_fdtd(exe, inp, threads, cwd, timeout=None, name=None, setup_only=False):
    """(steps, cells, seconds) of one run, or None; with setup_only the
    program is stopped once its set-up is done and (0, cells, 0) stands for
    a run that got there. The set-up time goes to LAST_SETUP[name]."""
    start = time.monotonic()
    env = dict(os.environ, **PROGRAM_ENV.get(name, {}))
    LAST_SETUP[name] = None
    expired = threading.Event()

    def expire(proc):
        expired.set()
        proc.kill()

    with tempfile.TemporaryFile(mode="w+") as errfile:
        proc = subprocess.Popen([exe, inp, "-v0", "-t%d" % threads], cwd=cwd, stdout=subprocess.PIPE,
                                stderr=errfile, text=True, env=env)
        timer = threading.Timer(timeout, expire, (proc,)) if timeout else None
        if timer:
            timer.start()
        lines, stopped = [], False
        try:
            for line in proc.stdout:
                lines.append(line)
                if line.startswith(SETUP_DONE) and LAST_SETUP[name] is None:
                    LAST_SETUP[name] = time.monotonic() - start
                    if setup_only:
                        proc.kill()
                        stopped = True
                        break
            proc.stdout.close()
            proc.wait()
        finally:
            if timer:
                timer.cancel()
        wall = time.monotonic() - start
        if expired.is_set():
            return None, wall
        errfile.seek(0)
        err = errfile.read()
    stdout = "".join(lines)
    d = re.search(r"Domain size: (\d+) x (\d+) x (\d+) cells", stdout)
    if stopped and d:
        return (0, int(d.group(1)) * int(d.group(2)) * int(d.group(3)), 0.0), wall
    m = re.search(r"Performed (\d+) iterations in ([0-9.]+) sec", stdout)
    if not m or not d:
        sys.stderr.write(stdout + err)
        return None, wall
    steps, sec = int(m.group(1)), float(m.group(2))
    cells = int(d.group(1)) * int(d.group(2)) * int(d.group(3))
    return (steps, cells, sec), wall


def triad(exe, threads):
    out = subprocess.run([exe, str(threads)], capture_output=True, text=True, check=False)
    try:
        return float(out.stdout.strip())
    except ValueError:
        return None


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def setup_table(programs, setups, repeats):
    """setups: {(cells, faces, threads): {name: [seconds...]}}."""
    print("Set-up: median of %d runs, seconds from the start of the process to the end of the set-up "
          "(parse, material passes, time step, factors, compression, field memory)" % repeats)
    head = "%6s %5s %8s" % ("cells", "faces", "threads")
    for name, _exe in programs:
        head += " %10s" % (name + " s")
    if len(programs) == 2:
        head += " %7s" % "speedup"
    print(head)
    for (cells, faces, t), times in setups.items():
        line = "%5d^3 %5s %8d" % (cells, faces, t)
        med = {}
        for name, _exe in programs:
            med[name] = median(times.get(name, []))
            line += " %10s" % ("%.2f" % med[name] if med[name] else "failed")
        if len(programs) == 2:
            a, b = (med[n] for n, _e in programs)
            line += (" %6.2fx" % (a / b)) if a and b else " %7s" % "-"
        print(line)
    sys.stdout.flush()


def setup_only(programs, sizes, boundaries, counts, repeats):
    """Set-up times alone: each program is stopped once its set-up is done."""
    print("Set-up runs: %d cores, load average %.1f at the start" % (os.cpu_count() or 1, loadavg()))
    setups = {}
    with tempfile.TemporaryDirectory() as tmp:
        for cells in sizes:
            for faces in boundaries:
                inp = os.path.join(tmp, "box%d%s.txt" % (cells, faces))
                with open(inp, "w") as f:
                    f.write(box(cells, faces, 1))
                for t in counts:
                    times = setups.setdefault((cells, faces, t), {name: [] for name, _exe in programs})
                    for _ in range(repeats):
                        for name, exe in programs:
                            run_fdtd(exe, inp, t, tmp, name=name, setup_only=True)
                            times[name].append(LAST_SETUP[name])
    setup_table(programs, setups, repeats)


def scaling(programs, triad_exe, sizes, boundaries, counts, repeats):
    cores = os.cpu_count() or 1
    print("Scaling: median of %d runs, %d cores, load average %.1f at the start; "
          "bound = triad bandwidth / %g bytes per cell and step" %
          (repeats, cores, loadavg(), BYTES_PER_CELL_STEP))
    setups = {}
    head = "%6s %5s %8s %12s %14s" % ("cells", "faces", "threads", "triad GB/s", "bound Mcells/s")
    for name, _exe in programs:
        head += " %12s %6s" % (name + " MC/s", "ratio")
    if len(programs) == 2:
        head += " %7s" % "speedup"
    head += " %6s" % "load"
    print(head)
    with tempfile.TemporaryDirectory() as tmp:
        for cells in sizes:
            for faces in boundaries:
                inp = os.path.join(tmp, "box%d%s.txt" % (cells, faces))
                with open(inp, "w") as f:
                    f.write(box(cells, faces, 3 if cells <= 160 else 1))
                for t in counts:
                    bws, speeds, loads = [], {name: [] for name, _exe in programs}, []
                    times = setups.setdefault((cells, faces, t), {name: [] for name, _exe in programs})
                    for _ in range(repeats):
                        loads.append(loadavg())
                        bws.append(triad(triad_exe, t))
                        for name, exe in programs:
                            r, _wall = run_fdtd(exe, inp, t, tmp, name=name)
                            speeds[name].append(r[0] * r[1] / r[2] * 1e-6 if r and r[2] > 0 else None)
                            times[name].append(LAST_SETUP[name])
                    bw = median(bws)
                    if bw is None:
                        print("%5d^3 %5s %8d   triad failed" % (cells, faces, t))
                        continue
                    bound = bw * 1e9 / BYTES_PER_CELL_STEP * 1e-6
                    line = "%5d^3 %5s %8d %12.1f %14.1f" % (cells, faces, t, bw, bound)
                    for name, _exe in programs:
                        speed = median(speeds[name])
                        line += (" %12.1f %5.0f%%" % (speed, 100.0 * speed / bound)) if speed else " %12s %6s" % ("failed", "")
                    if len(programs) == 2:
                        a, b = (median(speeds[n]) for n, _e in programs)
                        line += (" %6.2fx" % (b / a)) if a and b else " %7s" % "-"
                    line += " %6.1f" % statistics.median(loads)
                    print(line)
                    sys.stdout.flush()
    setup_table(programs, setups, repeats)


def patch(programs, example, counts, repeats):
    """The patch example (few z planes): run time of each program at each
    thread count, and each program's gain over its own one-thread time."""
    print("Patch example %s: median run time of %d runs, load average %.1f at the start" %
          (os.path.basename(example), repeats, loadavg()))
    head = "%8s" % "threads"
    for name, _exe in programs:
        head += " %10s %8s" % (name + " s", "gain")
    if len(programs) == 2:
        head += " %7s" % "speedup"
    print(head + " %6s" % "load")
    one = {}
    with tempfile.TemporaryDirectory() as tmp:
        for t in counts:
            secs, loads = {name: [] for name, _exe in programs}, []
            for _ in range(repeats):
                loads.append(loadavg())
                for name, exe in programs:
                    r, _wall = run_fdtd(exe, example, t, tmp, name=name)
                    secs[name].append(r[2] if r else None)
            line = "%8d" % t
            med = {}
            for name, _exe in programs:
                med[name] = median(secs[name])
                if t == counts[0] and med[name]:
                    one[name] = med[name]
                gain = one.get(name, 0) / med[name] if med[name] and one.get(name) else None
                line += " %10s %8s" % ("%.2f" % med[name] if med[name] else "failed",
                                       "%.2fx" % gain if gain else "-")
            if len(programs) == 2:
                a, b = (med[n] for n, _e in programs)
                line += (" %6.2fx" % (a / b)) if a and b else " %7s" % "-"
            print(line + " %6.1f" % statistics.median(loads))
            sys.stdout.flush()


def spin(stop):
    x = 0
    while not stop.is_set():
        x += 1


def load(programs, repeats):
    cores = os.cpu_count() or 1
    print("Load: %d spinning processes keep every core busy; median run time of -t16 against -t1" % cores)
    print("%8s %12s %10s %10s %8s" % ("grid", "program", "-t1 s", "-t16 s", "ratio"))
    stop = multiprocessing.Event()
    spinners = [multiprocessing.Process(target=spin, args=(stop,), daemon=True) for _ in range(cores)]
    for p in spinners:
        p.start()
    try:
        with tempfile.TemporaryDirectory() as tmp:
            cases = [("6x5x6", SMALL), ("64^3", box(64))]
            for grid, text in cases:
                inp = os.path.join(tmp, grid.replace("^", "") + ".txt")
                with open(inp, "w") as f:
                    f.write(text)
                for name, exe in programs:
                    times = {}
                    for t in (1, 16):
                        walls = []
                        for _ in range(repeats):
                            # Bounded: with barriers that never sleep -t16 took minutes here.
                            r, wall = run_fdtd(exe, inp, t, tmp, timeout=120, name=name)
                            walls.append(wall if r else None)
                        times[t] = median(walls)
                    if times[1] and times[16]:
                        print("%8s %12s %10.2f %10.2f %7.1fx" % (grid, name, times[1], times[16], times[16] / times[1]))
                    else:
                        print("%8s %12s %10s %10s  (a run failed or took over 120 s)" %
                              (grid, name, "%.2f" % times[1] if times[1] else "-",
                               "%.2f" % times[16] if times[16] else "-"))
                    sys.stdout.flush()
    finally:
        stop.set()
        for p in spinners:
            p.join()


def main():
    global BYTES_PER_CELL_STEP
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(here, "..", "..", "build"))
    ap.add_argument("--fdtdsim", help="fdtdsim to measure (default: the one in the build folder)")
    ap.add_argument("--before", help="another fdtdsim to measure beside it, run for run")
    ap.add_argument("--after-env", action="append", default=[],
                    help="KEY=VALUE for the measured program only (e.g. FDTDSIM_KERNEL_WIDTH=sse)")
    ap.add_argument("--sizes", default="151,251")
    ap.add_argument("--boundaries", default="mur,pml", help="absorbing faces of the boxes: mur, pml")
    ap.add_argument("--patch-threads", default="1,4,8")
    ap.add_argument("--skip-patch", action="store_true")
    ap.add_argument("--threads", default=None)
    ap.add_argument("--repeats", type=int, default=3)
    ap.add_argument("--skip-scaling", action="store_true")
    ap.add_argument("--skip-load", action="store_true")
    ap.add_argument("--setup-only", action="store_true",
                    help="only the set-up times of the boxes (each run stopped after its set-up)")
    ap.add_argument("--bytes-per-cell", type=float, default=BYTES_PER_CELL_STEP,
                    help="bytes the time loop moves per cell and step, for the bound (80: two sweeps)")
    a = ap.parse_args()
    BYTES_PER_CELL_STEP = a.bytes_per_cell
    build = os.path.abspath(a.build)
    fdtd = os.path.abspath(a.fdtdsim) if a.fdtdsim else os.path.join(build, "fdtdsim", "fdtdsim")
    triad_exe = os.path.join(build, "bench", "fdtd", "fdtd_triad")
    programs = [("after", fdtd)] if a.before else [("fdtdsim", fdtd)]
    PROGRAM_ENV[programs[0][0]] = dict(kv.split("=", 1) for kv in a.after_env)
    if a.before:
        programs.insert(0, ("before", os.path.abspath(a.before)))
    for exe in [e for _n, e in programs] + [triad_exe]:
        if not os.path.exists(exe):
            print("benchmark skipped: %s not built" % exe)
            return 0
    cores = os.cpu_count() or 1
    counts = sorted({1, 2, 4, 8, min(cores, 16)})
    if a.threads:
        counts = [int(t) for t in a.threads.split(",") if t.strip()]
    for name, exe in programs:
        print("fdtdsim benchmark: %s = %s" % (name, exe))
    if a.setup_only:
        setup_only(programs, [int(s) for s in a.sizes.split(",") if s.strip()],
                   [b for b in a.boundaries.split(",") if b.strip()], counts, a.repeats)
        return 0
    if not a.skip_scaling:
        scaling(programs, triad_exe, [int(s) for s in a.sizes.split(",") if s.strip()],
                [b for b in a.boundaries.split(",") if b.strip()], counts, a.repeats)
    if not a.skip_patch:
        counts = [int(t) for t in a.patch_threads.split(",") if t.strip()]
        patch(programs, os.path.join(here, "..", "..", "examples", "patch_antenna.fdtd"), counts, a.repeats)
    if not a.skip_load:
        load(programs, a.repeats)
    return 0


if __name__ == "__main__":
    sys.exit(main())
