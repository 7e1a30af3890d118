#!/usr/bin/python3
"""Which Z0: the microstrip's voltage-current, power-current and power-voltage
impedances from the fields of one run, against the line port's Z0.

    lineport_impedance_definitions.py FDTDSIM LINECALC_CLI [SCRATCH]

The FR-4 and alumina through-lines of lineport_microstrip.py (thirds edges,
12 strip cells, 8 substrate cells) with frequency dumps of E and H over the
line between the probe regions (24 mm of a 60 mm line). Every node's field
along x is fitted as A e^(-gamma x) + B e^(gamma x) with the port's gamma,
so that the forward wave A remains (the feeds' small mismatch leaves a
standing wave otherwise). Of that wave: V = integral of Ez from the ground
to the strip at its centre, I = the loop integral of H around the strip,
P = 1/2 Re of the Poynting flux; Z_VI = V/I, Z_PI = 2P/|I|^2,
Z_PV = |V|^2/(2P). The node fields are interpolated, so their static
values carry a grid error; the columns "rel" divide by the 1 GHz value, which
takes that out and leaves each definition's frequency dependence, printed
beside the line port's Z0 and linecalc's closed form (relative the same way).
A benchmark, not a test: it prints.
"""
import os
import subprocess
import sys
from types import SimpleNamespace

import h5py
import numpy as np

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "tools", "python"))
import lineport_microstrip as bench  # noqa: E402
import zarndata  # noqa: E402


def trapz(v, t, axis=-1):
    return np.trapz(v, t, axis=axis)


def main():
    fdtdsim, cli = os.path.abspath(sys.argv[1]), sys.argv[2]
    scratch = sys.argv[3] if len(sys.argv) > 3 else "lineport-defs"
    os.makedirs(scratch, exist_ok=True)
    opt = SimpleNamespace(edges="thirds", strip_cells=12, sub_cells=8, dx=0.5, side=5, top=5, coarse=1, n=20,
                          spacing=1.5, threads=4, fdtdsim=fdtdsim, r="50")
    feed, probe, length = 2e-3, 14e-3, 60e-3
    freqs = [1e9 * k for k in range(1, 11)]
    for name in ("fr4", "alumina"):
        er, h, w = bench.CASES[name]
        text = bench.line_input(opt, er, h, w, length, feed, probe, name + ".dat")
        a, b = feed + probe + 2e-3, length - feed - probe - 2e-3
        fl = ",".join("%g" % v for v in freqs)
        _, ym, zm = bench.mesh(opt, h, w, length)
        box = "%.9g,%.9g,0 %.9g,%.9g,%.9g" % (a, ym[0], b, ym[-1], zm[-1])
        dumps = "Dump E at %s %s %s_E.h5\nDump H at %s %s %s_H.h5\n" % (fl, box, name, fl, box, name)
        with open(os.path.join(scratch, name + ".fdtd"), "w") as fh:
            fh.write(text + dumps)
        r = subprocess.run([fdtdsim, name + ".fdtd", "-t4"], cwd=scratch, capture_output=True, text=True)
        if r.returncode:
            sys.exit("fdtdsim failed (%d): %s" % (r.returncode, r.stderr))
        d = zarndata.read(os.path.join(scratch, name + ".dat"))
        z0port = d.variables["Z0_1"]
        E = h5py.File(os.path.join(scratch, name + "_E.h5"), "r")
        H = h5py.File(os.path.join(scratch, name + "_H.h5"), "r")
        x, y, z = E["x"][:], E["y"][:], E["z"][:]
        kh = int(np.argmin(np.abs(z - h)))
        j0 = int(np.argmin(np.abs(y)))
        # The loop: the first node lines outside the strip, one node below
        # and above its plane.
        jl = int(np.searchsorted(y, -w / 2)) - 1
        jh = int(np.searchsorted(y, w / 2))
        print("%s: eps_r %g, H %g mm, W %g mm; %d planes from x = %.1f to %.1f mm" %
              (name, er, h * 1e3, w * 1e3, len(x), x[0] * 1e3, x[-1] * 1e3))
        print("   f/GHz  Z0 port  Z_VI   Z_PI   Z_PV  | rel: port   VI     PI     PV    linecalc")
        rows = []
        for k, fk in enumerate(freqs):
            e = E["E_re/%06d" % k][:] + 1j * E["E_im/%06d" % k][:]  # [z][y][x][3]
            hh = H["H_re/%06d" % k][:] + 1j * H["H_im/%06d" % k][:]
            # The forward wave alone: every node's field along x fitted as
            # A e^(-gamma x) + B e^(gamma x) with the port's gamma; A is kept.
            g = d.variables["gamma_1"][k]
            basis = np.stack([np.exp(-g * (x - x[0])), np.exp(g * (x - x[0]))], axis=1)
            def forward(field):
                flat = np.moveaxis(field, 2, 0).reshape(len(x), -1)
                coef = np.linalg.lstsq(basis, flat, rcond=None)[0]
                return coef[0].reshape(field.shape[:2] + field.shape[3:])
            ef, hf = forward(e), forward(hh)  # [z][y][3]
            V = -trapz(ef[: kh + 1, j0, 2], z[: kh + 1])
            # Counter-clockwise seen from +x (current along +x).
            zb, zt = kh - 1, kh + 1
            bottom = trapz(hf[zb, jl:jh + 1, 1], y[jl:jh + 1])
            top = trapz(hf[zt, jl:jh + 1, 1], y[jl:jh + 1])
            right = trapz(hf[zb:zt + 1, jh, 2], z[zb:zt + 1])
            left = trapz(hf[zb:zt + 1, jl, 2], z[zb:zt + 1])
            I = bottom + right - top - left
            sx = ef[..., 1] * np.conj(hf[..., 2]) - ef[..., 2] * np.conj(hf[..., 1])
            P = 0.5 * np.real(trapz(trapz(sx, y, axis=1), z))
            zvi = V / I
            zpi = 2 * P / abs(I) ** 2
            zpv = abs(V) ** 2 / (2 * P)
            zl, _ = bench.linecalc(cli, er, h, w, fk, "closed")
            rows.append((fk, abs(z0port[k]), abs(zvi), zpi, zpv, zl))
        base = rows[0]
        for row in rows:
            rel = [row[i] / base[i] for i in range(1, 6)]
            print("   %5.1f  %6.2f  %6.2f %6.2f %6.2f |      %6.4f %6.4f %6.4f %6.4f %6.4f"
                  % ((row[0] / 1e9,) + row[1:5] + tuple(rel)))


if __name__ == "__main__":
    main()
