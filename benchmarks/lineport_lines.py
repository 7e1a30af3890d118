#!/usr/bin/python3
"""Line ports on stripline, coplanar waveguide (with and without backside
metal) and square coax through-lines, against linecalc.

    lineport_lines.py FDTDSIM [SCRATCH] [options] [KIND ...]

For each kind: a line between two LinePorts, run with every port driven
(-a); prints the measured Z0 and eps_eff = (beta/k0)^2 beside linecalc's
closed form (and its field solution where it has one), |S11| to 50 ohm and
the phase of S21 against -beta L between the reference planes, and |S11|
normalised to the measured Z0 (the ports' own reflection); then the
de-embedding check of a line twice as long between its planes: the extra
length's S-matrix from the two runs (T(L)^-1 T(2L), all four entries)
against an ideal line of the measured gamma and Z0 normalised as the runs
were, and |S11| of both.
The square coax has no closed form in linecalc; it is compared with
linecalc's boundary element solution of its cross section (linecalc-cli
arbitrary). LINECALC_BUILD names the build with linecalc (default: ../build).

The mesh options:
  --edges grid|thirds|auto
                grid: the conductors' edges and faces on mesh lines;
                thirds: lines a third of a cell inside and two thirds outside
                each metal edge (the strips' and grounds' sheet edges; for the
                coax the inner conductor's faces and the outer conductor's
                inner faces, the domain wall then standing a third of a cell
                behind them); auto: an AutoMesh line (--n cells per
                wavelength) makes the whole mesh
  --cells N     cells across the stripline's strip, a coplanar slot, the
                coax gap (grid defaults 8, 2, 5; thirds: whole cells between
                the last metal lines of a slot or gap)
  --height-cells M
                cells through the stripline's ground spacing or the coplanar
                substrate (default 8)
  --fine        twice the default cells (halves them once)
  --n N         AutoMesh cells per wavelength (default 20)
  --spacing S   probe spacing in mm (default one cell, 0.5 mm)
  --fence F     cpwg: the via walls F mm outside the slots (default 1)
A benchmark, not a test: it prints.
"""
import argparse
import os
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "python"))
import zarndata  # noqa: E402

import line_deembedding  # noqa: E402

C0 = 299792458.0
FEED, PROBE = 2e-3, 8e-3
# The build holding linecalc's Python module and CLI.
LINECALC_BUILD = os.environ.get("LINECALC_BUILD", os.path.join(HERE, "..", "build"))


def fmt(a):
    return ",".join("%.9g" % v for v in a)


def uniform(lo, hi, step):
    n = int(round((hi - lo) / step))
    return [round(lo + i * (hi - lo) / n, 12) for i in range(n + 1)]


def graded(lo, hi, fine, coarse, ratio=1.3):
    """Lines from lo up to hi: fine cells first, growing by ratio up to coarse."""
    out, v, step = [lo], lo, fine
    while v < hi - 1e-12:
        v = min(hi, v + step)
        out.append(v)
        step = min(coarse, step * ratio)
    if len(out) > 2 and out[-1] - out[-2] < 0.3 * fine:
        out.pop(-2)
    return out


def mirrored(inner_half, cell, outer, coarse):
    """Symmetric lines: uniform cells up to inner_half, graded out to outer."""
    inner = uniform(0, inner_half, cell)
    side = graded(inner_half, outer, cell, coarse)[1:]
    half = inner + side
    return [-v for v in reversed(half[1:])] + half


def split(lines, cell):
    """Each gap between the given lines cut into equal cells of at most cell."""
    out = [lines[0]]
    for lo, hi in zip(lines, lines[1:]):
        n = max(1, int(np.ceil((hi - lo) / cell - 1e-6)))
        out += [round(lo + i * (hi - lo) / n, 12) for i in range(1, n + 1)]
    return out


def symmetric(half):
    """The lines of one side (from the middle outward) mirrored."""
    half = list(half)
    if half[0] == 0:
        half = half[1:]
        return [-v for v in reversed(half)] + [0.0] + half
    return [-v for v in reversed(half)] + half


def head(length, out, boundary, y, z, domain=None):
    text = "Sim 0 1e-7 4 %s\nFreq 2 1e9 10e9 10\nBoundary %s\n" % (out, boundary)
    if OPT.edges == "auto":
        lo, hi = domain
        return text + "AutoMesh %g 1.3 0,%.9g,%.9g %.9g,%.9g,%.9g\n" % (OPT.n, lo[0], lo[1], length, hi[0], hi[1])
    x = uniform(0, length, 0.5e-3)
    return text + "xMesh %s\nyMesh %s\nzMesh %s\n" % (fmt(x), fmt(y), fmt(z))


