#!/usr/bin/python3
"""Microstrip and stripline losses from 0.5 to 20 GHz against linecalc.

    surface_impedance_lines.py FDTDSIM LINECALC_CLI [SCRATCH]

Each line is simulated at two lengths (20 mm and 120 mm) between lumped ports
with every port driven (-a). The eigenvalues of T(20 mm)^-1 T(60 mm), with T
the transfer matrices of the two runs, are exp(-+gamma 100 mm): the feeds, the
ports and the line ends cancel, as in a line-line calibration. From gamma:

  1. a microstrip on Djordjevic-Sarkar FR-4 (4.3, 0.02 at 1 GHz) with perfect
     metal: eps_eff = (beta/k0)^2 and alpha (the dielectric loss) against
     linecalc's closed form fed with eps'(f) and tan delta(f) of the same model;
  2. the same microstrip on a lossless 4.3 with SurfaceImpedance metal (a strip
     and a ground 0.25 mm thick, resistivity 1e-5 ohm m: thicker than three skin
     depths above 0.5 GHz) and a stripline, each minus the same structure with
     perfect metal, against linecalc's field-checked conductor loss; and the
     slope of alpha_c against sqrt(f).
A benchmark, not a test: it prints the tables.
"""
import json
import math
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "python"))
import zarndata  # noqa: E402

C0 = 299792458.0
RHO = 1e-5
W_MS, H_MS = 1.5e-3, 0.8e-3
W_SL, H_SL = 0.6e-3, 0.8e-3   # stripline: the strip 0.8 mm above and below the grounds
T = 0.25e-3                     # strip and ground thickness
TCELLS = 2                      # cells through the strip
FENCE = 1.8e-3                  # stripline side walls at |y| = FENCE (0: none)
G = 0.25e-3
LENGTHS = (20e-3, 30e-3, 55e-3, 120e-3)
FREQ = "Freq 2 5e8 2e10 40"
# Mesh of the microstrip and stripline: cells along the line, across the strip
# and through the substrate are divided by these; EDGES "thirds" puts each strip
# edge a third of its cell inside the strip rather than on a mesh line.
# The default (cells along the line halved, edges a third inside) is where
# eps_eff has converged to 0.4 % (surface_impedance_convergence.py).
REFINE = (2, 1, 1)
EDGES = "thirds"


def graded(lo, hi, fine, coarse, ratio=1.3):
    out, v, step = [lo], lo, fine
    while v < hi - 1e-12:
        v = min(hi, v + step)
        out.append(v)
        step = min(coarse, step * ratio)
    return out


def fmt(a):
    return ",".join("%.9g" % v for v in a)


