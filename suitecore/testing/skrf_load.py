"""Loads a Touchstone 1.1 file written by one of the suite's programs with scikit-rf.

usage: skrf_load.py FILE.sNp PORTS [thru]

Exits 77 (skipped) when scikit-rf is not installed. Checks that skrf reads
the file as a PORTS-port network with the frequencies and values of the
file itself, read here independently of skrf. With "thru" the network must
also look like a matched through-line to skrf: |S21| above -3 dB and |S11|
below -10 dB at mid band, S21 = S12.
"""
import sys

try:
    import skrf
except ImportError:
    print("SKIPPED: scikit-rf (python3-scikit-rf) is not installed")
    sys.exit(77)

import numpy as np


def own_reading(path, ports):
    """Frequency list and S-matrices from the file's number rows."""
    numbers = []
    for line in open(path):
        line = line.split("!")[0].strip()
        if not line or line.startswith("#"):
            continue
        numbers.extend(float(x) for x in line.split())
    per_frequency = 1 + 2 * ports * ports
    assert len(numbers) % per_frequency == 0, "incomplete frequency block"
    rows = np.array(numbers).reshape(-1, per_frequency)
    values = rows[:, 1::2] + 1j * rows[:, 2::2]
    s = values.reshape(-1, ports, ports)
    if ports == 2:
        # Two-port files list S11 S21 S12 S22: column by column.
        s = s.transpose(0, 2, 1)
    return rows[:, 0], s


def main():
    path, ports = sys.argv[1], int(sys.argv[2])
    network = skrf.Network(path)
    assert network.nports == ports, "skrf sees %d ports" % network.nports
    f, s = own_reading(path, ports)
    assert len(network.f) == len(f) > 0, "frequency count differs"
    assert np.allclose(network.f, f, rtol=1e-9), "frequencies differ"
    assert np.allclose(network.s, s, rtol=1e-9, atol=1e-12), "S-parameters differ"
    assert np.allclose(network.z0, 50.0), "reference impedance is not 50 ohms"
    if len(sys.argv) > 3 and sys.argv[3] == "thru":
        mid = len(f) // 2
        s21, s12, s11 = network.s[mid, 1, 0], network.s[mid, 0, 1], network.s[mid, 0, 0]
        assert abs(s21) > 10 ** (-3 / 20), "|S21| = %.2f dB" % (20 * np.log10(abs(s21)))
        assert abs(s11) < 10 ** (-10 / 20), "|S11| = %.2f dB" % (20 * np.log10(abs(s11)))
        assert abs(s21 - s12) < 1e-3, "S21 and S12 differ"
    entry = (1, 0) if ports > 1 else (0, 0)
    print("skrf loaded %s: %d ports, %d frequencies, |S%d%d| at %.3g GHz = %.2f dB"
          % (path, network.nports, len(f), entry[0] + 1, entry[1] + 1, f[len(f) // 2] * 1e-9,
             20 * np.log10(abs(network.s[len(f) // 2][entry]))))


if __name__ == "__main__":
    main()
