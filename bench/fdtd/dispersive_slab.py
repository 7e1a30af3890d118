#!/usr/bin/env python3
"""Physics check of the dispersive media (not a test; prints what it finds).

A plane wave runs along z in a box whose x faces are electric and y faces
magnetic walls (a TEM cell of 4 x 4 cells) between PML faces, driven by a
high-resistance port. A slab of each kind (Debye, Lorentz, Drude) stands
across the cell; a frequency dump on the cell axis gives the field with and
without the slab. Reflection (field before the slab minus the free run)
and transmission (field behind it over the free run) are compared with
the analytic slab result for the same eps(w), at 20 cells per wavelength
in the slab at the top of the decade 1 ... 10 GHz.

usage: dispersive_slab.py [build dir]
"""
import math
import os
import subprocess
import sys
import tempfile
import time

import h5py
import numpy as np

C0 = 299792458.0
DZ = 0.82e-3  # 20 cells per wavelength in the Lorentz slab at 10 GHz
NZ = 300
Z1, Z2 = 150, 156  # slab faces (node planes); 6 cells = 4.5 mm
ZS = 60            # source plane
ZR = 140           # reflection probe
ZT = 170           # transmission probe
FREQS = np.logspace(9, 10, 11)

MEDIA = {
    "Debye": ("Debye 2 2,5.3e-11", lambda w: 2 + 2 / (1 + 1j * w * 5.3e-11)),
    "Lorentz": ("Lorentz 2 1,2e10,2e9",
                lambda w: 2 + 1 * (2 * math.pi * 2e10) ** 2 / ((2 * math.pi * 2e10) ** 2 + 2j * w * 2e9 - w ** 2)),
    "Drude": ("Drude 1 3e9,1e9", lambda w: 1 - (2 * math.pi * 3e9) ** 2 / (w ** 2 - 1j * w * 1e9)),
}


def text(slab):
    nodes = lambda n: ",".join("%.10g" % (i * DZ) for i in range(n))
    m = 2 * DZ
    fs = ",".join("%.10g" % f for f in FREQS)
    body = ""
    if slab:
        body = "%s\nCube 0,0,%.10g %.10g,%.10g,%.10g\n/\n" % (slab, Z1 * DZ, 4 * DZ, 4 * DZ, Z2 * DZ)
    return ("Sim 0 1e-7 4 out.dat\nFreq 2 1e9 10e9 11\nBoundary 0 0 1 1 3 3\n"
            "xMesh %s\nyMesh %s\nzMesh %s\n%s"
            "Electric 1 4 1e6 x %.10g,%.10g,%.10g %.10g,%.10g,%.10g\n"
            "Dump E at %s %.10g,%.10g,0 %.10g,%.10g,%.10g line.h5\n"
            % (nodes(5), nodes(5), nodes(NZ + 1), body, DZ, m, ZS * DZ, 3 * DZ, m, ZS * DZ, fs, m, m, m, m,
               NZ * DZ))


def run(fdtdsim, folder, slab):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "in.fdtd"), "w") as f:
        f.write(text(slab))
    start = time.time()
    out = subprocess.run([fdtdsim, "in.fdtd", "-v0"], cwd=folder, capture_output=True, text=True)
    took = time.time() - start
    if out.returncode:
        sys.exit(out.stderr)
    with h5py.File(os.path.join(folder, "line.h5")) as h:
        e = np.array([np.squeeze(h["E_re/%06d" % k][...] + 1j * h["E_im/%06d" % k][...])[:, 0]
                      for k in range(len(FREQS))])
    steps = [l for l in out.stdout.splitlines() if l.startswith("Performed")]
    return e, took, steps[0] if steps else ""


