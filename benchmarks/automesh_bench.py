#!/usr/bin/env python3
"""AutoMesh against the hand meshes of the examples (a benchmark, not a test;
prints what it finds).

  automesh_bench.py [--build DIR] [--threads N] [--out DIR] [PART ...]

PART is any of: lines (microstrip_thru, thru_2port: hand mesh against the
AutoMesh twin, |S21| and its phase over the band), lines-sweep (the same for
the twins with N = 20, 30, 40, 60), lines-fine (the hand meshes with every
cell halved against the hand meshes and the twins), eeff (eps_eff per length of the
microstrip from a 20 mm and a 40 mm line, hand and AutoMesh, against
Hammerstad-Jensen), patch (patch_antenna:
resonance, S11 dip, directivity), patch-fine (the hand mesh of the patch
with every cell halved), convergence (the patch twin with N = 10,
15, 20, 30, 40 and a plot of its resonance), stub (an open-stub filter whose
stub is 1.537 mm wide and 7.81 mm long: meshed, every edge checked), refs (the
hand meshes refined 2x, and 4x for the lines with --quarter, a Richardson
reference from the two finest, and the hand mesh and the twins for N = 20, 30,
40 against it). No PART runs them all. Every run states its node count, its time step and its wall
time. The runs and the plot stay in --out (default: a new temporary folder).
"""
import argparse
import math
import os
import re
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
sys.path.insert(0, os.path.join(ROOT, "tools", "python"))
import numpy as np  # noqa: E402
import zarndata  # noqa: E402


# The step limit in pulse lengths for every run (None: as in each file).
PERIODS = None


def mesh_of(text):
    """The three node lists of an input text with mesh lines."""
    axes = []
    for line in text.split("\n"):
        if len(line) > 5 and line[1:6] == "Mesh ":
            axes.append([float(v) for v in line[6:].split(",")])
    return axes


def frozen(fdtd, path):
    """--print-mesh of an input: its text (and whether it warned)."""
    r = subprocess.run([fdtd, path, "--print-mesh"], capture_output=True, text=True)
    if r.returncode != 0:
        raise SystemExit("%s --print-mesh: status %d\n%s" % (path, r.returncode, r.stderr))
    return r.stdout, r.stderr


def run(fdtd, folder, name, text, threads, all_ports):
    path = os.path.join(folder, name + ".fdtd")
    text = re.sub(r"^(Sim .*) \S+\.dat$", r"\1 %s.dat" % name, text, flags=re.M)
    if PERIODS is not None:
        text = re.sub(r"^Sim \d+ ", "Sim %d " % PERIODS, text, flags=re.M)
    # The outputs of the patch twins must not collide.
    text = re.sub(r"^Dump (.*) (\S+)\.h5$", r"Dump \1 %s_current.h5" % name, text, flags=re.M)
    text = re.sub(r"^Signals \S+$", "Signals %s_signals.csv" % name, text, flags=re.M)
    with open(path, "w") as f:
        f.write(text)
    args = [fdtd, path, "-v0", "-t%d" % threads] + (["-a"] if all_ports else [])
    start = time.time()
    r = subprocess.run(args, cwd=folder, capture_output=True, text=True)
    seconds = time.time() - start
    if r.returncode != 0:
        raise SystemExit("%s: status %d\n%s" % (name, r.returncode, r.stderr[-2000:]))
    with open(os.path.join(folder, name + ".log"), "w") as f:
        f.write(r.stdout + r.stderr)
    domain = re.search(r"Domain size: (\d+) x (\d+) x (\d+) cells", r.stdout)
    dt = re.search(r"Timestep: (\S+) sec", r.stdout)
    steps = re.findall(r"(\d+) timesteps", r.stdout)
    mesh = [len(a) for a in mesh_of(frozen(fdtd, path)[0])]
    return {
        "name": name,
        "mesh": mesh,
        "nodes": mesh[0] * mesh[1] * mesh[2],
        "grid": tuple(int(v) for v in domain.groups()) if domain else None,
        "dt": float(dt.group(1)) if dt else float("nan"),
        "seconds": seconds,
        "data": zarndata.read(os.path.join(folder, name + ".dat")),
        "log": r.stdout,
    }


