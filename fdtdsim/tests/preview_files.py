#!/usr/bin/env python3
"""The files of `fdtdsim FILE --preview PREFIX`, read back with h5py.

Usage: preview_files.py FDTDSIM EXAMPLES SCRATCH

For the physical strip example: the datasets are there with the grid's
shapes, the strip is metal where the input puts it and nowhere else above the
substrate, the port edges are the port's, the permittivity is the
substrate's below the strip and 1 above it, the descriptor names every
dataset, and the three slices are PNG files. Without gnuplot on PATH the
model files are still written, a warning names gnuplot and the status is 0.
Exit 77 (skipped) without h5py; the picture checks skip with a message
where gnuplot is missing.
"""
import os
import shutil
import subprocess
import sys

try:
    import h5py
    import numpy as np
except ImportError:
    print("SKIP: h5py or numpy is not installed (Debian packages python3-h5py, python3-numpy)")
    sys.exit(77)

fdtdsim, examples, scratch = (os.path.abspath(a) for a in sys.argv[1:4])
os.makedirs(scratch, exist_ok=True)
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def preview(folder, env=None, example="strip_on_substrate_physical.fdtd"):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    src = os.path.join(examples, example)
    return subprocess.run([fdtdsim, src, "--preview", "model"], cwd=folder, env=env, capture_output=True,
                          text=True, timeout=120)


folder = os.path.join(scratch, "preview")
run = preview(folder)
check(run.returncode == 0, f"preview exits 0 (got {run.returncode}): {run.stderr}")
check("Preview of the set-up (no time steps)" in run.stdout, "the summary is printed")
check("\t01" not in run.stdout, "no time loop")
check(not os.path.exists(os.path.join(folder, "strip_on_substrate_physical.dat")), "no result file")

with h5py.File(os.path.join(folder, "model.h5"), "r") as f:
    x, y, z = (np.array(f[a]) for a in ("x", "y", "z"))
    nodes = (len(z), len(y), len(x))
    cells = (len(z) - 1, len(y) - 1, len(x) - 1)
    check((len(x), len(y), len(z)) == (25, 31, 9), f"node counts {len(x)}, {len(y)}, {len(z)}")
    check(f.attrs["quantity"] in ("model", b"model"), "quantity attribute")
    for name, shape, kind in (("metal", nodes, np.uint8), ("ports", nodes, np.uint8),
                              ("metal_edges", nodes + (3,), np.uint8), ("eps_r", cells, np.float32),
                              ("sigma", cells, np.float32)):
        check(name in f and f[name].shape == shape and f[name].dtype == kind,
              f"/{name} {f[name].shape if name in f else 'missing'} {f[name].dtype if name in f else ''}")
    metal = np.array(f["metal"])
    edges = np.array(f["metal_edges"])
    ports = np.array(f["ports"])
    eps = np.array(f["eps_r"])
    sigma = np.array(f["sigma"])

    def node(v, lines):
        return int(np.argmin(abs(lines - v)))

    k_top = node(4e-4, z)
    # The strip: x from 2 to 12 mm, y from -0.4 to 0.4 mm, on z = 0.4 mm.
    strip = np.zeros_like(metal)
    xs = (x >= 2e-3 - 1e-9) & (x <= 12e-3 + 1e-9)
    ys = (y >= -4e-4 - 1e-9) & (y <= 4e-4 + 1e-9)
    strip[k_top][np.ix_(ys, xs)] = 1
    check((metal == strip).all(), f"metal exactly on the strip ({int(metal.sum())} nodes, {int(strip.sum())} expected)")
    # Its x edges run along the strip, none leaves it along z.
    # 20 x cells by 5 nodes across, 21 nodes along by 4 y cells.
    check(edges[..., 0].sum() == 100, f"x edges on the strip: {edges[..., 0].sum()}")
    check(edges[..., 1].sum() == 84, f"y edges on the strip: {edges[..., 1].sum()}")
    check(edges[k_top, node(0, y), node(5e-3, x), 1] == 1, "a y edge inside the strip is metal")
    check(edges[..., 2].sum() == 0, "no metal z edge")
    # Port 1 from z = 0 to 0.4 mm at x = 2 mm, y = 0: the two z edges there.
    expected = np.zeros_like(ports)
    expected[0:k_top, node(0, y), node(2e-3, x)] = 1
    check((ports == expected).all(), f"port edges ({np.argwhere(ports).tolist()})")
    # The substrate below z = 0.4 mm, air above; its loss as conductivity.
    check(np.allclose(eps[:k_top], 4.4) and np.allclose(eps[k_top:], 1.0), "eps_r substrate and air")
    check((sigma[:k_top] > 0).all() and (sigma[k_top:] == 0).all(), "sigma of the lossy substrate only")

xmf = open(os.path.join(folder, "model.xmf")).read()
for name in ("eps_r", "sigma", "metal", "metal_edges", "ports", "/x", "/y", "/z"):
    check(f"model.h5:/{name.lstrip('/')}" in xmf, f"the descriptor names {name}")

if shutil.which("gnuplot"):
    for plane in ("xy", "xz", "yz"):
        png = os.path.join(folder, f"model_{plane}.png")
        ok = os.path.exists(png) and open(png, "rb").read(8) == b"\x89PNG\r\n\x1a\n"
        check(ok, f"{plane} slice is a PNG")
else:
    print("SKIP: gnuplot is not installed; the slice pictures are not checked")

# A stripline line port feeds both halves, strip to either ground: the port
# edges are those of both parts at each feed, not only of the first.
folder = os.path.join(scratch, "preview-stripline")
run = preview(folder, example="stripline_thru_lineport.fdtd")
check(run.returncode == 0, f"stripline preview exits 0 (got {run.returncode}): {run.stderr}")
with h5py.File(os.path.join(folder, "model.h5"), "r") as f:
    x, y, z = (np.array(f[a]) for a in ("x", "y", "z"))
    ports = np.array(f["ports"])
    expected = np.zeros_like(ports)
    ys = (y >= -8e-4 - 1e-9) & (y <= 8e-4 + 1e-9)
    # z edges from the ground at 0 to the strip at 1 mm and on to 2 mm: every
    # node but the top one.
    for number, at in ((1, 2e-3), (2, 34e-3)):
        column = np.zeros_like(ports[:, :, 0])
        column[:-1, ys] = number
        expected[:, :, int(np.argmin(abs(x - at)))] = column
    check(len(z) == 9, f"stripline z nodes {len(z)}")
    check((ports == expected).all(),
          f"stripline port edges: {np.argwhere(ports).tolist()[:8]} ... ({int((ports > 0).sum())} nodes, "
          f"{int((expected > 0).sum())} expected)")

# No gnuplot on PATH: model files, a warning, status 0.
empty = os.path.join(scratch, "no-programs")
os.makedirs(empty, exist_ok=True)
folder = os.path.join(scratch, "preview-without-gnuplot")
run = preview(folder, env=dict(os.environ, PATH=empty))
check(run.returncode == 0, f"preview without gnuplot exits 0 (got {run.returncode})")
check("need gnuplot" in run.stderr, f"a warning names gnuplot: {run.stderr}")
check(os.path.exists(os.path.join(folder, "model.h5")) and os.path.exists(os.path.join(folder, "model.xmf")),
      "model files without gnuplot")
check(not any(n.endswith(".png") for n in os.listdir(folder)), "no picture without gnuplot")

if failures:
    sys.exit(1)
print("preview files: all checks passed")
