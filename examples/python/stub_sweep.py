#!/usr/bin/env python3
"""A sweep of an open stub's length on a microstrip through-line.

A 1.5 mm wide 50 ohm line on 0.8 mm FR4 runs between two ports; halfway an
open stub 1 mm wide branches off to one side. The stub notches |S21| where
it is a quarter wavelength long, so the notch moves down as the stub grows.
One simulation is built, copied for each length and run; the plot of |S21|
in dB against frequency for every length goes to stub_sweep.png (or the
path given as the argument). Run from the repository after ./suite test:

    PYTHONPATH=build/python python3 examples/python/stub_sweep.py [PNG]
"""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import fdtdsim  # noqa: E402

LENGTHS_MM = [4, 6, 8]
H = 0.8e-3  # substrate height, the strip's plane


def steps(start, stop, step):
    n = int(round((stop - start) / step))
    return [round(start + i * step, 9) for i in range(n + 1)]


def line_without_stub():
    sim = fdtdsim.Simulation(f_start=1e9, f_stop=12e9, points=111, energy_limit=1e-5)
    sim.boundaries = ("pml", "pml", "pml", "pml", "pec", "pml")
    sim.mesh.x = steps(0, 20e-3, 0.5e-3)
    # Fine across the strip and along the stub, coarser beside them.
    sim.mesh.y = steps(-4.75e-3, -1.75e-3, 0.75e-3) + steps(-1e-3, 10e-3, 0.25e-3) + steps(10.75e-3, 12.25e-3, 0.75e-3)
    sim.mesh.z = [0, 0.0002, 0.0004, 0.0006, 0.0008, 0.001, 0.0013, 0.0017, 0.0022, 0.0028, 0.0035]
    sim.dielectric(eps_r=4.4, tan_delta=0.02).box((0, -4.75e-3, 0), (20e-3, 12.25e-3, H))
    cu = sim.metal(resistivity=1.72e-8, thickness=35e-6, roughness=1e-6)
    cu.polygon(height=H, axis="z", points=[(2e-3, -0.75e-3), (18e-3, -0.75e-3), (18e-3, 0.75e-3),
                                           (2e-3, 0.75e-3)])
    sim.port(1, start=(2e-3, 0, 0), stop=(2e-3, 0, H), resistance=50)
    sim.port(2, start=(18e-3, 0, 0), stop=(18e-3, 0, H), resistance=50)
    return sim


def with_stub(base, length):
    sim = base.copy()
    copper = sim.items[1]  # the copy's own metal
    end = 0.75e-3 + length
    copper.polygon(height=H, axis="z", points=[(9.5e-3, 0.75e-3), (10.5e-3, 0.75e-3), (10.5e-3, end),
                                               (9.5e-3, end)])
    return sim


def main():
    png = sys.argv[1] if len(sys.argv) > 1 else "stub_sweep.png"
    base = line_without_stub()
    fig, ax = plt.subplots(figsize=(8, 5))
    for length_mm in [None] + LENGTHS_MM:
        sim = base if length_mm is None else with_stub(base, length_mm * 1e-3)
        res = sim.run(threads=4)
        s21 = 20 * np.log10(np.abs(res.s[:, 1, 0]))
        label = "no stub" if length_mm is None else "stub %g mm" % length_mm
        k = int(np.argmin(s21))
        print("%-10s  %5d steps  lowest |S21| %6.1f dB at %5.2f GHz" % (label, res.steps, s21[k],
                                                                      res.frequencies[k] / 1e9))
        ax.plot(res.frequencies / 1e9, s21, label=label)
    ax.set_xlabel("frequency (GHz)")
    ax.set_ylabel("|S21| (dB)")
    ax.set_title("Open stub on a 50 ohm microstrip line (FR4, 0.8 mm)")
    ax.grid(True)
    ax.legend()
    fig.tight_layout()
    fig.savefig(png, dpi=100)
    print("wrote", png)
    return 0


if __name__ == "__main__":
    sys.exit(main())
