#!/usr/bin/env python3
"""Long-run stability of fitted parts at a fine mesh (not a timed test).

The netlists with a negative element (mlcc10 0.2 pF, mlcc07 100 pF) are
stepped as passive fits; here each bridges a one-cell gap of a microstrip
on 0.2 mm cells (the finest cells of the examples), run for at least 1e5
steps with an energy limit that is never reached. Stable: the run ends
with status 0, finite results, |S11|^2 + |S21|^2 <= 1, and the field
energy at the end below its peak (the last progress line and the
run's closing warning) and no higher than with the gap left open (the
strips and the Mur faces keep some static field, so neither decays far).

Usage: stiff_part_bench.py FDTDSIM COMPHOST PLUGIN_FOLDER [SCRATCH [THREADS]]
Needs numpy and the fdtdsim Python package (build/python).
"""
import os
import re
import subprocess
import sys
import tempfile

import numpy as np
import fdtdsim

PARTS = [("mlcc10", ["C=0.2pF"]), ("mlcc07", ["C=100pF"])]
H = 0.2e-3


def mesh(cells):
    return ",".join("%.10g" % (i * H) for i in range(cells + 1))


def model(subckt, periods, part=True):
    # Strip 1.2 mm wide on 1 mm of eps_r 3.66; gap x = 6.0 ... 6.2 mm.
    return ("Sim %d 1e-30 4 out.dat\nFreq 2 1e8 3e9 30\nBoundary 2 2 2 2 0 2\n"
            "xMesh %s\nyMesh %s\nzMesh %s\n" % (periods, mesh(70), mesh(40), mesh(25)) +
            "Dielectric 3.66 0\nCube 0,0,0 14e-3,8e-3,1e-3\n/\nMetal 0 0 0\n"
            "Cube 0,3.4e-3,1e-3 6e-3,4.6e-3,1e-3\nCube 6.2e-3,3.4e-3,1e-3 14e-3,4.6e-3,1e-3\n/\n"
            "Electric 1 6 50 x 3e-3,4e-3,0 3e-3,4e-3,1e-3\nElectric 2 6 50 x 11e-3,4e-3,0 11e-3,4e-3,1e-3\n" +
            ("Subcircuit %s 6e-3,3.4e-3,1e-3 6.2e-3,4.6e-3,1e-3 0 part.cir\n" % subckt if part else ""))


def main():
    binary, comphost, plugins = (os.path.abspath(a) for a in sys.argv[1:4])
    folder = sys.argv[4] if len(sys.argv) > 4 else tempfile.mkdtemp(prefix="stiff_part_")
    threads = sys.argv[5] if len(sys.argv) > 5 else "3"
    for plugin, props in PARTS + [(None, [])]:
        if plugin is None:
            # The open gap, with the last part's run length.
            sub = os.path.join(folder, "open")
            os.makedirs(sub, exist_ok=True)
            with open(os.path.join(sub, "in.fdtd"), "w") as f:
                f.write(model("", periods, part=False))
            run = subprocess.run([binary, "in.fdtd", "-v0", "-t", threads], cwd=sub, capture_output=True, text=True)
            print("open gap: status %d; %s" % (run.returncode, " ".join(
                l for l in run.stderr.splitlines() if "energy fell" in l)))
            continue
        netlist = subprocess.run([comphost, os.path.join(plugins, plugin + ".so")] + props + ["--netlist"],
                                 check=True, capture_output=True, text=True).stdout
        subckt = [l.split()[1] for l in netlist.splitlines() if l.upper().startswith(".SUBCKT")][0]
        sub = os.path.join(folder, plugin)
        os.makedirs(sub, exist_ok=True)
        with open(os.path.join(sub, "part.cir"), "w") as f:
            f.write(netlist)
        # One pulse length first, to size the long run.
        with open(os.path.join(sub, "in.fdtd"), "w") as f:
            f.write(model(subckt, 1))
        probe = subprocess.run([binary, "in.fdtd", "-v0", "-t", threads], cwd=sub, capture_output=True, text=True)
        length = int(re.search(r"Excitation signal: (\d+) timesteps", probe.stdout).group(1))
        periods = -(-100000 // length)
        with open(os.path.join(sub, "in.fdtd"), "w") as f:
            f.write(model(subckt, periods))
        run = subprocess.run([binary, "in.fdtd", "-v0", "-t", threads], cwd=sub, capture_output=True, text=True)
        fit = [l for l in run.stdout.splitlines() if "passive fit" in l]
        steps = re.findall(r"Timestep (\d+): [^,]*, (-?[\d.]+) dB", run.stdout)
        power = np.nan
        if run.returncode == 0:
            s = np.asarray(fdtdsim.read_result(os.path.join(sub, "out.dat")).s)
            power = np.max(np.abs(s[:, 0, 0]) ** 2 + np.abs(s[:, 1, 0]) ** 2)
        print("%s %s: status %d, %s steps, energy at the end %s dB of its peak, max |S11|^2+|S21|^2 %.4f" % (
            plugin, " ".join(props), run.returncode, steps[-1][0] if steps else "?", steps[-1][1] if steps else "?",
            power))
        for l in fit + [l for l in run.stderr.splitlines() if "energy fell" in l]:
            print("  " + l)


if __name__ == "__main__":
    main()