def structure(kind, length, dielectric, metal):
    """Input text: kind microstrip or stripline; dielectric a line; metal 'pec', 'pecsheet' or 'si'."""
    rx, ry, rz = REFINE
    dx = 0.5e-3 / rx
    lx = length + 2e-3
    x = [round(i * dx, 9) for i in range(int(round(lx / dx)) + 1)]
    w = W_MS if kind == "microstrip" else W_SL
    h = H_MS if kind == "microstrip" else H_SL
    half = w / 2
    n, dy = 6 * ry, w / (6 * ry)
    if EDGES == "thirds":
        # The field's edge singularity then falls where the real edge is.
        a = half - dy / 3
        inner = [round(-a + i * (2 * a / n), 12) for i in range(n + 1)]
        side = [round(half + 2 * dy / 3, 12)]
    else:
        inner = [round(-half + i * dy, 12) for i in range(n + 1)]
        side = [half]
    near = graded(side[-1], half + 2 * h, dy, dy)[1:]
    if EDGES == "thirds" and len(near) > 1 and near[-1] - near[-2] < dy / 2:
        del near[-2]                 # no sliver cell to shorten the time step
    side = side + near
    side = side + graded(side[-1], max(6e-3, half + 8 * h), dy, 1e-3)[1:]
    side = [v for v in side if v > half]
    y = [-v for v in reversed(side)] + inner + side
    ymax = y[-1]
    zs = G + h                       # strip bottom
    sheet = metal == "pecsheet"
    top = zs if sheet else zs + T    # strip top
    nz = 8 * rz
    z = [0.0, G / 2, G] + [round(G + i * h / nz, 12) for i in range(1, nz + 1)]
    if not sheet:
        z += [zs + T * i / TCELLS for i in range(1, TCELLS)] + [top]
    if kind == "microstrip":
        z += graded(top, top + 5 * h, h / nz, 3 * h)[1:]
        boundary = "Boundary 3 3 3 3 0 3"
        zhi = z[-1]
    else:
        z += [round(top + i * h / nz, 12) for i in range(1, nz + 1)]
        ztop = z[-1]
        z += [ztop + G / 2, ztop + G]
        boundary = "Boundary 3 3 3 3 0 0"
        zhi = z[-1]
    x0, x1 = 1e-3, 1e-3 + length
    text = "Sim 60 1e-6 4 out.dat\n%s\n%s\n" % (FREQ, boundary)
    text += "xMesh %s\nyMesh %s\nzMesh %s\n" % (fmt(x), fmt(y), fmt(z))
    text += "%s\nCube -1,-1,%.9g 1,1,%.9g\n/\n" % (dielectric, G, (zhi if kind == "stripline" else zs))
    grounds = [(0.0, G)]
    if kind == "stripline":
        grounds.append((zhi - G, zhi))
    lossy = "SurfaceImpedance %g 0 0" % RHO if metal == "si" else "Metal 0 0 0"
    # The lossy grounds end a little inside the mesh (away from the PML);
    # perfect metal continues them outward. The first line wins where both are.
    text += lossy + "\n"
    for lo, hi in grounds:
        text += "Cube %.9g,%.9g,%.9g %.9g,%.9g,%.9g\n" % (0.5e-3, -ymax + 1e-3, lo, lx - 0.5e-3, ymax - 1e-3, hi)
    if sheet:
        text += "Polygon %.9g 2 %.9g,%.9g %.9g,%.9g %.9g,%.9g %.9g,%.9g\n" % (zs, x0, -half, x1, -half, x1, half, x0,
                                                                            half)
    else:
        text += "Cube %.9g,%.9g,%.9g %.9g,%.9g,%.9g\n" % (x0, -half, zs, x1, half, top)
    text += "/\nMetal 0 0 0\n"
    for lo, hi in grounds:
        text += "Cube -1,-1,%.9g 1,1,%.9g\n" % (lo, hi)
    if kind == "stripline" and FENCE:
        # Metal beside the strip from ground to ground: no parallel-plate wave
        # from the feeds reaches the other port past the line.
        for sign in (-1, 1):
            text += "Cube -1,%.9g,0 1,%.9g,%.9g\n" % (sign * FENCE, sign, zhi)
    text += "/\n"
    text += "Electric 1 6 50 x %.9g,%.9g,%.9g %.9g,%.9g,%.9g\n" % (x0, -half, G, x0, half, zs)
    text += "Electric 2 6 50 x %.9g,%.9g,%.9g %.9g,%.9g,%.9g\n" % (x1, -half, G, x1, half, zs)
    return text


def parallel_plate(length, metal):
    """Two plates 1 mm apart between magnetic side walls: a TEM line whose
    conductor loss is exactly Re(Zs) / (eta d), eta = eta0 / sqrt(4.3)."""
    dx = 0.5e-3
    lx = length + 2e-3
    x = [round(i * dx, 9) for i in range(int(round(lx / dx)) + 1)]
    y = [round(-0.5e-3 + i * 0.5e-3, 9) for i in range(7)]
    d = 1e-3
    z = [0.0, G / 2, G] + [round(G + i * d / 8, 12) for i in range(1, 9)] + [G + d + G / 2, G + d + G]
    zhi = z[-1]
    text = "Sim 60 1e-6 4 out.dat\n%s\nBoundary 3 3 1 1 0 0\n" % FREQ
    text += "xMesh %s\nyMesh %s\nzMesh %s\n" % (fmt(x), fmt(y), fmt(z))
    text += "Dielectric 4.3 0\nCube -1,-1,-1 1,1,1\n/\n"
    text += ("SurfaceImpedance %g 0 0" % RHO if metal == "si" else "Metal 0 0 0") + "\n"
    text += "Cube 0.5e-3,-1,0 %.9g,1,%.9g\nCube 0.5e-3,-1,%.9g %.9g,1,%.9g\n/\n" % (lx - 0.5e-3, G, G + d, lx - 0.5e-3,
                                                                                    zhi)
    text += "Metal 0 0 0\nCube -1,-1,0 1,1,%.9g\nCube -1,-1,%.9g 1,1,%.9g\n/\n" % (G, G + d, zhi)
    for n, xp in ((1, 1e-3), (2, 1e-3 + length)):
        text += "Electric %d 6 50 x %.9g,0,%.9g %.9g,2e-3,%.9g\n" % (n, xp, G, xp, G + d)
    return text