def describe(r):
    g = r["grid"]
    return "%-22s mesh %3d x %3d x %3d = %8d nodes (grid with PML %s), dt %.4g s, %.1f s wall" % (
        r["name"], r["mesh"][0], r["mesh"][1], r["mesh"][2], r["nodes"],
        "x".join(map(str, g)) if g else "?", r["dt"], r["seconds"])


def with_cells(text, cells):
    return re.sub(r"^AutoMesh \S+ ", "AutoMesh %g " % cells, text, flags=re.M)


def lines_part(fdtd, folder, threads, sweep=(20,)):
    print("== lines: S21 of the AutoMesh twin against the hand mesh (targets 0.05 dB, 1 degree)")
    for example in ("microstrip_thru", "thru_2port"):
        with open(os.path.join(ROOT, "examples", example + ".fdtd")) as f:
            hand = run(fdtd, folder, example + "_hand", f.read(), threads, True)
        print("  " + describe(hand))
        with open(os.path.join(ROOT, "examples", example + "_auto.fdtd")) as f:
            twin = f.read()
        for cells in sweep:
            auto = run(fdtd, folder, "%s_auto_n%g" % (example, cells), with_cells(twin, cells), threads, True)
            print("  " + describe(auto))
            compare_lines(example, hand, auto)
            sys.stdout.flush()


def lines_fine_part(fdtd, folder, threads):
    """Which way a finer hand mesh moves: the hand mesh with every cell halved
    against the hand mesh and the AutoMesh twin (N = 20)."""
    print("== lines-fine: the hand meshes with every cell halved")
    for example in ("microstrip_thru", "thru_2port"):
        with open(os.path.join(ROOT, "examples", example + ".fdtd")) as f:
            text = f.read()
        with open(os.path.join(ROOT, "examples", example + "_auto.fdtd")) as f:
            twin = f.read()
        hand = run(fdtd, folder, example + "_hand", text, threads, True)
        fine = run(fdtd, folder, example + "_hand_halved", halved(text), threads, True)
        auto = run(fdtd, folder, example + "_auto_n20", twin, threads, True)
        for r in (hand, fine, auto):
            print("  " + describe(r))
        print("  halved hand mesh against the hand mesh:")
        compare_lines(example, hand, fine)
        print("  AutoMesh twin against the halved hand mesh:")
        compare_lines(example, fine, auto)
        sys.stdout.flush()