# The reference resistance of the ports: 50, or Z0 for S normalised to the
# measured Z0 (what the port itself reflects, apart from the line's mismatch).
REFERENCE = ["50"]


def ports(kind, voltage, first, second, gap, length):
    x2 = length - FEED
    spacing = "%.9g" % (OPT.spacing * 1e-3) if OPT.spacing else "x"
    line = "LinePort %d %s %s %s " + REFERENCE[0] + " %.9g,%.9g,%.9g %.9g,%.9g,%.9g %.9g " + spacing + " %.9g%s\n"
    g = " %.9g" % gap if gap else ""
    return (line % ((1, kind, "+x", voltage, FEED) + first + (FEED,) + second + (PROBE, PROBE, g)) +
            line % ((2, kind, "-x", voltage, x2) + first + (x2,) + second + (PROBE, PROBE, g)))


def strip_polygon(z, w, length):
    return "Polygon %.9g 2 %.9g,%.9g %.9g,%.9g %.9g,%.9g %.9g,%.9g\n" % (
        z, FEED, -w / 2, length - FEED, -w / 2, length - FEED, w / 2, FEED, w / 2)


# ---- the cross sections -----------------------------------------------------

STRIPLINE = dict(er=2.2, b=2e-3, w=1.6e-3)
CPW = dict(er=4.4, h=0.8e-3, w=1.0e-3, g=0.25e-3, ground=3e-3, fence=1e-3)
COAX = dict(er=2.1, a=1e-3, b=3.5e-3)


def cells(grid):
    """Cells across the strip, slot or gap: --cells, or the grid default, doubled by --fine."""
    n = OPT.cells or grid
    return 2 * n if OPT.fine else n


def height_cells():
    return (OPT.height_cells or 8) * (2 if OPT.fine else 1)


def stripline_input(length, out, fine):
    p = STRIPLINE
    n = cells(8)
    half = p["w"] / 2
    if OPT.edges == "thirds":
        # n cells between the last metal lines, each a third of a cell inside an edge.
        cell = p["w"] / (n + 2.0 / 3.0)
        inner = split([0, half - cell / 3], cell)
        y = symmetric(inner + graded(half + 2 * cell / 3, 6e-3, cell, 1e-3))
    else:
        cell = p["w"] / n
        y = mirrored(half, cell, 6e-3, 1e-3)
    z = uniform(0, p["b"], p["b"] / height_cells())
    return (head(length, out, "3 3 3 3 0 0", y, z, ((-6e-3, 0), (6e-3, p["b"]))) +
            "Dielectric %g 0\nCube -1,-1,-1 1,1,1\n/\n" % p["er"] +
            "Metal 0 0 0\n" + strip_polygon(p["b"] / 2, p["w"], length) + "/\n" +
            ports("stripline", "+z", (-p["w"] / 2, 0), (p["w"] / 2, p["b"]), None, length))


def cpw_input(length, out, fine, backside):
    p = CPW
    n = cells(2)
    edge = p["w"] / 2 + p["g"]
    fence = edge + p["fence"]
    if OPT.edges == "thirds":
        # n whole cells between the strip's last metal line, a third of a cell
        # inside its edge, and the ground's, a third inside the ground's edge.
        cell = p["g"] / (n - 2.0 / 3.0)
        hard = [0, p["w"] / 2 - cell / 3] + split([p["w"] / 2 + 2 * cell / 3, edge + cell / 3], cell)
        half = split(hard, cell)
        half = split([half[-1], fence], cell)[1:]
        y = symmetric(split(hard, cell) + half + graded(fence + cell, 6e-3, cell, 0.5e-3)[0:])
        # the via wall is one cell thick
        wall = cell
    else:
        cell = p["g"] / n
        # Uniform out to the via walls, so that they lie on mesh lines.
        y = mirrored(edge + p["fence"], cell, 6e-3, 0.5e-3)
        wall = cell
    # Sheets on z = h; below the substrate the backside metal (a wall) or air.
    m = height_cells()
    top = [v for v in graded(p["h"], 6e-3, p["g"] / n, 1e-3)]
    sub = uniform(0, p["h"], p["h"] / m)
    z = (sub if backside else [-v for v in reversed(graded(0, 5e-3, p["h"] / 8, 1e-3)[1:])] + sub) + top[1:]
    text = head(length, out, "3 3 3 3 0 3" if backside else "3 3 3 3 3 3", y, z,
                ((-6e-3, 0 if backside else -5e-3), (6e-3, 6e-3)))
    text += "Dielectric %g 0\nCube -1,-1,0 1,1,%.9g\n/\n" % (p["er"], p["h"])
    text += "Metal 0 0 0\n" + strip_polygon(p["h"], p["w"], length)
    outer = edge + p["ground"]
    for s in (-1, 1):
        a, b = sorted((s * edge, s * outer))
        text += "Polygon %.9g 2 %.9g,%.9g %.9g,%.9g %.9g,%.9g %.9g,%.9g\n" % (
            p["h"], 0, a, length, a, length, b, 0, b)
        if backside:
            # Walls from the side grounds to the backside metal (a dense via
            # row), so no parallel-plate wave runs under the side grounds.
            f = s * fence
            text += "Cube 0,%.9g,0 %.9g,%.9g,%.9g\n" % (f, length, f + s * wall, p["h"])
    text += "/\n"
    return text + ports("cpwg" if backside else "cpw", "+y", (-edge, p["h"]), (edge, p["h"]), p["g"], length)


