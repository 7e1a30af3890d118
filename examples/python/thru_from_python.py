#!/usr/bin/env python3
"""The through-line of examples/thru_2port.fdtd, built in Python.

Builds the same structure as the text file, checks that both are the same
input, runs both with every port excited and shows that the S-matrices are
the same bits. Run from the repository after ./suite test:

    PYTHONPATH=build/python python3 examples/python/thru_from_python.py
"""
import os
import sys

import numpy as np

import fdtdsim

HERE = os.path.dirname(os.path.abspath(__file__))
TEXT_TWIN = os.path.join(HERE, "..", "thru_2port.fdtd")


def thru():
    sim = fdtdsim.Simulation(f_start=1e9, f_stop=10e9, points=91, energy_limit=1e-7)
    sim.boundaries = ("pml", "pml", "pml", "pml", "pec", "pml")
    sim.mesh.x = [i / 2000 for i in range(29)]  # 0.5 mm steps, each node as the text writes it
    sim.mesh.y = [-0.005, -0.004, -0.003, -0.00225, -0.0015, -0.00125, -0.001, -0.00075, -0.0005, -0.00025, 0,
                  0.00025, 0.0005, 0.00075, 0.001, 0.00125, 0.0015, 0.00225, 0.003, 0.004, 0.005]
    sim.mesh.z = [0, 0.0002, 0.0004, 0.0006, 0.0008, 0.001, 0.0013, 0.0017, 0.0022, 0.0028, 0.0035]
    fr4 = sim.dielectric(eps_r=4.4, tan_delta=0.02)
    fr4.box((0, -5e-3, 0), (14e-3, 5e-3, 0.8e-3))
    cu = sim.metal(resistivity=1.72e-8, thickness=35e-6, roughness=1e-6)
    cu.polygon(height=0.8e-3, axis="z",
               points=[(2e-3, -0.75e-3), (12e-3, -0.75e-3), (12e-3, 0.75e-3), (2e-3, 0.75e-3)])
    sim.port(1, start=(2e-3, 0, 0), stop=(2e-3, 0, 0.8e-3), resistance=50)
    sim.port(2, start=(12e-3, 0, 0), stop=(12e-3, 0, 0.8e-3), resistance=50)
    return sim


def main():
    built = thru()
    text = fdtdsim.read_input(TEXT_TWIN)
    text.output = ""  # keep the result in memory, as the Python one does
    if built != text:
        print("the structure built in Python differs from", TEXT_TWIN)
        return 1
    print("same input as", os.path.relpath(TEXT_TWIN))
    a = built.run(threads=2, all_ports=True)
    b = text.run(threads=2, all_ports=True)
    same = np.array_equal(a.s, b.s)
    print("S-matrices bit for bit the same:", same, "(%d steps, %.1f dB at the end)" % (a.steps, a.energy_db))
    for f in (1e9, 5e9, 10e9):
        k = int(np.argmin(np.abs(a.frequencies - f)))
        print("  %5.1f GHz  |S11| %6.2f dB  |S21| %6.2f dB" % (
            a.frequencies[k] / 1e9, 20 * np.log10(abs(a.s[k, 0, 0])), 20 * np.log10(abs(a.s[k, 1, 0]))))
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
