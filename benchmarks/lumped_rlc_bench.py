#!/usr/bin/env python3
"""Physics checks of the Lumped and Subcircuit lines (not a timed test).

1. A series R-L-C on one edge between the tops of two 50-ohm lumped ports
   0.1 mm apart over a ground plane (the run stops after 4 pulse lengths:
   the open port tops keep a static charge, so the energy never decays
   fully): the transmission peak against
   1/(2 pi sqrt(LC)) and |S21| against 2 Z0 / (2 Z0 + Z) over a decade.
2. The same with the R-L-C written as a SPICE netlist (Subcircuit line).

Usage: lumped_rlc_bench.py FDTDSIM [SCRATCH]
Needs numpy and the fdtdsim Python package on PYTHONPATH (build/python).
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
import fdtdsim

R, L, C = 5.0, 10e-9, 10e-12
F0 = 1 / (2 * np.pi * np.sqrt(L * C))


def mesh(n, h):
    return ",".join("%.10g" % (i * h) for i in range(n))


def model(element_line):
    h = 1e-4
    m = mesh(31, h)
    return ("Sim 4 1e-5 4 out.dat\nFreq 2 1e8 1e9 181\nBoundary 2 2 2 2 0 2\n"
            "xMesh %s\nyMesh %s\nzMesh %s\n" % (m, m, m) +
            "Electric 1 6 50 x 1.4e-3,1.5e-3,0 1.4e-3,1.5e-3,1e-4\n"
            "Electric 2 6 50 x 1.5e-3,1.5e-3,0 1.5e-3,1.5e-3,1e-4\n" + element_line)


def run(fdtdsim_binary, folder, text):
    path = os.path.join(folder, "bench.in")
    with open(path, "w") as f:
        f.write(text)
    subprocess.run([fdtdsim_binary, "bench.in", "-t", "3"], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL)
    return fdtdsim.read_result(os.path.join(folder, "out.dat"))


def report(name, result):
    f = np.asarray(result.frequencies)
    s21 = np.asarray(result.s)[:, 1, 0]
    w = 2 * np.pi * f
    Z = R + 1j * w * L + 1 / (1j * w * C)
    exact = 2 * 50 / (100 + Z)
    db = 20 * np.log10(np.abs(s21))
    db_exact = 20 * np.log10(np.abs(exact))
    k = int(np.argmax(np.abs(s21)))
    # Parabola through the peak and its neighbours for a finer frequency.
    if 0 < k < len(f) - 1:
        y0, y1, y2 = np.abs(s21[k - 1:k + 2])
        fpk = f[k] + (f[1] - f[0]) * 0.5 * (y0 - y2) / (y0 - 2 * y1 + y2)
    else:
        fpk = f[k]
    print("%s: peak of |S21| at %.5g Hz, 1/(2 pi sqrt(LC)) = %.5g Hz, off by %+.3f %%"
          % (name, fpk, F0, 100 * (fpk / F0 - 1)))
    print("%s: largest | |S21| - analytic | over %.3g ... %.3g Hz: %.3f dB"
          % (name, f[0], f[-1], np.max(np.abs(db - db_exact))))
    for i in range(0, len(f), 30):
        print("   %.4g Hz  FDTD %.2f dB  circuit %.2f dB" % (f[i], db[i], db_exact[i]))


def main():
    binary = os.path.abspath(sys.argv[1])
    folder = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="lumped_bench_")
    os.makedirs(folder, exist_ok=True)
    edge = "1.4e-3,1.5e-3,1e-4 1.5e-3,1.5e-3,1e-4 0"
    report("Lumped series", run(binary, folder, model("Lumped series %g %g %g %s\n" % (R, L, C, edge))))
    with open(os.path.join(folder, "rlc.cir"), "w") as f:
        f.write("* series R-L-C\n.SUBCKT rlc p1 p2\nR1 p1 a %g\nL1 a b %g\nC1 b p2 %g\n.ENDS rlc\n" % (R, L, C))
    report("Subcircuit", run(binary, folder, model("Subcircuit rlc %s rlc.cir\n" % edge)))


if __name__ == "__main__":
    main()
