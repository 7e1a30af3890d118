#!/usr/bin/env python3
"""Every plug-in's netlist on the grid (a survey, not a timed test).

For each of mlcc01..mlcc12 and coil01..coil08, the default part and a few
values of its main property: `comphost PLUGIN ... --netlist` is written
beside a short fdtdsim run of a coarse microstrip with a 1 mm gap bridged by it (20 pulse lengths).
The table tells which netlists hold a negative element, whether fdtdsim
took the file (exit status), the passive fit's line where it made one, and
whether the run stayed stable: finite results with |S11|^2 + |S21|^2 <= 1
(a growing mode gives more energy out than went in).

Usage: netlist_survey.py FDTDSIM COMPHOST PLUGIN_FOLDER [SCRATCH [THREADS]]
Needs numpy and the fdtdsim Python package (build/python).
"""
import os
import re
import subprocess
import sys
import tempfile

import numpy as np
import fdtdsim

PLUGINS = ["mlcc%02d" % i for i in range(1, 13)] + ["coil%02d" % i for i in range(1, 9)]
# Tried with mode=nearest where a plug-in lists no values of its own.
DECADES = {"C": ["0.2pF", "1pF", "10pF", "100pF", "1nF", "100nF", "10uF"],
           "L": ["1nH", "10nH", "100nH", "1uH", "10uH"]}

def mesh(cells, step=1e-3):
    return ",".join("%g" % (i * step) for i in range(cells + 1))


# A strip 1 mm over the ground wall with a one-cell gap at x = 6...7 mm,
# on a coarse uniform mesh: the run is short and the part sees the grid's
# largest time step for its cells.
INPUT = ("Sim 20 1e-6 4 out.dat\nFreq 2 1e8 3e9 30\nBoundary 2 2 2 2 0 2\n"
         "xMesh %s\nyMesh %s\nzMesh %s\n" % (mesh(14), mesh(8), mesh(5)) +
         """Dielectric 3.66 0
Cube 0,0,0 14e-3,8e-3,1e-3
/
Metal 0 0 0
Cube 0,3e-3,1e-3 6e-3,5e-3,1e-3
Cube 7e-3,3e-3,1e-3 14e-3,5e-3,1e-3
/
Electric 1 6 50 x 3e-3,4e-3,0 3e-3,4e-3,1e-3
Electric 2 6 50 x 11e-3,4e-3,0 11e-3,4e-3,1e-3
Subcircuit %s 6e-3,3e-3,1e-3 7e-3,5e-3,1e-3 0 part.cir
""")


def properties(comphost, plugin):
    """The main property's name and the values to try."""
    info = subprocess.run([comphost, plugin, "--info"], capture_output=True, text=True).stdout
    for line in info.splitlines():
        m = re.match(r"\s+([CL]) = \"([^\"]*)\".*?(\{(.*)\})?$", line)
        if m:
            name, listed = m.group(1), m.group(4)
            if listed:
                values = [v.replace(" ", "") for v in listed.split(",")]
                picks = [values[0], values[len(values) // 2], values[-1]]
                return name, [[]] + [[name + "=" + v] for v in picks]
            return name, [[]] + [[name + "=" + v, "mode=nearest"] for v in DECADES[name]]
    return None, [[]]


def main():
    binary, comphost, plugins = (os.path.abspath(a) for a in sys.argv[1:4])
    folder = sys.argv[4] if len(sys.argv) > 4 else tempfile.mkdtemp(prefix="netlist_survey_")
    threads = sys.argv[5] if len(sys.argv) > 5 else "2"
    print("%-8s %-34s %-8s %-6s %-8s %s" % ("plug-in", "subcircuit", "negative", "status", "stable", "fit"))
    counts = {"parts": 0, "negative": 0, "taken": 0, "stable": 0}
    for plugin in PLUGINS:
        path = os.path.join(plugins, plugin + ".so")
        _, tries = properties(comphost, path)
        seen = set()
        for extra in tries:
            made = subprocess.run([comphost, path] + extra + ["--netlist"], capture_output=True, text=True)
            if made.returncode != 0:
                continue
            netlist = made.stdout
            subckt = [l.split()[1] for l in netlist.splitlines() if l.upper().startswith(".SUBCKT")][0]
            if subckt in seen:
                continue
            seen.add(subckt)
            negative = [l.split()[0] for l in netlist.splitlines()
                        if l[:1].upper() in "RLC" and len(l.split()) == 4 and l.split()[3].startswith("-")]
            sub = os.path.join(folder, subckt)
            os.makedirs(sub, exist_ok=True)
            with open(os.path.join(sub, "part.cir"), "w") as f:
                f.write(netlist)
            with open(os.path.join(sub, "in.fdtd"), "w") as f:
                f.write(INPUT % subckt)
            run = subprocess.run([binary, "in.fdtd", "-v0", "-t", threads], cwd=sub, capture_output=True, text=True)
            fit = [l for l in run.stdout.splitlines() if "passive fit" in l]
            fit = re.sub(r".*(worst error [^(]*).*", r"\1", fit[0]) if fit else ""
            if run.returncode != 0:
                fit = (run.stderr.strip().splitlines() or [""])[-1][:160]
            stable = ""
            if run.returncode == 0:
                r = fdtdsim.read_result(os.path.join(sub, "out.dat"))
                s = np.asarray(r.s)
                power = np.abs(s[:, 0, 0]) ** 2 + np.abs(s[:, 1, 0]) ** 2
                stable = "yes" if np.all(np.isfinite(power)) and np.max(power) <= 1.01 else "NO %.3g" % np.max(power)
            counts["parts"] += 1
            counts["negative"] += bool(negative)
            counts["taken"] += run.returncode == 0
            counts["stable"] += stable == "yes"
            print("%-8s %-34s %-8s %-6d %-8s %s" % (plugin, subckt[:34], ",".join(negative) or "-", run.returncode,
                                                   stable or "-", fit), flush=True)
    print("%(parts)d netlists, %(negative)d with a negative element, %(taken)d taken, %(stable)d stable" % counts)


if __name__ == "__main__":
    main()
