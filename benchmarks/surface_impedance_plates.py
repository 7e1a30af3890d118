#!/usr/bin/python3
"""The parallel plates of surface_impedance_lines.py at several resistivities.

    surface_impedance_plates.py FDTDSIM SCRATCH [RHO ...]

The same grid and pulse for every run, so the skin depth moves against the
0.125 mm cells next to the plates alone. alpha_c (the line with
SurfaceImpedance plates minus the same with perfect ones) against Re(Zs) /
(eta d) and against the exact attenuation of the TEM line whose series
impedance is 2 Zs / w (the reactance in the inductance). A benchmark, not a
test: it prints the table.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import surface_impedance_lines as lines  # noqa: E402

CELL = 0.125e-3  # the cells next to the plates
# The low band: above 3 GHz the plates' lossless twin loses too much for
# a clean extraction at the line benchmark's pulse.
FREQ = "Freq 2 2.5e8 3e9 12"
POINTS = (0.5e9, 1e9, 1.5e9, 2e9, 2.5e9)


def main():
    fdtdsim, scratch = sys.argv[1:3]
    rhos = [float(v) for v in sys.argv[3:]] or [1e-7, 1e-6, 1e-5, 1e-4, 1e-3]
    os.makedirs(scratch, exist_ok=True)
    lines.FREQ = FREQ
    f, a_pec, b_pec = lines.gamma(fdtdsim, scratch, "pp_pec", lambda L: lines.parallel_plate(L, "pec"))
    eta = 376.730313 / math.sqrt(4.3)
    print("   rho     f/GHz  delta/um  delta/cell  alpha_c FDTD  Re(Zs)/(eta d)  d/%    +X       d/%    alpha PEC")
    for rho in rhos:
        lines.RHO = rho
        _, a_si, _ = lines.gamma(fdtdsim, scratch, "pp_si%g" % rho, lambda L: lines.parallel_plate(L, "si"))
        for k in range(len(f)):
            if not any(abs(f[k] - p) < 1 for p in POINTS):
                continue
            w = 2 * math.pi * f[k]
            delta = math.sqrt(2 * rho / (w * 4e-7 * math.pi))
            want = math.sqrt(w * 4e-7 * math.pi * rho / 2) / (eta * 1e-3)
            x = lines.with_reactance(want, b_pec[k])
            c = a_si[k] - a_pec[k]
            print("   %-7g %5.1f  %8.1f  %10.2f  %12.4f  %14.4f  %+6.2f  %7.4f  %+6.2f  %9.4f"
                  % (rho, f[k] / 1e9, delta * 1e6, delta / CELL, c, want, 100 * (c / want - 1), x,
                     100 * (c / x - 1), a_pec[k]))


if __name__ == "__main__":
    main()
