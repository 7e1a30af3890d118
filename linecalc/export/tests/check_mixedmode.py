#!/usr/bin/env python3
"""check_mixedmode.py PAIRS.s4p MIXED.s4p Z0: scikit-rf's se2gmm of the pairs-order file
against linecalc's mixed-mode file (both referred to Z0 single-ended). Prints the largest
deviation and exits 1 when it is above 1e-9 (the files hold twelve digits)."""
import sys

import numpy as np
import skrf

# scikit-rf 0.15 (Debian 12) still uses np.bool in se2gmm, which NumPy 1.24 removed.
if not hasattr(np, "bool"):
    np.bool = bool


def main():
    pairs = skrf.Network(sys.argv[1])
    mixed = skrf.Network(sys.argv[2])
    z0 = float(sys.argv[3])
    if not np.allclose(pairs.z0, z0):
        print("reference of the pairs file is", pairs.z0[0])
        return 1
    gmm = pairs.copy()
    # Ports 1, 2 and 3, 4 form the differential ports; modes referred to 2 z0 and z0 / 2.
    gmm.se2gmm(p=2, z0_mm=np.tile(np.array([2 * z0, 2 * z0, z0 / 2, z0 / 2]), (len(pairs.f), 1)))
    worst = max(np.max(np.abs(gmm.s - mixed.s)), np.max(np.abs(gmm.f - mixed.f)) / np.max(mixed.f))
    print("largest deviation %.3g" % worst)
    return 0 if worst < 1e-9 else 1


if __name__ == "__main__":
    sys.exit(main())
