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
# name: (REFINE, EDGES, FREQ, LENGTHS, what, resistivity): what "d" for the
# dielectric, "c" for the conductor loss of the microstrip, "s" of the stripline.
VARIANTS = {
    "base": ((1, 1, 1), "lines", BAND, lines.LENGTHS, "dc", lines.RHO),
    "x2": ((2, 1, 1), "lines", BAND, SHORT, "dc", lines.RHO),
    "y2": ((1, 2, 1), "lines", BAND, SHORT, "dc", lines.RHO),
    "z2": ((1, 1, 2), "lines", BAND, SHORT, "dc", lines.RHO),
    "thirds": ((1, 1, 1), "thirds", BAND, SHORT, "dc", lines.RHO),
    "x2thirds": ((2, 1, 1), "thirds", BAND, SHORT, "dc", lines.RHO),
    "x2thirds_long": ((2, 1, 1), "thirds", BAND, lines.LENGTHS, "dcs", lines.RHO),
    "low": ((1, 1, 1), "lines", LOW, lines.LENGTHS, "cs", lines.RHO),
    "lowyz2": ((1, 2, 2), "lines", LOW, (20e-3, 55e-3, 120e-3), "c", lines.RHO),
    "lowd": ((2, 1, 1), "thirds", LOW, lines.LENGTHS, "d", lines.RHO),
    # A stripline twice as wide, the fences as far from its edges.
    "lowwide": ((1, 1, 1), "lines", LOW, (20e-3, 55e-3, 120e-3), "s", lines.RHO,
                {"W_SL": 1.2e-3, "FENCE": 2.1e-3}),
    # The skin depth scaled at the same frequencies: what follows delta, not f.
    "rho1e-4": ((1, 1, 1), "lines", BAND, lines.LENGTHS, "cs", 1e-4),
    "rho1e-6": ((1, 1, 1), "lines", BAND, lines.LENGTHS, "cs", 1e-6),
    # The stripline's strip one and four cells thick (0.125 mm cells through
    # it as in "low"): whether the low band's deficit goes with its corners.
    "lowt1": ((1, 1, 1), "lines", LOW, (20e-3, 55e-3, 120e-3), "s", lines.RHO, {"T": 0.125e-3, "TCELLS": 1}),
    "lowt4": ((1, 1, 1), "lines", LOW, (20e-3, 55e-3, 120e-3), "s", lines.RHO, {"T": 0.5e-3, "TCELLS": 4}),
}


def main():
    fdtdsim, cli, scratch, name = sys.argv[1:5]
    refine, edges, freq, lengths, what, rho = VARIANTS[name][:6]
    for key, value in (VARIANTS[name][6] if len(VARIANTS[name]) > 6 else {}).items():
        setattr(lines, key, value)
    lines.REFINE, lines.EDGES, lines.FREQ, lines.LENGTHS, lines.RHO = refine, edges, freq, lengths, rho
    folder = os.path.join(scratch, name)
    os.makedirs(folder, exist_ok=True)
    print("%s: cells / (%d, %d, %d), strip edges %s, %s, lengths %s mm, resistivity %g ohm m"
          % (name, refine[0], refine[1], refine[2], edges, freq, ", ".join("%g" % (v * 1e3) for v in lengths), rho))
    if "d" in what:
        eps = lines.ds_model(4.3, 0.02, 1e9)
        f, a, b = lines.gamma(fdtdsim, folder, "ms_ds", lambda L: lines.structure(
            "microstrip", L, "DjordjevicSarkar 4.3 0.02 1e9", "pecsheet"))
        print("   f/GHz  eeff FDTD  eeff lc  d/%    alpha_d FDTD  lc      d/%     lc eeff(f)  d/%    lc deeff  d/%"
              "   (Np/m)")
        for k in range(len(f)):
            e = eps(f[k])
            er, tand = e.real, -e.imag / e.real
            v = lines.linecalc(cli, "microstrip", f[k], er, tand, 0, 1e-9, False)
            static = lines.linecalc(cli, "microstrip", 1e6, er, tand, 0, 1e-9, False)["epsEff"]
            ee = v["epsEff"]
            # The filling factor and the 1/sqrt(eeff) at eps_eff(f).
            ad = v["alphaD"] * (ee - 1) / (static - 1) * math.sqrt(static / ee)
            # The perturbation of the dispersive eps_eff by Im(eps):
            # alpha_d = k0 er tand (d eeff / d er) / (2 sqrt(eeff)).
            h = 1e-3
            up, down = (lines.linecalc(cli, "microstrip", f[k], er * (1 + s), tand, 0, 1e-9, False)["epsEff"]
                        for s in (h, -h))
            ap = math.pi * f[k] / lines.C0 * tand * (up - down) / (2 * h) / math.sqrt(ee)
            eeff = (b[k] * lines.C0 / (2 * math.pi * f[k])) ** 2
            print("   %5.2f  %9.4f  %7.4f  %+6.2f  %12.4f  %7.4f  %+6.2f  %10.4f  %+6.2f  %9.4f  %+6.2f"
                  % (f[k] / 1e9, eeff, ee, 100 * (eeff / ee - 1), a[k], v["alphaD"], 100 * (a[k] / v["alphaD"] - 1),
                     ad, 100 * (a[k] / ad - 1), ap, 100 * (a[k] / ap - 1)))
    for kind in [k for k, key in (("microstrip", "c"), ("stripline", "s")) if key in what]:
        if True:
            f, a_si, _ = lines.gamma(fdtdsim, folder, kind[:2] + "_si",
                                     lambda L: lines.structure(kind, L, "Dielectric 4.3 0", "si"))
            _, a_pec, b_pec = lines.gamma(fdtdsim, folder, kind[:2] + "_pec",
                                          lambda L: lines.structure(kind, L, "Dielectric 4.3 0", "pec"))
            # bulk: the field check without its factor for the strip's
            # thickness; +X: that with the surface reactance in the inductance.
            print("   %s: f/GHz  delta/um  alpha_c FDTD  lc field  d/%%    alpha PEC  bulk d/%%  +X d/%%  (Np/m)"
                  % kind)
            ac, ref = [], []
            for k in range(len(f)):
                fc = lines.linecalc(cli, kind, f[k], 4.3, 0, lines.RHO, lines.T, True)["alphaC"]["field"]
                c = a_si[k] - a_pec[k]
                ac.append(c)
                ref.append(fc)
                delta = math.sqrt(lines.RHO / (math.pi * f[k] * 4e-7 * math.pi))
                bulk = fc * (1 - math.exp(-lines.T / delta))
                x = lines.with_reactance(bulk, b_pec[k])
                print("   %5.2f  %8.1f  %12.4f  %8.4f  %+6.2f  %9.4f  %+8.2f  %+6.2f"
                      % (f[k] / 1e9, delta * 1e6, c, fc, 100 * (c / fc - 1), a_pec[k], 100 * (c / bulk - 1),
                         100 * (c / x - 1)))
            fl = np.log(f)
            print("   slope d ln(alpha_c) / d ln(f) over all points: FDTD %.3f, linecalc %.3f"
                  % (np.polyfit(fl, np.log(np.abs(ac)), 1)[0], np.polyfit(fl, np.log(ref), 1)[0]))


if __name__ == "__main__":
    main()
