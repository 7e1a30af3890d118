#!/usr/bin/env python3
"""A chip part in a 1 mm gap of a 50-ohm microstrip against ngspice (not a
timed test): by default the mlcc01 100 nF 0402 capacitor of the input
reference's worked example; "coil06 ... L=100nH" for the inductor case.

Three FDTD runs on one mesh: the line with the gap bridged by the part's
netlist, the same line without a gap (its own measured line sections), and
the gap left open. The circuit side is an ngspice AC run of the same netlist in series
between two 50-ohm ports, times the FDTD's through line: S21 = S21_thru *
S21_part. A second circuit cascades the thru line's two halves (from its
measured S11 and S21) with the part in parallel with the open gap's own
series impedance (from the open run between the same halves, mostly its
capacitance): the parasitic that the field solution holds and the netlist
does not.

Usage: [REUSE=1] mlcc_gap_bench.py FDTDSIM COMPHOST PLUGIN [SCRATCH [THREADS [NAME=VALUE ...]]]
(the plug-in's properties default to C=100nF)
Needs numpy, ngspice and the fdtdsim Python package (build/python).
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
import fdtdsim

# The energy limit is low so that a part that stores much energy (a 100 nH
# coil holds it in its circuit, not in the grid) has rung down before the end.
HEAD = """Sim 0 1e-6 4 out.dat
Freq 2 1e8 3e9 59
Boundary 2 2 2 2 0 2
AutoMesh 20 1.3
Dielectric 3.66 0
Cube 0,0,0 20e-3,10e-3,0.5e-3
/
Metal 0 0 0
"""
PORTS = """Electric 1 6 50 x 1e-3,5e-3,0 1e-3,5e-3,0.5e-3
Electric 2 6 50 x 19e-3,5e-3,0 19e-3,5e-3,0.5e-3
"""
OPEN = "Cube 0,4.45e-3,0.5e-3 9.5e-3,5.55e-3,0.5e-3\nCube 10.5e-3,4.45e-3,0.5e-3 20e-3,5.55e-3,0.5e-3\n/\n" + PORTS
GAP = OPEN + "Subcircuit %s 9.5e-3,4.45e-3,0.5e-3 10.5e-3,5.55e-3,0.5e-3 0 part.cir\n"


def fdtd(binary, folder, name, text, threads):
    sub = os.path.join(folder, name)
    os.makedirs(sub, exist_ok=True)
    with open(os.path.join(sub, "in.fdtd"), "w") as f:
        f.write(text)
    # An earlier run's result of the same input is kept (REUSE=1).
    if not (os.environ.get("REUSE") and os.path.exists(os.path.join(sub, "out.dat"))):
        subprocess.run([binary, "in.fdtd", "-t", str(threads)], cwd=sub, check=True, stdout=subprocess.DEVNULL)
    r = fdtdsim.read_result(os.path.join(sub, "out.dat"))
    return np.asarray(r.frequencies), np.asarray(r.s)[:, 0, 0], np.asarray(r.s)[:, 1, 0]


def abcd(s11, s21, z0=50.0):
    """ABCD matrices (n x 2 x 2) of a symmetric, reciprocal two-port."""
    a = ((1 + s11) * (1 - s11) + s21 * s21) / (2 * s21)
    b = z0 * ((1 + s11) * (1 + s11) - s21 * s21) / (2 * s21)
    c = ((1 - s11) * (1 - s11) - s21 * s21) / (2 * s21 * z0)
    return np.stack([np.stack([a, b], -1), np.stack([c, a], -1)], -2)


def half(t):
    """The square root of each ABCD matrix: one of two equal line sections."""
    out = np.empty_like(t)
    for i, m in enumerate(t):
        w, v = np.linalg.eig(m)
        out[i] = v @ np.diag(np.sqrt(w)) @ np.linalg.inv(v)
    return out


def s21_of(t, z0=50.0):
    return 2 / (t[:, 0, 0] + t[:, 0, 1] / z0 + t[:, 1, 0] * z0 + t[:, 1, 1])


def spice(folder, subckt, f):
    deck = os.path.join(folder, "ac.cir")
    with open(deck, "w") as d:
        d.write("* part between two 50-ohm ports\n.include gap/part.cir\nV1 in 0 AC 2\nR1 in a 50\n"
                "X1 a b %s\nR2 b 0 50\n.ac lin %d %g %g\n.control\nrun\nwrdata ac.txt v(b)\n.endc\n.end\n"
                % (subckt, len(f), f[0], f[-1]))
    # ngspice -b ends with status 1 after a .control block even when the run
    # succeeded; the data file tells.
    if os.path.exists(os.path.join(folder, "ac.txt")):
        os.remove(os.path.join(folder, "ac.txt"))
    subprocess.run(["ngspice", "-b", "ac.cir"], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    data = np.loadtxt(os.path.join(folder, "ac.txt"))
    return data[:, 1] + 1j * data[:, 2]


def main():
    binary, comphost, plugin = (os.path.abspath(a) for a in sys.argv[1:4])
    folder = sys.argv[4] if len(sys.argv) > 4 else tempfile.mkdtemp(prefix="mlcc_gap_")
    threads = int(sys.argv[5]) if len(sys.argv) > 5 else 3
    properties = sys.argv[6:] or ["C=100nF"]
    os.makedirs(os.path.join(folder, "gap"), exist_ok=True)
    netlist = subprocess.run([comphost, plugin] + properties + ["--netlist"], check=True, capture_output=True,
                             text=True).stdout
    with open(os.path.join(folder, "gap", "part.cir"), "w") as f:
        f.write(netlist)
    subckt = [l.split()[1] for l in netlist.splitlines() if l.upper().startswith(".SUBCKT")][0]
    f, _, gap = fdtd(binary, folder, "gap", HEAD + GAP % subckt, threads)
    part = spice(folder, subckt, f)
    # The thru line and the open gap on the gap run's own mesh: a mesh of
    # their own moves the strip ends and changes the gap's capacitance
    # several times over.
    meshed = subprocess.run([binary, "in.fdtd", "--print-mesh"], cwd=os.path.join(folder, "gap"), check=True,
                            capture_output=True, text=True).stdout.splitlines()
    meshed = [l for l in meshed if not l.startswith("Subcircuit")]
    open_text = "".join(l + "\n" for l in meshed)
    strip = meshed.index("Metal 0 0 0") + 1
    first, second = meshed[strip].split(), meshed[strip + 1].split()
    thru_text = "".join(l + "\n" for l in meshed[:strip] + ["Cube %s %s" % (first[1], second[2])] + meshed[strip + 2:])
    _, thru11, thru = fdtd(binary, folder, "thru", thru_text, threads)
    _, open11, open_gap = fdtd(binary, folder, "open", open_text, threads)
    # Series impedances from S21 = 2 Z0 / (2 Z0 + Z) between 50-ohm ports.
    z_part = 100 * (1 / part - 1)
    circuit = thru * part
    # The thru line split into two equal sections (its measured S11 and S21),
    # the open gap's series impedance between them, and the part in parallel
    # with it between the same sections.
    h = half(abcd(thru11, thru))
    hinv = np.linalg.inv(h)
    z_gap = (hinv @ abcd(open11, open_gap) @ hinv)[:, 0, 1]
    z_both = z_part * z_gap / (z_part + z_gap)
    series = np.zeros_like(h)
    series[:, 0, 0] = series[:, 1, 1] = 1
    series[:, 0, 1] = z_both
    with_gap = s21_of(h @ series @ h)
    c_gap = -1 / (2 * np.pi * f * z_gap.imag)
    ddb = 20 * np.log10(np.abs(gap)) - 20 * np.log10(np.abs(circuit))
    dphase = np.degrees(np.angle(gap / circuit))
    gdb = 20 * np.log10(np.abs(gap)) - 20 * np.log10(np.abs(with_gap))
    gphase = np.degrees(np.angle(gap / with_gap))
    print("the open gap's capacitance: %.4g pF at %.2g GHz, %.4g pF at %.2g GHz" % (
        c_gap[0] * 1e12, f[0] / 1e9, c_gap[len(f) // 2] * 1e12, f[len(f) // 2] / 1e9))
    print("f/GHz  FDTD |S21| dB, deg   circuit |S21| dB, deg   difference dB, deg   with the gap's C: dB, deg")
    for i in range(len(f)):
        print("%5.2f  %8.3f %8.2f   %8.3f %8.2f   %7.3f %7.2f   %7.3f %7.2f" % (
            f[i] / 1e9, 20 * np.log10(abs(gap[i])), np.degrees(np.angle(gap[i])),
            20 * np.log10(abs(circuit[i])), np.degrees(np.angle(circuit[i])), ddb[i], dphase[i], gdb[i], gphase[i]))
    print("largest difference: %.3f dB, %.2f deg; with the gap's C: %.3f dB, %.2f deg" % (
        np.max(np.abs(ddb)), np.max(np.abs(dphase)), np.max(np.abs(gdb)), np.max(np.abs(gphase))))

if __name__ == "__main__":
    main()