def run(fdtdsim, scratch, name, text):
    folder = os.path.join(scratch, name)
    os.makedirs(folder, exist_ok=True)
    path, result = os.path.join(folder, "in.fdtd"), os.path.join(folder, "out.dat")
    # A finished run of the same input is read again (REUSE=1).
    if os.environ.get("REUSE") and os.path.exists(result) and os.path.exists(path) and open(path).read() == text:
        return zarndata.read(result)
    with open(path, "w") as f:
        f.write(text)
    r = subprocess.run([fdtdsim, "in.fdtd", "-t4", "-a"], cwd=folder, capture_output=True, text=True)
    if r.returncode:
        sys.exit("fdtdsim failed (%d) in %s: %s" % (r.returncode, folder, r.stderr))
    for line in (r.stdout + r.stderr).splitlines():
        if line.startswith(("WARNING: Maximum", "Surface impedance:")):
            print("    %s: %s" % (name, line))
    return zarndata.read(os.path.join(folder, "out.dat"))


def transfer(s):
    s11, s12, s21, s22 = s[0, 0], s[0, 1], s[1, 0], s[1, 1]
    return np.array([[s12 * s21 - s11 * s22, s11], [-s22, 1.0]]) / s21


def eigen(d0, d1, k):
    m = np.linalg.solve(transfer(d0.s[k]), transfer(d1.s[k]))
    return np.linalg.eigvals(m)


def gamma(fdtdsim, scratch, name, make):
    """alpha, beta per frequency. The shortest difference gives a coarse beta
    (followed up from the lowest frequency); alpha and beta then come from the
    longest difference whose phase beta dL stays 30 degrees or more from a
    multiple of pi, where the two eigenvalues would merge."""
    data = [run(fdtdsim, scratch, "%s_%g" % (name, L * 1e3), make(L)) for L in LENGTHS]
    f = data[0].frequency
    coarse = []
    dL0 = LENGTHS[1] - LENGTHS[0]
    for k in range(len(f)):
        lam = eigen(data[0], data[1], k)
        if not coarse:
            p = min((-np.angle(l) % (2 * math.pi) for l in lam))
        else:
            want = coarse[-1] * dL0 * f[k] / f[k - 1]
            p = min((-np.angle(l) + 2 * math.pi * round((want + np.angle(l)) / (2 * math.pi)) for l in lam),
                    key=lambda v: abs(v - want))
        coarse.append(p / dL0)
    alpha, beta, used = [], [], []
    for k in range(len(f)):
        for j in range(len(LENGTHS) - 1, 0, -1):
            lam = eigen(data[0], data[j], k)
            dL = LENGTHS[j] - LENGTHS[0]
            if abs(lam[0] - lam[1]) / 2 > 0.5 or j == 1:
                break
        want = coarse[k] * dL
        by_size = sorted(lam, key=abs)
        if math.log(abs(by_size[1]) / abs(by_size[0])) > 0.02:
            fwd, back = by_size
        else:
            # Too little loss for |lambda| to tell them apart: the phase must.
            fwd, back = sorted(lam, key=lambda l: abs(((-np.angle(l) - want + math.pi) % (2 * math.pi)) - math.pi))
        alpha.append((math.log(abs(back)) - math.log(abs(fwd))) / (2 * dL))
        p = -np.angle(fwd)
        beta.append((p + 2 * math.pi * round((want - p) / (2 * math.pi))) / dL)
        used.append(dL)
    return f, np.array(alpha), np.array(beta)


def ds_model(er, tand, f0, flo=1e4, fhi=1e12):
    w0, w1, w2 = 2 * math.pi * f0, 2 * math.pi * flo, 2 * math.pi * fhi
    M = math.log(w2 / w1)
    deps = er * tand * M / (math.atan(w0 / w1) - math.atan(w0 / w2))
    einf = er - deps / M * 0.5 * math.log((w2 ** 2 + w0 ** 2) / (w1 ** 2 + w0 ** 2))

    def eps(f):
        w = 2 * math.pi * f
        return einf + deps / M * np.log((w2 + 1j * w) / (w1 + 1j * w))
    return eps


