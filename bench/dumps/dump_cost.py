#!/usr/bin/env python3
"""Cost of large field dumps in the time loop of fdtdsim.

usage: python3 bench/dumps/dump_cost.py BUILD_DIR [THREADS] [REPEATS]

Runs the patch example three ways in a scratch folder: without a dump, with
a time-domain E dump of the whole grid every Nyquist interval, and with a
frequency-domain E dump of the whole grid at three frequencies. Prints, as
medians of REPEATS runs (default 3), the loop time of each, its ratio to the
run without a dump measured in the same session, and the share of the loop
that the dump's own sampling took (from fdtdsim's report at -v0).
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
example = os.path.join(here, "..", "..", "examples", "patch_antenna.fdtd")


def main():
    build = os.path.abspath(sys.argv[1])
    threads = sys.argv[2] if len(sys.argv) > 2 else "4"
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    fdtdsim = os.path.join(build, "fdtdsim", "fdtdsim")
    base = [line for line in open(example) if not line.startswith(("Dump ", "Signals "))]
    box = "-55e-3,-55e-3,-30e-3 55e-3,55e-3,32e-3"
    cases = {
        "none": "",
        "time": f"Dump E every 176 {box} vol_time.h5\n",
        "freq": f"Dump E at 2.3e9,2.37e9,2.45e9 {box} vol_freq.h5\n",
    }
    loop = {k: [] for k in cases}
    sampling = {k: [] for k in cases}
    with tempfile.TemporaryDirectory() as scratch:
        for _ in range(repeats):
            for name, dump in cases.items():
                path = os.path.join(scratch, name + ".fdtd")
                with open(path, "w") as f:
                    f.writelines(base)
                    f.write(dump)
                out = subprocess.run([fdtdsim, path, "-v0", "-t" + threads], cwd=scratch,
                                     capture_output=True, text=True).stdout
                loop[name].append(float(re.search(r"Performed \d+ iterations in ([\d.]+) sec", out).group(1)))
                m = re.search(r"samples, ([\d.]+) sec of sampling", out)
                sampling[name].append(float(m.group(1)) if m else 0.0)
                for f in os.listdir(scratch):
                    if f.endswith((".h5", ".xmf")):
                        os.remove(os.path.join(scratch, f))
    reference = statistics.median(loop["none"])
    print(f"patch example, {threads} threads, median of {repeats}")
    print(f"{'case':6} {'loop s':>8} {'ratio':>7} {'sampling s':>11} {'share':>7}")
    for name in cases:
        t, s = statistics.median(loop[name]), statistics.median(sampling[name])
        print(f"{name:6} {t:8.2f} {t / reference:7.3f} {s:11.2f} {100 * s / t:6.1f}%")


if __name__ == "__main__":
    main()