def coax_input(length, out, fine):
    p = COAX
    n = cells(5)
    half = p["b"] / 2
    a = p["a"] / 2
    if OPT.edges == "thirds":
        # n whole cells between the inner conductor's last metal line, a third
        # of a cell inside its faces, and the outer's, the domain wall a third
        # of a cell behind its inner faces.
        cell = (half - a) / (n - 2.0 / 3.0)
        t = symmetric(split([0, a - cell / 3, half + cell / 3], cell))
    else:
        cell = (half - a) / n
        t = uniform(-half, half, cell)
    wall = half + cell / 3 if OPT.edges == "thirds" else half
    return (head(length, out, "3 3 0 0 0 0", t, t, ((-wall, -wall), (wall, wall))) +
            "Dielectric %g 0\nCube -1,-1,-1 1,1,1\n/\n" % p["er"] +
            "Metal 0 0 0\nCube %.9g,%.9g,%.9g %.9g,%.9g,%.9g\n/\n" % (FEED, -a, -a, length - FEED, a, a) +
            ports("coax", "+z", (-a, -a), (a, a), half - a, length))


def coax_bem(f):
    """linecalc's boundary element solution of the square coax: the
    insulator as four blocks around the inner square, the outer conductor
    as four lines."""
    import json
    p = COAX
    a, b = p["a"] * 500, p["b"] * 500  # half sides in mm
    blocks = [(-b, -b, b, -a), (-b, a, b, b), (-b, -a, -a, a), (a, -a, b, a)]
    text = "unit mm\n"
    for i, (x0, y0, x1, y1) in enumerate(blocks):
        text += "d%d: %g 0 gray %g/%g %g/%g %g/%g %g/%g\n" % (i, p["er"], x0, y0, x1, y0, x1, y1, x0, y1)
    text += "inner: signal 0 red %g/%g %g/%g %g/%g %g/%g\n" % (-a, -a, a, -a, a, a, -a, a)
    corners = [(-b, -b), (b, -b), (b, b), (-b, b), (-b, -b)]
    for i in range(4):
        text += "g%d: gnd 0 orange %g/%g %g/%g\n" % ((i,) + corners[i] + corners[i + 1])
    # Beside the runs, not in the folder the script was started from.
    path = os.path.abspath(os.path.join(OPT.scratch, "coax_bem.def"))
    with open(path, "w") as out:
        out.write(text)
    cli = os.path.join(LINECALC_BUILD, "linecalc", "linecalc-cli")
    r = subprocess.run([cli, "arbitrary", "--definition", path, "f=5e9", "--json"], capture_output=True, text=True,
                       check=True)
    z = json.loads(r.stdout)["rf"]["Z0"]
    return np.full(len(f), z), np.full(len(f), p["er"]), None, None


def linecalc_values(kind, f):
    sys.path.insert(0, os.path.join(LINECALC_BUILD, "python"))
    import linecalc
    if kind == "stripline":
        p = STRIPLINE
        args = dict(W=p["w"], er=p["er"], H=p["b"], h=p["b"] / 2, T=1e-9, tand=0, rho=0)
        name = "stripline"
    elif kind in ("cpw", "cpwg"):
        p = CPW
        args = dict(W=p["w"], G=p["g"], er=p["er"], H=p["h"], T=1e-9, tand=0, rho=0)
        name = "coplanar-backside" if kind == "cpwg" else "coplanar"
    else:
        return coax_bem(f)
    r = linecalc.analyze(name, f=f, **args)
    try:
        s = linecalc.analyze(name, f=f, solver="field", **args)
        return r["z0"], r["epsEff"], s["z0"], s["epsEff"]
    except ValueError:
        return r["z0"], r["epsEff"], None, None


def run(fdtdsim, scratch, name, text):
    path = os.path.join(scratch, name + ".fdtd")
    with open(path, "w") as f:
        f.write(text)
    r = subprocess.run([fdtdsim, name + ".fdtd", "-t4", "-a"], cwd=scratch, capture_output=True, text=True)
    if r.returncode:
        sys.exit("fdtdsim failed (%d): %s" % (r.returncode, r.stderr))
    for line in r.stdout.splitlines() + r.stderr.splitlines():
        if line.startswith(("Line port", "WARNING")):
            print("   ", line)
    return zarndata.read(os.path.join(scratch, name + ".dat"))


