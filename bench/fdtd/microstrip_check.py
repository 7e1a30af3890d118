#!/usr/bin/env python3
"""Physics check of the bundled microstrip through-line against the
Hammerstad-Jensen microstrip formulas (not a test; prints what it finds).

Runs fdtdsim on examples/microstrip_thru.fdtd and on the same line made
40 mm long, reads both result files with tools/python/zarndata.py (needs
numpy), and prints |S21|, |S11| over the band, the electrical length between
the ports, and the effective permittivity per unit length from the
difference of the two lines (which removes the end effects of the ports).

usage: microstrip_check.py [build dir]
"""
import math
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "python"))
import numpy as np  # noqa: E402
import zarndata  # noqa: E402

C0 = 299792458.0


def hammerstad_jensen(w, h, er):
    u = w / h
    a = 1 + math.log((u ** 4 + (u / 52) ** 2) / (u ** 4 + 0.432)) / 49 + math.log(1 + (u / 18.1) ** 3) / 18.7
    b = 0.564 * ((er - 0.9) / (er + 3)) ** 0.053
    eeff = (er + 1) / 2 + (er - 1) / 2 * (1 + 10 / u) ** (-a * b)
    fu = 6 + (2 * math.pi - 6) * math.exp(-(30.666 / u) ** 0.7528)
    z0 = 60 * math.log(fu / u + math.sqrt(1 + (2 / u) ** 2)) / math.sqrt(eeff)
    return eeff, z0


def lengthened(text, length_mm):
    out = []
    end = 2 + length_mm
    for line in text.split("\n"):
        if line.startswith("xMesh"):
            line = "xMesh " + ",".join("%g" % (i * 0.00025) for i in range(int((end + 2) / 0.25) + 1))
        line = line.replace("24e-3,6e-3,0.8e-3", "%ge-3,6e-3,0.8e-3" % (end + 2))
        line = line.replace("22e-3,", "%ge-3," % end)
        out.append(line)
    return "\n".join(out)


def run(fdtd, text, folder, name):
    path = os.path.join(folder, name + ".fdtd")
    with open(path, "w") as f:
        f.write(text.replace("microstrip_thru.dat", name + ".dat"))
    subprocess.run([fdtd, path, "-t4"], cwd=folder, capture_output=True, check=False)
    d = zarndata.read(os.path.join(folder, name + ".dat"))
    s11, s21 = d.s[:, 0, 0], d.s[:, 1, 0]
    phase = np.degrees(np.unwrap(np.angle(s21)))
    return list(d.frequency), list(20 * np.log10(np.abs(s11))), list(20 * np.log10(np.abs(s21))), list(phase)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "build"))
    fdtd = os.path.join(build, "fdtdsim", "fdtdsim")
    with open(os.path.join(here, "..", "..", "examples", "microstrip_thru.fdtd")) as f:
        text = f.read()
    eeff, z0 = hammerstad_jensen(1.5e-3, 0.8e-3, 4.4)
    with tempfile.TemporaryDirectory() as tmp:
        f, s11, s21, ph20 = run(fdtd, text, tmp, "thru20")
        _, _, _, ph40 = run(fdtd, lengthened(text, 40), tmp, "thru40")
    print("Hammerstad-Jensen: w/h = 1.875, er = 4.4: eps_eff %.3f, Z0 %.1f ohm" % (eeff, z0))
    print("band %.2f-%.2f GHz: |S21| %.2f ... %.2f dB, |S11| %.1f ... %.1f dB"
          % (f[0] / 1e9, f[-1] / 1e9, min(s21), max(s21), min(s11), max(s11)))
    print("%8s %10s %10s %14s %12s" % ("GHz", "FDTD deg", "HJ deg", "eps_eff/length", "|S21| dB"))
    for i in range(0, len(f), max(1, len(f) // 8)):
        hj = 360 * f[i] * 0.02 * math.sqrt(eeff) / C0
        per_length = ((ph20[i] - ph40[i]) / 360 * C0 / f[i] / 0.02) ** 2
        print("%8.2f %10.1f %10.1f %14.3f %12.2f" % (f[i] / 1e9, -ph20[i], hj, per_length, s21[i]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
