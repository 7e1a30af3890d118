"""zarndata against datasets written by fdtdsim and against fdtd2touchstone's
reading of the same files.

usage: test_zarndata.py FDTDSIM FDTD2TOUCHSTONE EXAMPLES_DIR

Exits 77 (skipped) when numpy is not installed.
"""
import csv
import os
import stat
import subprocess
import sys
import tempfile

try:
    import numpy as np
except ImportError:
    print("SKIPPED: numpy (python3-numpy) is not installed")
    sys.exit(77)

# No __pycache__ in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import zarndata  # noqa: E402

FDTDSIM, CONVERT, EXAMPLES = (os.path.abspath(a) for a in sys.argv[1:4])
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def simulate(folder, example, name, *options, edit=None):
    with open(os.path.join(EXAMPLES, example + ".fdtd")) as f:
        text = f.read()
    text = text.replace(example + ".dat", name + ".dat")
    if edit:
        text = edit(text)
    with open(os.path.join(folder, name + ".fdtd"), "w") as f:
        f.write(text)
    subprocess.run([FDTDSIM, name + ".fdtd", "-t1", *options], cwd=folder, check=True, stdout=subprocess.DEVNULL)
    return os.path.join(folder, name + ".dat")


def csv_rows(path):
    with open(path) as f:
        return list(csv.DictReader(f))


def converted_csv(dat, folder):
    out = os.path.join(folder, "s.csv")
    subprocess.run([CONVERT, "--csv", dat, out], check=True, stderr=subprocess.DEVNULL)
    return csv_rows(out)


def close(a, b, rtol=1e-10, atol=1e-13):
    return np.allclose(np.asarray(a), np.asarray(b), rtol=rtol, atol=atol)