def compare_lines(example, hand, auto):
    if True:
        f = hand["data"].frequency
        s21h, s21a = hand["data"].s[:, 1, 0], auto["data"].s[:, 1, 0]
        s11h, s11a = hand["data"].s[:, 0, 0], auto["data"].s[:, 0, 0]
        ddb = 20 * np.log10(np.abs(s21a)) - 20 * np.log10(np.abs(s21h))
        dph = np.degrees(np.unwrap(np.angle(s21a)) - np.unwrap(np.angle(s21h)))
        k = int(np.argmax(np.abs(ddb)))
        j = int(np.argmax(np.abs(dph)))
        print("  %s: |S21| differs by at most %.3f dB (at %.2f GHz), its phase by at most %.2f deg (at %.2f GHz), "
              "by %.2f deg at the band centre" % (example, abs(ddb[k]), f[k] / 1e9, abs(dph[j]), f[j] / 1e9,
                                                  abs(dph[len(f) // 2])))
        print("  %s: |S11| hand %.1f ... %.1f dB, auto %.1f ... %.1f dB; |S21| hand %.3f ... %.3f dB, auto %.3f ... %.3f dB"
              % (example, *(lambda a: (a.min(), a.max()))(20 * np.log10(np.abs(s11h))),
                 *(lambda a: (a.min(), a.max()))(20 * np.log10(np.abs(s11a))),
                 *(lambda a: (a.min(), a.max()))(20 * np.log10(np.abs(s21h))),
                 *(lambda a: (a.min(), a.max()))(20 * np.log10(np.abs(s21a)))))


def hammerstad_jensen_eeff(w, h, er):
    u = w / h
    a = 1 + math.log((u ** 4 + (u / 52) ** 2) / (u ** 4 + 0.432)) / 49 + math.log(1 + (u / 18.1) ** 3) / 18.7
    b = 0.564 * ((er - 0.9) / (er + 3)) ** 0.053
    return (er + 1) / 2 + (er - 1) / 2 * (1 + 10 / u) ** (-a * b)


def longer_hand(text, extra_mm):
    """microstrip_thru with its line extra_mm longer (the hand mesh: 0.25 mm along x)."""
    out = []
    end = 24 + extra_mm
    for line in text.split("\n"):
        if line.startswith("xMesh"):
            line = "xMesh " + ",".join("%g" % (i * 0.00025) for i in range(int(end / 0.25) + 1))
        out.append(longer_geometry(line, extra_mm))
    return "\n".join(out)


def longer_geometry(line, extra_mm):
    line = line.replace("24e-3,6e-3,", "%ge-3,6e-3," % (24 + extra_mm))
    return line.replace("22e-3,", "%ge-3," % (22 + extra_mm))


def eeff_part(fdtd, folder, threads):
    """eps_eff per unit length from the phase of S21 of a 20 mm and a 40 mm line,
    which takes the ports out; against Hammerstad-Jensen (quasi-static)."""
    print("== eeff: microstrip_thru, eps_eff of the line itself (20 mm against 40 mm)")
    print("  Hammerstad-Jensen, w/h 1.875, eps_r 4.4: %.3f (quasi-static)" % hammerstad_jensen_eeff(1.5, 0.8, 4.4))
    with open(os.path.join(ROOT, "examples", "microstrip_thru.fdtd")) as f:
        hand = f.read()
    with open(os.path.join(ROOT, "examples", "microstrip_thru_auto.fdtd")) as f:
        twin = f.read()
    variants = [("hand", hand, lambda t: longer_hand(t, 20)),
                ("hand_x2", halved(hand), lambda t: halved(longer_hand(hand, 20)))]
    for cells in (20, 30, 40):
        variants.append(("auto_n%d" % cells, with_cells(twin, cells),
                         lambda t: "\n".join(longer_geometry(l, 20) for l in t.split("\n"))))
    for name, text, longer in variants:
        short = run(fdtd, folder, "eeff_%s_20" % name, text, threads, False)
        long_ = run(fdtd, folder, "eeff_%s_40" % name, longer(text), threads, False)
        f = short["data"].frequency
        p20 = np.unwrap(np.angle(short["data"].s[:, 1, 0]))
        p40 = np.unwrap(np.angle(long_["data"].s[:, 1, 0]))
        eeff = ((p20 - p40) * 299792458.0 / (2 * math.pi * f * 0.020)) ** 2
        picks = [int(np.argmin(abs(f - g))) for g in (2e9, 5e9, 8e9)]
        print("  %-8s %6d / %6d nodes: eps_eff %s" % (name, short["nodes"], long_["nodes"], ", ".join(
            "%.3f at %.0f GHz" % (eeff[k], f[k] / 1e9) for k in picks)))
        sys.stdout.flush()


def patch_figures(r):
    """Resonance (Hz, from a parabola through the |S11| minimum in dB), dip (dB), directivity (dBi)."""
    d = r["data"]
    db = 20 * np.log10(np.abs(d.s[:, 0, 0]))
    k = int(np.argmin(db))
    f = d.frequency
    if 0 < k < len(db) - 1:
        a, b, c = db[k - 1], db[k], db[k + 1]
        shift = 0.5 * (a - c) / (a - 2 * b + c)
        step = f[k + 1] - f[k]
        resonance = f[k] + shift * step
        dip = b - 0.25 * (a - c) * shift
    else:
        resonance, dip = f[k], db[k]
    directivity = float(d.far_field.directivity_dbi[0]) if d.far_field is not None else float("nan")
    return resonance, dip, directivity


def patch_text(cells, box=True):
    with open(os.path.join(ROOT, "examples", "patch_antenna_auto.fdtd")) as f:
        text = f.read()
    return re.sub(r"^AutoMesh \S+ \S+", "AutoMesh %g 1.3" % cells, text, flags=re.M)


def patch_part(fdtd, folder, threads):
    print("== patch: resonance (target 0.3 %), S11 dip (1 dB), directivity (0.1 dB)")
    with open(os.path.join(ROOT, "examples", "patch_antenna.fdtd")) as f:
        hand = run(fdtd, folder, "patch_hand", f.read(), threads, False)
    auto = run(fdtd, folder, "patch_auto", patch_text(20), threads, False)
    for r in (hand, auto):
        fr, dip, dirc = patch_figures(r)
        print("  " + describe(r))
        print("    resonance %.4f GHz, S11 dip %.2f dB, directivity %.2f dBi" % (fr / 1e9, dip, dirc))
    fh, dh, ch = patch_figures(hand)
    fa, da, ca = patch_figures(auto)
    print("  auto - hand: resonance %+.3f %%, dip %+.2f dB, directivity %+.3f dB"
          % (100 * (fa - fh) / fh, da - dh, ca - ch))
    return hand


def refined(text, times):
    """The input with every cell cut into `times` equal cells."""
    out = []
    for line in text.split("\n"):
        if len(line) > 5 and line[1:6] == "Mesh ":
            v = [float(x) for x in line[6:].split(",")]
            fine = [v[0]]
            for a, b in zip(v, v[1:]):
                fine += [a + (b - a) * i / times for i in range(1, times)] + [b]
            line = line[:6] + ",".join(repr(x) for x in fine)
        out.append(line)
    return "\n".join(out)


def halved(text):
    """The input with a line added in the middle of every cell."""
    return refined(text, 2)


def patch_fine_part(fdtd, folder, threads):
    print("== patch-fine: the hand mesh with every cell halved (are the edges on lines the difference?)")
    with open(os.path.join(ROOT, "examples", "patch_antenna.fdtd")) as f:
        r = run(fdtd, folder, "patch_hand_halved", halved(f.read()), threads, False)
    fr, dip, dirc = patch_figures(r)
    print("  " + describe(r))
    print("    resonance %.4f GHz, S11 dip %.2f dB, directivity %.2f dBi" % (fr / 1e9, dip, dirc))
    return r


def convergence_part(fdtd, folder, threads, hand=None, halved_hand=None):
    print("== convergence: the patch twin for N = 10, 15, 20, 30, 40")
    rows = []
    for n in (10, 15, 20, 30, 40):
        r = run(fdtd, folder, "patch_n%d" % n, patch_text(n), threads, False)
        fr, dip, dirc = patch_figures(r)
        rows.append((n, fr, dip, dirc, r["nodes"], r["seconds"]))
        print("  N = %2d: resonance %.4f GHz, dip %.2f dB, directivity %.2f dBi; %s"
              % (n, fr / 1e9, dip, dirc, describe(r)))
        sys.stdout.flush()
    f = [row[1] for row in rows]
    steps = np.diff(f)
    monotonic = all(s > 0 for s in steps) or all(s < 0 for s in steps)
    print("  resonance steps between the N values: %s MHz -> %s" % (
        ", ".join("%+.2f" % (s / 1e6) for s in steps), "monotonic" if monotonic else "not monotonic"))
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
        fig, ax = plt.subplots(figsize=(6, 4))
        ax.plot([row[0] for row in rows], [v / 1e9 for v in f], "o-", label="AutoMesh, R = 1.3")
        if hand is not None:
            ax.axhline(patch_figures(hand)[0] / 1e9, color="gray", ls="--", label="hand mesh (%d nodes)" % hand["nodes"])
        if halved_hand is not None:
            ax.axhline(patch_figures(halved_hand)[0] / 1e9, color="black", ls=":",
                       label="hand mesh, cells halved (%d nodes)" % halved_hand["nodes"])
        ax.set_xlabel("cells per wavelength N")
        ax.set_ylabel("resonance (|S11| minimum) / GHz")
        ax.set_title("patch_antenna: resonance against N")
        ax.grid(True)
        ax.legend(loc="lower right")
        png = os.path.join(folder, "patch_convergence.png")
        fig.tight_layout()
        fig.savefig(png, dpi=100)
        print("  plot: " + png)
    except ImportError:
        print("  (no matplotlib: no plot)")


def figures(example, r):
    """What is compared: |S21| in dB and its unwrapped phase in degrees over the
    band for the lines, resonance (Hz), dip (dB), directivity (dB) for the patch."""
    if example == "patch_antenna":
        return np.array(patch_figures(r))
    s21 = r["data"].s[:, 1, 0]
    return np.concatenate([20 * np.log10(np.abs(s21)), np.degrees(np.unwrap(np.angle(s21)))])


def errors(example, value, ref):
    if example == "patch_antenna":
        return "resonance %+.3f %%, dip %+.2f dB, directivity %+.3f dB" % (
            100 * (value[0] - ref[0]) / ref[0], value[1] - ref[1], value[2] - ref[2])
    n = len(value) // 2
    return "|S21| at most %.3f dB, phase at most %.2f deg off" % (
        np.max(np.abs(value[:n] - ref[:n])), np.max(np.abs(value[n:] - ref[n:])))


def refs_part(fdtd, folder, threads, quarter):
    """Converged references from the hand meshes refined by 2 (and 4): with three
    levels the order is the one observed, with two it is taken as 1 (the edges on
    lines make the error first order in the cell)."""
    print("== refs: the hand meshes refined, a Richardson reference, hand and AutoMesh against it")
    for example in ("microstrip_thru", "thru_2port", "patch_antenna"):
        lines = example != "patch_antenna"
        with open(os.path.join(ROOT, "examples", example + ".fdtd")) as f:
            text = f.read()
        with open(os.path.join(ROOT, "examples", example + "_auto.fdtd")) as f:
            twin = f.read()
        levels = (1, 2, 4) if lines and quarter else (1, 2)
        hand = [run(fdtd, folder, "%s_hand_x%d" % (example, t), refined(text, t) if t > 1 else text, threads, lines)
                for t in levels]
        for r in hand:
            print("  " + describe(r))
        v = [figures(example, r) for r in hand]
        order = 1.0
        if len(v) == 3:
            coarse, fine = np.linalg.norm(v[0] - v[1]), np.linalg.norm(v[1] - v[2])
            order = math.log2(coarse / fine) if fine > 0 else float("inf")
            print("  %s: change hand -> x2 %.4g, x2 -> x4 %.4g: observed order %.2f" % (example, coarse, fine, order))
        if order > 0.3:
            ref = v[-1] + (v[-1] - v[-2]) / (2 ** order - 1)
        else:
            # The one-edge ports do not converge under uniform refinement (their
            # feed gets thinner); no extrapolation, the finest mesh is the reference.
            print("  %s: the refinement does not converge; the finest hand mesh is the reference" % example)
            ref = v[-1]
        for r, value in zip(hand, v):
            print("  %s against the reference: %s" % (r["name"], errors(example, value, ref)))
        for cells in (20, 30, 40):
            auto = run(fdtd, folder, "%s_auto_n%d" % (example, cells), with_cells(twin, cells), threads, lines)
            print("  " + describe(auto))
            print("  %s against the reference: %s" % (auto["name"], errors(example, figures(example, auto), ref)))
        sys.stdout.flush()


STUB = """# Open-stub filter: a 50 ohm line on 0.8 mm FR-4 with a 1.537 mm wide,
# 7.81 mm long open stub at its middle; PML around, ground plane below.
Sim 0 1e-5 4 stub.dat
Freq 2 1e9 10e9 91
Boundary 3 3 3 3 0 3
AutoMesh 20 1.3 0,-5e-3,0 24e-3,12e-3,3.5e-3
Dielectric 4.4 0.02
Cube 0,-5e-3,0 24e-3,12e-3,0.8e-3
/
Metal 1.72e-8 35e-6 1e-6
Polygon 0.8e-3 2 2e-3,-0.75e-3 22e-3,-0.75e-3 22e-3,0.75e-3 12.7685e-3,0.75e-3 12.7685e-3,8.56e-3 11.2315e-3,8.56e-3 11.2315e-3,0.75e-3 2e-3,0.75e-3
/
Electric 1 6 50 x 2e-3,0,0 2e-3,0,0.8e-3
Electric 2 6 50 x 22e-3,0,0 22e-3,0,0.8e-3
"""


def stub_part(fdtd, folder, threads, run_it):
    print("== stub: a filter whose edges fall off any regular grid")
    path = os.path.join(folder, "stub.fdtd")
    with open(path, "w") as f:
        f.write(STUB)
    text, err = frozen(fdtd, path)
    moved = [l for l in err.split("\n") if "AutoMesh puts" in l]
    x, y, z = mesh_of(text)
    print("  mesh %d x %d x %d; moved edges: %d%s" % (len(x), len(y), len(z), len(moved),
                                                    "".join("\n    " + m for m in moved)))

    def on_line(axis, v):
        return min(abs(a - v) for a in axis) < 1e-12

    def thirds(axis, v, inside):
        """The edge lies a third of its cell inside and two thirds outside."""
        below = max(a for a in axis if a < v)
        above = min(a for a in axis if a > v)
        h = above - below
        inner = (above - v) if inside > 0 else (v - below)
        return inner / h

    hard = [("x", x, 2e-3), ("x", x, 22e-3), ("x", x, 0), ("x", x, 24e-3), ("y", y, 0), ("y", y, -5e-3),
            ("y", y, 12e-3), ("z", z, 0), ("z", z, 0.8e-3)]
    for name, axis, v in hard:
        print("  %s = %g m on a line: %s" % (name, v, on_line(axis, v)))
    for name, axis, v, inside in (("y", y, 0.75e-3, -1), ("y", y, -0.75e-3, +1), ("y", y, 8.56e-3, -1),
                                  ("x", x, 11.2315e-3, +1), ("x", x, 12.7685e-3, -1)):
        print("  sheet edge %s = %g m: on a line %s, inner part of its cell %.4f (a third: 0.3333)"
              % (name, v, on_line(axis, v), thirds(axis, v, inside)))
    if run_it:
        r = run(fdtd, folder, "stub", STUB, threads, True)
        d = r["data"]
        db = 20 * np.log10(np.abs(d.s[:, 1, 0]))
        k = int(np.argmin(db))
        print("  " + describe(r))
        print("  |S21| minimum %.1f dB at %.2f GHz" % (db[k], d.frequency[k] / 1e9))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", default=os.path.join(ROOT, "build"))
    p.add_argument("--threads", type=int, default=2)
    p.add_argument("--out")
    p.add_argument("--run-stub", action="store_true", help="also run the stub filter")
    p.add_argument("--periods", type=int, help="step limit of every run in pulse lengths (0: none)")
    p.add_argument("--quarter", action="store_true", help="refs: also the hand meshes of the lines refined 4x")
    p.add_argument("parts", nargs="*")
    a = p.parse_args()
    global PERIODS
    PERIODS = a.periods
    fdtd = os.path.join(os.path.abspath(a.build), "fdtdsim", "fdtdsim")
    folder = a.out or tempfile.mkdtemp(prefix="automesh-bench-")
    os.makedirs(folder, exist_ok=True)
    parts = a.parts or ["lines", "patch", "convergence", "stub"]
    print("runs in " + folder)
    hand = halved_hand = None
    for part in parts:
        if part == "lines":
            lines_part(fdtd, folder, a.threads)
        elif part == "patch-fine":
            halved_hand = patch_fine_part(fdtd, folder, a.threads)
        elif part == "lines-fine":
            lines_fine_part(fdtd, folder, a.threads)
        elif part == "eeff":
            eeff_part(fdtd, folder, a.threads)
        elif part == "lines-sweep":
            lines_part(fdtd, folder, a.threads, (20, 30, 40, 60))
        elif part == "patch":
            hand = patch_part(fdtd, folder, a.threads)
        elif part == "convergence":
            convergence_part(fdtd, folder, a.threads, hand, halved_hand)
        elif part == "refs":
            refs_part(fdtd, folder, a.threads, a.quarter)
        elif part == "stub":
            stub_part(fdtd, folder, a.threads, a.run_stub)
        else:
            raise SystemExit("unknown part " + part)
        sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