def with_reactance(alpha, beta):
    """The attenuation of a TEM line whose series impedance is R (1 + j)
    rather than R, for the lossless beta and alpha = R / (2 Z0): the surface
    reactance adds R / w to the inductance, which the first-order field check
    leaves out (alpha falls by about alpha / beta)."""
    return (1j * beta * np.sqrt(1 + (2 * alpha / beta) * (1 - 1j))).real


def linecalc(cli, kind, f, er, tand, rho, t, field):
    w = W_MS if kind == "microstrip" else W_SL
    args = [cli, kind, "f=%.9g GHz" % (f / 1e9), "er=%.9g" % er, "tand=%.9g" % tand, "rho=%g" % rho,
            "T=%.9g mm" % (t * 1e3), "W=%g mm" % (w * 1e3), "L=10 mm", "roughness=0", "--json"]
    if kind == "microstrip":
        args.append("H=%g mm" % (H_MS * 1e3))
    else:
        args += ["H=%.9g mm" % ((2 * H_SL + T) * 1e3), "h=%g mm" % (H_SL * 1e3)]
    if field:
        args.append("--field-check")
    r = subprocess.run(args, capture_output=True, text=True, check=True)
    out = json.loads(r.stdout)
    return out["fieldCheck"] if field else out["values"]