def make(kind, length, out, fine):
    if kind == "stripline":
        return stripline_input(length, out, fine)
    if kind in ("cpw", "cpwg"):
        return cpw_input(length, out, fine, kind == "cpwg")
    return coax_input(length, out, fine)


OPT = None


def main():
    global OPT
    ap = argparse.ArgumentParser(usage=__doc__)
    ap.add_argument("fdtdsim")
    ap.add_argument("scratch", nargs="?", default="lineport-lines")
    ap.add_argument("kinds", nargs="*")
    ap.add_argument("--edges", choices=("grid", "thirds", "auto"), default="grid")
    ap.add_argument("--cells", type=int, default=0)
    ap.add_argument("--height-cells", type=int, default=0)
    ap.add_argument("--fine", action="store_true")
    ap.add_argument("--n", type=float, default=20)
    ap.add_argument("--spacing", type=float, default=0)
    ap.add_argument("--fence", type=float, default=1)
    OPT = ap.parse_intermixed_args()
    fdtdsim = os.path.abspath(OPT.fdtdsim)
    scratch = OPT.scratch
    fine = OPT.fine
    CPW["fence"] = OPT.fence * 1e-3
    kinds = OPT.kinds or ["stripline", "cpwg", "cpw", "coax"]
    os.makedirs(scratch, exist_ok=True)
    tag = "%s_%d_%d_%g_%g_%g%s" % (OPT.edges, OPT.cells, OPT.height_cells, OPT.n, OPT.spacing, OPT.fence,
                                   "_fine" if fine else "")
    for kind in kinds:
        if OPT.edges == "auto":
            mesh = "AutoMesh N %g" % OPT.n
        else:
            mesh = "%s edges, %d cells across, %d through" % (OPT.edges, cells({"stripline": 8, "coax": 5}.get(kind, 2)),
                                                             height_cells())
        print("%s (%s%s):" % (kind, mesh, ", probe spacing %g mm" % OPT.spacing if OPT.spacing else ""))
        span = 2 * (FEED + PROBE)
        L = 20e-3
        results = {}
        for total in (span + L, span + 2 * L):
            name = "%s_%g_%s" % (kind, total * 1e3, tag)
            results[total] = run(fdtdsim, scratch, name, make(kind, total, name + ".dat", fine))
        REFERENCE[0] = "Z0"
        matched = {}
        for total in (span + L, span + 2 * L):
            name = "%s_%g_z0_%s" % (kind, total * 1e3, tag)
            matched[total] = run(fdtdsim, scratch, name, make(kind, total, name + ".dat", fine))
        dz, dz2 = matched[span + L], matched[span + 2 * L]
        REFERENCE[0] = "50"
        d, d2 = results[span + L], results[span + 2 * L]
        f = d.frequency
        g, z0 = d.variables["gamma_1"], d.variables["Z0_1"]
        zc, ec, zs, es = linecalc_values(kind, f)
        print("   f/GHz  Z0 FDTD  Z0 lc   dZ0/%  Z0 fld  eeff FDTD eeff lc deps/% eeff fld |S11|/dB  S21 deg"
              "  -bL deg  |S11| to Z0/dB")
        for k in range(len(f)):
            eeff = (g[k].imag * C0 / (2 * np.pi * f[k])) ** 2
            s21 = np.angle(d.variables["S21"][k], deg=True)
            bl = np.degrees(np.angle(np.exp(-1j * g[k].imag * L)))
            print("   %5.1f  %7.2f  %6.2f  %+6.2f  %6s  %8.4f  %7.4f  %+6.2f  %7s  %7.2f  %7.2f  %7.2f  %7.1f"
                  % (f[k] / 1e9, z0[k].real, zc[k], 100 * (z0[k].real / zc[k] - 1),
                     "%.2f" % zs[k] if zs is not None else "-", eeff, ec[k], 100 * (eeff / ec[k] - 1),
                     "%.4f" % es[k] if es is not None else "-",
                     20 * np.log10(abs(d.variables["S11"][k])), s21, bl,
                     20 * np.log10(abs(dz.variables["S11"][k]))))
        for label, a, b, reference in (("S to 50 ohm", d, d2, 50.0), ("S to Z0", dz, dz2, None)):
            print("   " + line_deembedding.report(label, a, b, g, z0, L, reference))
            print("      max |S11| %.1f dB (L), %.1f dB (2L)" % (20 * np.log10(np.max(np.abs(a.variables["S11"]))),
                                                              20 * np.log10(np.max(np.abs(b.variables["S11"])))))

if __name__ == "__main__":
    main()
