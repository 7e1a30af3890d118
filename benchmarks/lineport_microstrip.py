#!/usr/bin/python3
"""Line ports on a long microstrip through-line against linecalc.

    lineport_microstrip.py FDTDSIM LINECALC_CLI [SCRATCH] [options]

For FR-4 and alumina: a line between two LinePorts whose probes stand far
from the feeds; prints the measured Z0 and eps_eff = (beta/k0)^2 beside
linecalc's closed form with dispersion ("lc") and its field-solved cross
section with the closed form's dispersion on top ("bem"), |S11| and the
phase of S21 against -beta L between the reference planes (every port
driven, -a), and the de-embedding check: the S-matrix of the extra 12 mm
of a longer line, T(L)^-1 T(L'), against an ideal line of the measured
gamma and Z0 between planes of the ports' R.

The mesh options make the convergence study:
  --strip-cells N   cells across the strip (default 6)
  --sub-cells M     cells across the substrate (default 4)
  --dx D            cell along the line in mm (default 0.5)
  --edges grid|thirds|auto
                    grid: the strip edges on mesh lines; thirds: lines a
                    third of a cell inside and two thirds outside each edge;
                    auto: an AutoMesh line with N cells per wavelength
                    (--n, default 20) makes the whole mesh
  --r R             the LinePorts' R: ohms, or Z0 for S to the measured Z0 (default 50)
  --spacing S       probe spacing in mm (default one cell)
  --side S          domain half-width in mm (default 5; at least 8 H beside the strip)
  --top K           domain height in substrate heights (default 5)
  --coarse C        largest cell away from the strip in mm (default 1)
  --cases fr4,alumina   --no-deembed   --threads T
A benchmark, not a test: it prints.
"""
import argparse
import json
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "python"))
import zarndata  # noqa: E402

import line_deembedding  # noqa: E402

C0 = 299792458.0
CASES = {"fr4": (4.4, 0.8e-3, 1.5e-3), "alumina": (9.8, 0.635e-3, 0.6e-3), "air": (1.0, 0.8e-3, 4e-3)}


def graded(lo, hi, fine, coarse, ratio=1.3):
    """Lines from lo up to hi: fine cells first, growing by ratio up to coarse."""
    out, v, step = [lo], lo, fine
    while v < hi - 1e-12:
        # The rest in one or two cells, not a sliver (it would set the time step).
        if hi - v < 1.5 * step:
            if hi - v > step:
                out.append((v + hi) / 2)
            out.append(hi)
            break
        v += step
        out.append(v)
        step = min(coarse, step * ratio)
    return out


def mesh(opt, h, w, length):
    dx = opt.dx * 1e-3
    x = [round(i * dx, 9) for i in range(int(round(length / dx)) + 1)]
    half, n = w / 2, opt.strip_cells
    if opt.edges == "thirds":
        # n cells between the inner lines, a third of a cell inside each edge.
        c = w / (n + 2.0 / 3.0)
        inner = [round(-half + c / 3 + i * c, 12) for i in range(n + 1)]
        start = half + 2 * c / 3
        side = [start] + graded(start, half + 2 * h, c, c)[1:]
    else:
        c = w / n
        inner = [round(-half + i * c, 12) for i in range(n + 1)]
        side = graded(half, half + 2 * h, c, c)[1:]
    side = side + graded(side[-1], max(opt.side * 1e-3, half + 8 * h), c, opt.coarse * 1e-3)[1:]
    y = [-v for v in reversed(side)] + inner + side
    m = opt.sub_cells
    z = [round(i * h / m, 12) for i in range(m + 1)] + graded(h, opt.top * h, h / m, max(3 * h, opt.coarse * 1e-3))[1:]
    return x, y, z


def line_input(opt, er, h, w, length, feed, probe, out):
    fmt = lambda a: ",".join("%.9g" % v for v in a)
    x2 = length - feed
    head = "Sim 0 1e-7 4 %s\nFreq 2 1e9 10e9 10\nBoundary 3 3 3 3 0 3\n" % out
    if opt.edges == "auto":
        head += "AutoMesh %g 1.3 0,%.9g,0 %.9g,%.9g,%.9g\n" % (opt.n, -opt.side * 1e-3, length, opt.side * 1e-3,
                                                         opt.top * h)
    else:
        x, y, z = mesh(opt, h, w, length)
        head += "xMesh %s\nyMesh %s\nzMesh %s\n" % (fmt(x), fmt(y), fmt(z))
    spacing = "%.9g" % (opt.spacing * 1e-3) if opt.spacing else "x"
    port = "LinePort %d microstrip %s +z " + opt.r + " %.9g,%.9g,0 %.9g,%.9g,%.9g %.9g " + spacing + " %.9g\n"
    return (head + "Dielectric %g 0\nCube -1,-1,0 1,1,%.9g\n/\n" % (er, h) +
            "Metal 0 0 0\nPolygon %.9g 2 %.9g,%.9g %.9g,%.9g %.9g,%.9g %.9g,%.9g\n/\n"
            % (h, feed, -w / 2, x2, -w / 2, x2, w / 2, feed, w / 2) +
            port % (1, "+x", feed, -w / 2, feed, w / 2, h, probe, probe) +
            port % (2, "-x", x2, -w / 2, x2, w / 2, h, probe, probe))


