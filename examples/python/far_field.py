#!/usr/bin/env python3
"""The far field of the patch antenna of examples/patch_antenna.fdtd.

Reads the example, runs it in this process and plots the two principal cuts
of its directivity through the zenith (the xz plane, in which the probe
feed lies, and the yz plane) as polar plots of the angle from the zenith;
the plot goes to patch_far_field.png (or the path given as the argument).
Run from the repository after ./suite test:

    PYTHONPATH=build/python python3 examples/python/far_field.py [PNG]

The example's dump and signal files are written into the current folder.
"""
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import fdtdsim  # noqa: E402

EXAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "patch_antenna.fdtd")


def great_circle(ff, azimuth):
    """Directivity (dBi) along the circle through the zenith in the plane of `azimuth`: the angle from
    the zenith, positive towards `azimuth`, negative towards the opposite side."""
    d = 10 * np.log10(ff.directivity[0])
    near = int(np.argmin(np.abs(ff.azimuth - azimuth)))
    opposite = azimuth + 180 if azimuth < 0 else azimuth - 180
    far = int(np.argmin(np.abs(ff.azimuth - opposite)))
    theta = np.concatenate([90 - ff.elevation, -(90 - ff.elevation[::-1])])
    values = np.concatenate([d[:, near], d[::-1, far]])
    order = np.argsort(theta)
    return theta[order], values[order]


def main():
    png = sys.argv[1] if len(sys.argv) > 1 else "patch_far_field.png"
    sim = fdtdsim.read_input(EXAMPLE)
    sim.output = ""  # the result stays in memory
    res = sim.run(threads=4, progress=lambda step, db, speed: print("  step %6d  %6.1f dB  %6.1f MC/s"
                                                                     % (step, db, speed)))
    ff = res.far_field
    print("far field at %.3g GHz: directivity %.2f dBi, efficiency %.1f %%" % (
        ff.frequencies[0] / 1e9, ff.directivity_dbi[0], ff.efficiency[0]))
    fig, axes = plt.subplots(1, 2, subplot_kw={"projection": "polar"}, figsize=(10, 5))
    peak = ff.directivity_dbi[0]
    for ax, (azimuth, name) in zip(axes, [(0, "xz plane (azimuth 0/180)"), (90, "yz plane (azimuth 90/-90)")]):
        theta, dbi = great_circle(ff, azimuth)
        ax.plot(np.radians(theta), np.maximum(dbi, peak - 30))
        ax.set_theta_zero_location("N")
        ax.set_theta_direction(-1)
        ax.set_rlim(peak - 30, peak + 2)
        ax.set_title("%s\ndirectivity in dBi" % name)
    fig.suptitle("Patch antenna at %.3g GHz: %.2f dBi" % (ff.frequencies[0] / 1e9, peak))
    fig.tight_layout()
    fig.savefig(png, dpi=100)
    print("wrote", png)
    return 0


if __name__ == "__main__":
    sys.exit(main())
