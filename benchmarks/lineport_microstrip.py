#!/usr/bin/python3
"""Line ports on a long microstrip through-line against linecalc's closed form.

    lineport_microstrip.py FDTDSIM LINECALC_CLI [SCRATCH]

For FR-4 and alumina: a line between two LinePorts whose probes stand far
from the feeds; prints the measured Z0 and eps_eff = (beta/k0)^2 beside
linecalc's (closed form with dispersion), |S11| and the phase of S21
against -beta L between the reference planes (every port driven, -a), and
the de-embedding check: the S-matrix of the extra 12 mm of a longer line,
T(L)^-1 T(L'), against an ideal line of the measured gamma and Z0 between
50 ohm planes. A benchmark, not a test: it prints.
"""
import json
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "python"))
import zarndata  # noqa: E402

import line_deembedding  # noqa: E402

C0 = 299792458.0


def graded(lo, hi, fine, coarse, ratio=1.3):
    """Lines from lo up to hi: fine cells first, growing by ratio up to coarse."""
    out, v, step = [lo], lo, fine
    while v < hi - 1e-12:
        v = min(hi, v + step)
        out.append(v)
        step = min(coarse, step * ratio)
    return out


def mesh(er, h, w, length):
    dx = 0.5e-3
    x = [round(i * dx, 9) for i in range(int(round(length / dx)) + 1)]
    half = w / 2
    inner = [round(-half + i * (w / 6), 12) for i in range(7)]
    side = graded(half, half + 2 * h, w / 6, w / 6)[1:] + []
    side = side + graded(side[-1], max(5e-3, half + 8 * h), w / 6, 1e-3)[1:]
    y = [-v for v in reversed(side)] + inner + side
    z = [round(i * h / 4, 12) for i in range(5)] + graded(h, 5 * h, h / 4, 3 * h)[1:]
    return x, y, z


def line_input(er, h, w, length, feed, probe, out):
    x, y, z = mesh(er, h, w, length)
    fmt = lambda a: ",".join("%.9g" % v for v in a)
    x2 = length - feed
    port = "LinePort %d microstrip %s +z 50 %.9g,%.9g,0 %.9g,%.9g,%.9g %.9g x %.9g\n"
    return ("Sim 0 1e-7 4 %s\nFreq 2 1e9 10e9 10\nBoundary 3 3 3 3 0 3\n" % out +
            "xMesh %s\nyMesh %s\nzMesh %s\n" % (fmt(x), fmt(y), fmt(z)) +
            "Dielectric %g 0\nCube -1,-1,0 1,1,%.9g\n/\n" % (er, h) +
            "Metal 0 0 0\nPolygon %.9g 2 %.9g,%.9g %.9g,%.9g %.9g,%.9g %.9g,%.9g\n/\n"
            % (h, feed, -w / 2, x2, -w / 2, x2, w / 2, feed, w / 2) +
            port % (1, "+x", feed, -w / 2, feed, w / 2, h, probe, probe) +
            port % (2, "-x", x2, -w / 2, x2, w / 2, h, probe, probe))


def run(fdtdsim, scratch, name, text):
    path = os.path.join(scratch, name + ".fdtd")
    with open(path, "w") as f:
        f.write(text)
    r = subprocess.run([fdtdsim, name + ".fdtd", "-t4", "-a"], cwd=scratch, capture_output=True, text=True)
    if r.returncode:
        sys.exit("fdtdsim failed (%d): %s" % (r.returncode, r.stderr))
    for line in r.stdout.splitlines() + r.stderr.splitlines():
        if line.startswith(("Line port", "WARNING: Line port", "WARNING: A passive")):
            print("   ", line)
    return zarndata.read(os.path.join(scratch, name + ".dat"))


def linecalc(cli, er, h, w, f):
    r = subprocess.run([cli, "microstrip", "f=%g GHz" % (f / 1e9), "er=%g" % er, "tand=0", "rho=0",
                        "T=0.001 µm", "H=%g mm" % (h * 1e3), "W=%g mm" % (w * 1e3), "L=10 mm", "--json"],
                       capture_output=True, text=True, check=True)
    v = json.loads(r.stdout)["values"]
    return v["z0"], v["epsEff"]


def main():
    fdtdsim, cli = sys.argv[1], sys.argv[2]
    scratch = sys.argv[3] if len(sys.argv) > 3 else "lineport-bench"
    os.makedirs(scratch, exist_ok=True)
    feed, probe = 2e-3, 14e-3
    for name, er, h, w in (("fr4", 4.4, 0.8e-3, 1.5e-3), ("alumina", 9.8, 0.635e-3, 0.6e-3)):
        print("%s: eps_r %g, H %g mm, W %g mm" % (name, er, h * 1e3, w * 1e3))
        results = {}
        for length in (40e-3, 52e-3):
            results[length] = run(fdtdsim, scratch, "%s_%g" % (name, length * 1e3),
                                  line_input(er, h, w, length, feed, probe, "%s_%g.dat" % (name, length * 1e3)))
        d = results[40e-3]
        L = 40e-3 - 2 * (feed + probe)
        f = d.frequency
        g = d.variables["gamma_1"]
        z0 = d.variables["Z0_1"]
        print("   f/GHz  Z0 FDTD  Z0 lc   dZ0/%  eeff FDTD eeff lc deps/%  |S11|/dB  S21 deg  -bL deg")
        for k in range(len(f)):
            zl, el = linecalc(cli, er, h, w, f[k])
            eeff = (g[k].imag * C0 / (2 * np.pi * f[k])) ** 2
            s21 = np.angle(d.variables["S21"][k], deg=True)
            bl = np.degrees(np.angle(np.exp(-1j * g[k].imag * L)))
            print("   %5.1f  %7.2f  %6.2f  %+6.2f  %8.4f  %7.4f  %+6.2f  %8.2f  %7.2f  %7.2f"
                  % (f[k] / 1e9, z0[k].real, zl, 100 * (z0[k].real / zl - 1), eeff, el, 100 * (eeff / el - 1),
                     20 * np.log10(abs(d.variables["S11"][k])), s21, bl))
        # The extra 12 mm of the longer line, all four entries.
        print("   " + line_deembedding.report("S to 50 ohm", d, results[52e-3], g, z0, 12e-3, 50.0))


if __name__ == "__main__":
    main()