def s_parameters(folder):
    # Every port excited: the complete matrix and the port resistances.
    dat = simulate(folder, "thru_2port", "every", "-a")
    d = zarndata.read(dat)
    rows = converted_csv(dat, folder)
    check(d.ports == 2 and d.complete, "thru -a: two ports, complete")
    check(d.s.shape == (len(rows), 2, 2), "thru -a: S shape %s" % (d.s.shape,))
    check(close(d.frequency, [float(r["frequency_Hz"]) for r in rows]), "thru -a: frequencies")
    for row in range(2):
        for column in range(2):
            name = "S%d%d" % (row + 1, column + 1)
            want = [complex(float(r[name + "_re"]), float(r[name + "_im"])) for r in rows]
            check(close(d.s[:, row, column], want), "thru -a: " + name + " as fdtd2touchstone reads it")
    check(d.port_impedance is not None and close(d.port_impedance, [50.0, 50.0]), "thru -a: port impedances")
    check(d.dependencies["S21"] == ("frequency",) and d.dependencies["frequency"] == (), "thru -a: dependencies")
    check(d.far_field is None, "thru -a: no far field")
    check(abs(d.s[len(rows) // 2, 1, 0]) > 0.9, "thru -a: a through-line passes at mid band")

    # Port 1 alone: its column, the rest NaN.
    dat = simulate(folder, "thru_2port", "port1")
    d = zarndata.read(dat)
    rows = converted_csv(dat, folder)
    check(d.ports == 2 and not d.complete, "thru: two ports, port 1's column only")
    check(d.port_impedance is None, "thru: no port impedances stored")
    check(close(d.s[:, 1, 0], [complex(float(r["S21_re"]), float(r["S21_im"])) for r in rows]), "thru: S21")
    check(np.isnan(d.s[:, :, 1]).all(), "thru: second column NaN")
    return dat


def far_field(folder):
    # Three radiation frequencies: one pattern each, compared with the CSV
    # files of fdtd2touchstone --pattern.
    def three(text):
        return text.replace("Radiation 1e9 36 18 5", "Radiation 0.9e9,1e9,1.1e9 36 18 5")

    dat = simulate(folder, "dipole_pml", "dipole", edit=three)
    d = zarndata.read(dat)
    ff = d.far_field
    check(ff is not None, "dipole: far field present")
    if ff is None:
        return
    subprocess.run([CONVERT, "--pattern", dat, os.path.join(folder, "p.csv")], check=True,
                   stderr=subprocess.DEVNULL)
    sweep = csv_rows(os.path.join(folder, "p_vs_frequency.csv"))
    check(ff.frequency is not None and close(ff.frequency, [float(r["frequency_Hz"]) for r in sweep], rtol=1e-9),
          "dipole: radiation frequencies")
    check(close(ff.directivity_dbi, [float(r["directivity_dBi"]) for r in sweep], rtol=1e-9),
          "dipole: directivity in dBi")
    check(close(ff.efficiency, [float(r["efficiency_percent"]) for r in sweep], rtol=1e-9), "dipole: efficiency")
    A, B = len(ff.azimuth), len(ff.elevation)
    check(ff.directivity.shape == (3, B, A) and ff.e_azimuth.shape == (3, B, A), "dipole: pattern shape")
    for r, f in enumerate(sweep):
        rows = csv_rows(os.path.join(folder, "p_%gMHz.csv" % (float(f["frequency_Hz"]) * 1e-6)))
        check(len(rows) == A * B, "dipole: CSV rows")
        grid = np.array([float(x["directivity"]) for x in rows]).reshape(B, A)
        check(close(ff.directivity[r], grid, rtol=1e-9, atol=0), "dipole: directivity at frequency %d" % r)
        check(close(ff.azimuth, [float(x["azimuth_deg"]) for x in rows[:A]]), "dipole: azimuth")
        check(close(ff.elevation, [float(x["elevation_deg"]) for x in rows[::A]]), "dipole: elevation")
    # A short dipole along z: strongest at the horizon, 1.76 dBi ideal.
    check(abs(ff.directivity_dbi[1] - 1.76) < 0.3, "dipole: %.2f dBi at 1 GHz" % ff.directivity_dbi[1])
    check(np.abs(ff.e_elevation).max() <= 1.0 + 1e-12, "dipole: normalised field")


def damaged_files(folder, dat):
    # Each refused with fdtd2touchstone's reason; the file without its
    # checksum record still reads, to the same values.
    with open(dat, "rb") as f:
        good = f.read()
    flipped = bytearray(good)
    flipped[len(good) - 20] ^= 0x01
    cases = [
        ("no checksum record", good[:-8], None),
        ("a value changed", bytes(flipped), "damaged dataset (its checksum does not match its content)"),
        ("a value cut short", good[:-9], "truncated dataset (values missing)"),
        ("a byte after the values", good[:-8] + b"\0", "damaged dataset (unexpected bytes after the values)"),
        ("entry block past the end", good[:30], "truncated dataset (entry block runs past the end of the file)"),
        ("another header", b"ZarnDatb" + good[8:], 'not a dataset file (no "ZarnData" header)'),
        ("another version", good[:8] + b"\0\0\2\4" + good[12:-8], "unsupported dataset version"),
    ]
    reference = zarndata.read(dat)
    for what, data, reason in cases:
        path = os.path.join(folder, "bad.dat")
        with open(path, "wb") as f:
            f.write(data)
        tool = subprocess.run([CONVERT, "--csv", path, os.path.join(folder, "bad.csv")], capture_output=True,
                              text=True)
        try:
            d = zarndata.read(path)
            got = None
        except zarndata.DatasetError as e:
            got = str(e)
        if reason is None:
            check(got is None and np.array_equal(d.s, reference.s, equal_nan=True), what + ": reads as before")
            check(tool.returncode == 0, what + ": fdtd2touchstone reads it too")
        else:
            check(got == path + ": " + reason, "%s: %r" % (what, got))
            check(tool.stderr.strip() == "ERROR: " + path + ": " + reason,
                  "%s: fdtd2touchstone says %r" % (what, tool.stderr))
    # A device of our own (the zero device, never the system's): not a dataset.
    zero = os.path.join(folder, "zero.dat")
    try:
        os.mknod(zero, stat.S_IFCHR | 0o600, os.makedev(1, 5))
    except OSError as e:
        print("device check skipped: cannot make a device node (%s; needs root)" % e.strerror)
        return
    try:
        zarndata.read(zero)
        check(False, "a device is read")
    except zarndata.DatasetError as e:
        check("not a regular file" in str(e), "device: " + str(e))


def main():
    with tempfile.TemporaryDirectory() as folder:
        dat = s_parameters(folder)
        far_field(folder)
        damaged_files(folder, dat)
    if failures:
        print("%d checks failed" % len(failures))
        sys.exit(1)
    print("zarndata reads what fdtdsim writes as fdtd2touchstone does")


if __name__ == "__main__":
    main()