def analytic(eps, w):
    n = np.sqrt(eps)
    if n.imag > 0:
        n = -n  # the decaying root for e^{-j n k0 z}
    r = (1 - n) / (1 + n)
    d = (Z2 - Z1) * DZ
    p = np.exp(-2j * n * w / C0 * d)
    return r * (1 - p) / (1 - r * r * p), (1 - r * r) * np.exp(-1j * n * w / C0 * d) / (1 - r * r * p)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    fdtdsim = os.path.abspath(os.path.join(build, "fdtdsim", "fdtdsim"))
    with tempfile.TemporaryDirectory() as scratch:
        free, tFree, sFree = run(fdtdsim, os.path.join(scratch, "free"), "")
        print("free run: %.2f s, %s" % (tFree, sFree))
        for name, (line, eps) in MEDIA.items():
            slab, took, steps = run(fdtdsim, os.path.join(scratch, name), line)
            n = np.sqrt(eps(2 * math.pi * FREQS[-1])).real
            print("\n%s (%s): %.2f s, %s; %.1f cells per wavelength in the slab at %g GHz"
                  % (name, line, took, steps, C0 / (FREQS[-1] * n) / DZ, FREQS[-1] / 1e9))
            print("   f/GHz  |G| dB fdtd  analytic  d dB  d deg |  |T| dB fdtd  analytic  d dB  d deg")
            worst = [0, 0, 0, 0]
            for k, f in enumerate(FREQS):
                w = 2 * math.pi * f
                k0 = w / C0
                g = (slab[k, ZR] - free[k, ZR]) / free[k, ZR] * np.exp(2j * k0 * (Z1 - ZR) * DZ)
                t = slab[k, ZT] / free[k, ZT] * np.exp(-1j * k0 * (Z2 - Z1) * DZ)
                ga, ta = analytic(eps(w), w)
                row = [20 * math.log10(abs(g)), 20 * math.log10(abs(ga)), 20 * math.log10(abs(t)),
                       20 * math.log10(abs(ta))]
                dg, dgp = row[0] - row[1], math.degrees(np.angle(g / ga))
                dt, dtp = row[2] - row[3], math.degrees(np.angle(t / ta))
                worst = [max(a, abs(b)) for a, b in zip(worst, (dg, dgp, dt, dtp))]
                print("  %6.2f  %9.3f %9.3f %6.3f %6.2f | %11.3f %9.3f %6.3f %6.2f"
                      % (f / 1e9, row[0], row[1], dg, dgp, row[2], row[3], dt, dtp))
            print("  worst: reflection %.3f dB %.2f deg, transmission %.3f dB %.2f deg" % tuple(worst))

    cost(fdtdsim)


def cost(fdtdsim):
    """Loop time and hook memory of a 48^3 box filled with a medium of P poles
    against the same box of a plain Dielectric."""
    print("\ncost: 48 x 48 x 48 cells, all filled, 1 thread")
    mesh = ",".join("%.10g" % (i * 1e-3) for i in range(49))
    base = None
    for name, line in [("Dielectric", "Dielectric 4 0"), ("Debye 1 pole", "Debye 2 2,5e-11"),
                       ("Debye 4 poles", "Debye 2 0.5,5e-11 0.5,1e-10 0.5,2e-10 0.5,4e-10"),
                       ("Lorentz 2 poles", "Lorentz 2 1,2e10,2e9 1,3e10,2e9")]:
        txt = ("Sim 20 1e-30 4 out.dat\nFreq 2 1e9 10e9 11\nBoundary 2 2 2 2 2 2\nxMesh %s\nyMesh %s\nzMesh %s\n"
               "%s\nCube 0,0,0 0.048,0.048,0.048\n/\nElectric 1 4 50 x 0.02,0.024,0.024 0.028,0.024,0.024\n"
               % (mesh, mesh, mesh, line))
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "in.fdtd"), "w") as f:
                f.write(txt)
            out = subprocess.run([fdtdsim, "in.fdtd", "-v0", "-t1"], cwd=d, capture_output=True, text=True).stdout
        perf = [l for l in out.splitlines() if l.startswith("Performed")][0].split()
        steps, sec = int(perf[1]), float(perf[4])
        medium = [l for l in out.splitlines() if l.startswith("Dispersive medium:")]
        ns = sec / steps / 48 ** 3 * 1e9
        if base is None:
            base = ns
        print("  %-16s %6.2f ns per cell and step (+%5.2f)  %s" % (name, ns, ns - base, medium[0] if medium else ""))


if __name__ == "__main__":
    main()