def run(opt, scratch, name, text):
    path = os.path.join(scratch, name + ".fdtd")
    with open(path, "w") as f:
        f.write(text)
    r = subprocess.run([opt.fdtdsim, name + ".fdtd", "-t%d" % opt.threads, "-a"], cwd=scratch,
                       capture_output=True, text=True)
    if r.returncode:
        sys.exit("fdtdsim failed (%d): %s" % (r.returncode, r.stderr))
    for line in r.stdout.splitlines() + r.stderr.splitlines():
        if line.startswith(("Line port", "WARNING: Line port", "WARNING: A passive", "LinePort 1")):
            print("   ", line)
    return zarndata.read(os.path.join(scratch, name + ".dat"))


def linecalc(cli, er, h, w, f, solver):
    r = subprocess.run([cli, "microstrip", "f=%g GHz" % (f / 1e9), "er=%g" % er, "tand=0", "rho=0",
                        "T=0.001 µm", "H=%g mm" % (h * 1e3), "W=%g mm" % (w * 1e3), "L=10 mm", "--json",
                        "--solver", solver], capture_output=True, text=True, check=True)
    v = json.loads(r.stdout)["values"]
    return v["z0"], v["epsEff"]


def main():
    ap = argparse.ArgumentParser(usage=__doc__)
    ap.add_argument("fdtdsim")
    ap.add_argument("cli")
    ap.add_argument("scratch", nargs="?", default="lineport-bench")
    ap.add_argument("--strip-cells", type=int, default=6)
    ap.add_argument("--sub-cells", type=int, default=4)
    ap.add_argument("--dx", type=float, default=0.5)
    ap.add_argument("--edges", choices=("grid", "thirds", "auto"), default="grid")
    ap.add_argument("--n", type=float, default=20)
    ap.add_argument("--r", default="50")
    ap.add_argument("--spacing", type=float, default=0)
    ap.add_argument("--side", type=float, default=5)
    ap.add_argument("--top", type=float, default=5)
    ap.add_argument("--coarse", type=float, default=1)
    ap.add_argument("--cases", default="fr4,alumina")
    ap.add_argument("--no-deembed", action="store_true")
    ap.add_argument("--threads", type=int, default=4)
    opt = ap.parse_args()
    opt.fdtdsim = os.path.abspath(opt.fdtdsim)
    os.makedirs(opt.scratch, exist_ok=True)
    feed, probe = 2e-3, 14e-3
    print("mesh: %s edges, %d strip cells, %d substrate cells, dx %g mm, half-width %g mm, height %g H; R %s"
          % (opt.edges, opt.strip_cells, opt.sub_cells, opt.dx, opt.side, opt.top, opt.r))
    for name in opt.cases.split(","):
        er, h, w = CASES[name]
        print("%s: eps_r %g, H %g mm, W %g mm" % (name, er, h * 1e3, w * 1e3))
        results = {}
        tag = "%s_%s_%d_%d_%g_%g_%g_%g_%g_%g" % (name, opt.edges, opt.strip_cells, opt.sub_cells, opt.dx, opt.side,
                                                 opt.top, opt.coarse, opt.n, opt.spacing) + opt.r
        for length in (40e-3,) if opt.no_deembed else (40e-3, 52e-3):
            base = "%s_%g" % (tag, length * 1e3)
            results[length] = run(opt, opt.scratch, base,
                                  line_input(opt, er, h, w, length, feed, probe, base + ".dat"))
        d = results[40e-3]
        L = 40e-3 - 2 * (feed + probe)
        f = d.frequency
        g = d.variables["gamma_1"]
        z0 = d.variables["Z0_1"]
        print("   f/GHz  Z0 FDTD  Z0 lc   dZ0/%  Z0 bem  dZ0/%  eeff FDTD eeff lc deps/% eeff bem deps/%"
              "  |S11|/dB  S21-(-bL) deg")
        for k in range(len(f)):
            zl, el = linecalc(opt.cli, er, h, w, f[k], "closed")
            zb, eb = linecalc(opt.cli, er, h, w, f[k], "field")
            eeff = (g[k].imag * C0 / (2 * np.pi * f[k])) ** 2
            s21 = np.angle(d.variables["S21"][k] * np.exp(1j * g[k].imag * L), deg=True)
            print("   %5.1f  %7.2f  %6.2f  %+5.2f  %6.2f  %+5.2f  %8.4f  %7.4f  %+5.2f  %7.4f  %+5.2f  %8.2f  %+6.2f"
                  % (f[k] / 1e9, z0[k].real, zl, 100 * (z0[k].real / zl - 1), zb, 100 * (z0[k].real / zb - 1),
                     eeff, el, 100 * (eeff / el - 1), eb, 100 * (eeff / eb - 1),
                     20 * np.log10(abs(d.variables["S11"][k])), s21))
        print("   Im Z0 / Re Z0 max %.2e" % np.max(np.abs(z0.imag / z0.real)))
        if opt.no_deembed:
            continue
        # The extra 12 mm of the longer line, all four entries.
        reference = None if opt.r == "Z0" else float(opt.r)
        print("   " + line_deembedding.report("S to " + ("Z0" if reference is None else opt.r + " ohm"), d,
                                             results[52e-3], g, z0, 12e-3, reference))


if __name__ == "__main__":
    main()
