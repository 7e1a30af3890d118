#!/usr/bin/env python3
"""Loads a Touchstone file of linecalc-cli in scikit-rf and checks it against a sweep CSV.

check_touchstone.py FILE.s2p SWEEP.csv: a matched lossless line, so S11 = 0 and
S21 = exp(-j theta) with theta the electrical length of the CSV's angle column.
check_touchstone.py FILE.s4p: a lossless four-port, so S is unitary and reciprocal.
Prints the largest deviation and exits 1 when it is above 1e-5 (the written width has six digits).
"""
import csv
import sys

import numpy as np
import skrf


def main():
    net = skrf.Network(sys.argv[1])
    if net.nports == 2:
        with open(sys.argv[2]) as f:
            rows = list(csv.DictReader(f))
        f_csv = np.array([float(r["f [Hz]"]) for r in rows])
        theta = np.radians([float(r["angle [deg]"]) for r in rows])
        worst = max(np.max(np.abs(net.f - f_csv) / f_csv),
                    np.max(np.abs(net.s[:, 0, 0])),
                    np.max(np.abs(net.s[:, 1, 0] - np.exp(-1j * theta))),
                    np.max(np.abs(net.s[:, 0, 1] - net.s[:, 1, 0])))
    else:
        eye = np.eye(net.nports)
        worst = max(np.max(np.abs(np.conj(np.transpose(s)) @ s - eye)) for s in net.s)
        worst = max(worst, np.max(np.abs(net.s - np.transpose(net.s, (0, 2, 1)))))
    print("largest deviation %.3g" % worst)
    return 0 if worst < 1e-5 else 1


if __name__ == "__main__":
    sys.exit(main())
