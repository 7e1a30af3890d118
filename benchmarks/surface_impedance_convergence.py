#!/usr/bin/python3
"""How the microstrip of surface_impedance_lines.py converges with the mesh.

    surface_impedance_convergence.py FDTDSIM LINECALC_CLI SCRATCH VARIANT

VARIANT is one of the names in VARIANTS: the mesh (cells along the line,
across the strip, through the substrate divided by REFINE), where the strip
edges lie (on mesh lines or a third of a cell inside) and the band of the pulse.
For the microstrip on Djordjevic-Sarkar FR-4 with perfect metal it prints
eps_eff and alpha_d against linecalc, alpha_d also against the closed form with
the filling factor taken at eps_eff(f) (linecalc's closed form keeps the static
one); for the microstrip with SurfaceImpedance metal alpha_c against linecalc's
field check. A benchmark, not a test.
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import surface_impedance_lines as lines  # noqa: E402

BAND = "Freq 2 5e8 2e10 40"
LOW = "Freq 2 2.5e8 3e9 12"
SHORT = (20e-3, 30e-3, 55e-3)
# name: (REFINE, EDGES, FREQ, LENGTHS, what: "d" dielectric, "c" conductor)
VARIANTS = {
    "base": ((1, 1, 1), "lines", BAND, lines.LENGTHS, "dc"),
    "x2": ((2, 1, 1), "lines", BAND, SHORT, "dc"),
    "y2": ((1, 2, 1), "lines", BAND, SHORT, "dc"),
    "z2": ((1, 1, 2), "lines", BAND, SHORT, "dc"),
    "thirds": ((1, 1, 1), "thirds", BAND, SHORT, "dc"),
    "x2thirds": ((2, 1, 1), "thirds", BAND, SHORT, "dc"),
    "low": ((1, 1, 1), "lines", LOW, lines.LENGTHS, "c"),
    "lowthirds": ((1, 1, 1), "thirds", LOW, lines.LENGTHS, "c"),
}


def main():
    fdtdsim, cli, scratch, name = sys.argv[1:5]
    refine, edges, freq, lengths, what = VARIANTS[name]
    lines.REFINE, lines.EDGES, lines.FREQ, lines.LENGTHS = refine, edges, freq, lengths
    folder = os.path.join(scratch, name)
    os.makedirs(folder, exist_ok=True)
    print("%s: cells / (%d, %d, %d), strip edges %s, %s, lengths %s mm"
          % (name, refine[0], refine[1], refine[2], edges, freq, ", ".join("%g" % (v * 1e3) for v in lengths)))
    if "d" in what:
        eps = lines.ds_model(4.3, 0.02, 1e9)
        f, a, b = lines.gamma(fdtdsim, folder, "ms_ds", lambda L: lines.structure(
            "microstrip", L, "DjordjevicSarkar 4.3 0.02 1e9", "pecsheet"))
        print("   f/GHz  eeff FDTD  eeff lc  d/%    alpha_d FDTD  lc      d/%     lc eeff(f)  d/%   (Np/m)")
        for k in range(len(f)):
            e = eps(f[k])
            er, tand = e.real, -e.imag / e.real
            v = lines.linecalc(cli, "microstrip", f[k], er, tand, 0, 1e-9, False)
            static = lines.linecalc(cli, "microstrip", 1e6, er, tand, 0, 1e-9, False)["epsEff"]
            ee = v["epsEff"]
            # The filling factor and the 1/sqrt(eeff) at eps_eff(f).
            ad = v["alphaD"] * (ee - 1) / (static - 1) * math.sqrt(static / ee)
            eeff = (b[k] * lines.C0 / (2 * math.pi * f[k])) ** 2
            print("   %5.1f  %9.4f  %7.4f  %+6.2f  %12.4f  %7.4f  %+6.2f  %10.4f  %+6.2f"
                  % (f[k] / 1e9, eeff, ee, 100 * (eeff / ee - 1), a[k], v["alphaD"], 100 * (a[k] / v["alphaD"] - 1),
                     ad, 100 * (a[k] / ad - 1)))
    if "c" in what:
        for kind in ("microstrip", "stripline") if name.startswith("low") else ("microstrip",):
            f, a_si, _ = lines.gamma(fdtdsim, folder, kind[:2] + "_si",
                                     lambda L: lines.structure(kind, L, "Dielectric 4.3 0", "si"))
            _, a_pec, _ = lines.gamma(fdtdsim, folder, kind[:2] + "_pec",
                                      lambda L: lines.structure(kind, L, "Dielectric 4.3 0", "pec"))
            print("   %s: f/GHz  alpha_c FDTD  lc field  d/%%    alpha PEC  (Np/m)" % kind)
            ac, ref = [], []
            for k in range(len(f)):
                fc = lines.linecalc(cli, kind, f[k], 4.3, 0, lines.RHO, lines.T, True)["alphaC"]["field"]
                c = a_si[k] - a_pec[k]
                ac.append(c)
                ref.append(fc)
                print("   %5.2f  %12.4f  %8.4f  %+6.2f  %9.4f" % (f[k] / 1e9, c, fc, 100 * (c / fc - 1), a_pec[k]))
            fl = np.log(f)
            print("   slope d ln(alpha_c) / d ln(f) over all points: FDTD %.3f, linecalc %.3f"
                  % (np.polyfit(fl, np.log(np.abs(ac)), 1)[0], np.polyfit(fl, np.log(ref), 1)[0]))


if __name__ == "__main__":
    main()