def main():
    fdtdsim, cli = sys.argv[1], sys.argv[2]
    scratch = sys.argv[3] if len(sys.argv) > 3 else "surface-impedance-bench"
    os.makedirs(scratch, exist_ok=True)
    eps = ds_model(4.3, 0.02, 1e9)

    print("0. Parallel plates 1 mm apart on a lossless 4.3, SurfaceImpedance %g 0 0, magnetic side walls" % RHO)
    f, a_si, _ = gamma(fdtdsim, scratch, "pp_si", lambda L: parallel_plate(L, "si"))
    _, a_pec, _ = gamma(fdtdsim, scratch, "pp_pec", lambda L: parallel_plate(L, "pec"))
    print("   f/GHz  alpha_c FDTD  Re(Zs)/(eta d)  d/%    alpha PEC  (Np/m)")
    worst, counted = 0, 0
    for k in range(len(f)):
        rs = math.sqrt(math.pi * f[k] * 4e-7 * math.pi * RHO)
        want = rs / (376.730313 / math.sqrt(4.3) * 1e-3)
        d = 100 * ((a_si[k] - a_pec[k]) / want - 1)
        ok = abs(a_pec[k]) < 0.03 * want
        if ok:
            worst, counted = max(worst, abs(d)), counted + 1
        print("   %5.1f  %12.4f  %14.4f  %+6.2f  %9.4f  %s" % (f[k] / 1e9, a_si[k] - a_pec[k], want, d, a_pec[k],
                                                          "" if ok else "(not counted)"))
    print("   %d of %d points counted (|alpha PEC| below 3 %%); worst there %.2f %%" % (counted, len(f), worst))

    print("1. Microstrip W 1.5 mm on 0.8 mm of DjordjevicSarkar 4.3 0.02 1e9, perfect metal")
    f, a, b = gamma(fdtdsim, scratch, "ms_ds", lambda L: structure(
        "microstrip", L, "DjordjevicSarkar 4.3 0.02 1e9", "pecsheet"))
    # What the line loses without any material loss (radiation, the grid):
    # the same line on a lossless 4.2.
    _, a0, _ = gamma(fdtdsim, scratch, "ms_lossless", lambda L: structure(
        "microstrip", L, "Dielectric 4.2 0", "pecsheet"))
    print("   (alpha 4.2 lossless: the loss of the same line without material loss)")
    # linecalc's closed form takes the filling factor of the static eps_eff;
    # "lc pert" is the perturbation of its dispersive eps_eff(f) by Im(eps):
    # alpha_d = k0 er tand (d eeff / d er) / (2 sqrt(eeff)), the loss of the
    # field as it is at f (more of it in the substrate as f rises).
    print("   f/GHz  eps'(f)  tand(f)  eeff FDTD  eeff lc  d/%    alpha FDTD  alpha 4.2  alpha_d lc  d/%     "
          "lc pert  d/%   (Np/m)")
    worst_e = worst_a = worst_p = 0
    counted = 0
    for k in range(len(f)):
        e = eps(f[k])
        er, tand = e.real, -e.imag / e.real
        v = linecalc(cli, "microstrip", f[k], er, tand, 0, 1e-9, False)
        up, down = (linecalc(cli, "microstrip", f[k], er * (1 + h), tand, 0, 1e-9, False)["epsEff"]
                    for h in (1e-3, -1e-3))
        pert = math.pi * f[k] / C0 * tand * (up - down) / 2e-3 / math.sqrt(v["epsEff"])
        eeff = (b[k] * C0 / (2 * math.pi * f[k])) ** 2
        de, da, dp = 100 * (eeff / v["epsEff"] - 1), 100 * (a[k] / v["alphaD"] - 1), 100 * (a[k] / pert - 1)
        ok = abs(a0[k]) < 0.03 * v["alphaD"]
        worst_e = max(worst_e, abs(de))
        if ok:
            worst_a, worst_p, counted = max(worst_a, abs(da)), max(worst_p, abs(dp)), counted + 1
        print("   %5.1f  %7.4f  %7.5f  %9.4f  %7.4f  %+6.2f  %10.4f  %9.4f  %10.4f  %+6.2f  %8.4f  %+6.2f  %s"
              % (f[k] / 1e9, er, tand, eeff, v["epsEff"], de, a[k], a0[k], v["alphaD"], da, pert, dp,
                 "" if ok else "(not counted)"))
    print("   worst: eps_eff %.2f %%; alpha_d %.2f %% (lc), %.2f %% (lc pert) over the %d of %d points where the "
          "lossless line loses below 3 %%" % (worst_e, worst_a, worst_p, counted, len(f)))

    for kind in ("microstrip", "stripline"):
        print("2. %s, lossless 4.3, SurfaceImpedance %g 0 0 (strip and grounds %g mm thick)" % (kind, RHO, T * 1e3))
        f, a_si, _ = gamma(fdtdsim, scratch, kind[:2] + "_si", lambda L: structure(kind, L, "Dielectric 4.3 0", "si"))
        _, a_pec, b_pec = gamma(fdtdsim, scratch, kind[:2] + "_pec",
                                lambda L: structure(kind, L, "Dielectric 4.3 0", "pec"))
        # linecalc's field check takes Rs / (1 - exp(-T / delta)) for the strip's
        # thickness; SurfaceImpedance bodies take the bulk Zs on every face:
        # "bulk" is the field check with the bulk Rs; "+X" that with the
        # surface reactance in the line's inductance.
        print("   f/GHz  delta/um  alpha FDTD  alpha PEC  alpha_c FDTD  lc field  d/%    lc closed  bulk     d/%"
              "    +X       d/%   (Np/m)")
        worst, worst_bulk, trusted = 0, 0, []
        ac, lcf = [], []
        for k in range(len(f)):
            fc = linecalc(cli, kind, f[k], 4.3, 0, RHO, T, True)["alphaC"]
            delta = math.sqrt(RHO / (math.pi * f[k] * 4e-7 * math.pi))
            c = a_si[k] - a_pec[k]
            d = 100 * (c / fc["field"] - 1)
            bulk = fc["field"] * (1 - math.exp(-T / delta))
            db = 100 * (c / bulk - 1)
            x = with_reactance(bulk, b_pec[k])
            # A point counts where the same line with perfect metal loses
            # less than 3 % of it: there the extraction itself is clean.
            ok = T > 3 * delta and abs(a_pec[k]) < 0.03 * c
            if ok:
                worst, worst_bulk = max(worst, abs(d)), max(worst_bulk, abs(db))
                trusted.append(k)
            ac.append(c)
            lcf.append(fc["field"])
            print("   %5.1f  %8.1f  %10.4f  %9.4f  %12.4f  %8.4f  %+6.2f  %9.4f  %7.4f  %+6.2f  %7.4f  %+6.2f  %s"
                  % (f[k] / 1e9, delta * 1e6, a_si[k], a_pec[k], c, fc["field"], d, fc["closedForm"], bulk, db,
                     x, 100 * (c / x - 1), "" if ok else "(not counted)"))
        fl = np.log(f[trusted])
        slope = np.polyfit(fl, np.log(np.array(ac)[trusted]), 1)[0]
        slope_lc = np.polyfit(fl, np.log(np.array(lcf)[trusted]), 1)[0]
        print("   %d of %d points counted; worst there %.2f %% (%.2f %% against bulk); slope d ln(alpha_c) / d ln(f) "
              "there: FDTD %.3f, linecalc %.3f" % (len(trusted), len(f), worst, worst_bulk, slope, slope_lc))


if __name__ == "__main__":
    main()
