"""A run from Python gives the command line's bits: S-parameters, far field,
dumps and port signals, at one and at four threads."""
import os

import numpy as np
import pytest

import fdtdsim
from conftest import cli, thru_sim, thru_text

h5py = pytest.importorskip("h5py", reason="h5py (python3-h5py) reads the dumps")


def same_bits(a, b):
    a, b = np.asarray(a), np.asarray(b)
    return a.dtype == b.dtype and a.shape == b.shape and a.tobytes() == b.tobytes()


def dump_arrays(path):
    out = {}
    with h5py.File(path, "r") as f:
        f.visititems(lambda name, obj: out.__setitem__(name, obj[()]) if isinstance(obj, h5py.Dataset) else None)
    return out


@pytest.mark.parametrize("threads", [1, 4])
def test_python_run_equals_command_line_run(threads, scratch):
    os.mkdir("cli")
    os.mkdir("py")
    with open("cli/thru.fdtd", "w") as f:
        f.write(thru_text("thru.dat"))
    status, out, err = cli("thru.fdtd", "-t%d" % threads, cwd="cli")
    assert status == 0, err
    reference = fdtdsim.read_result("cli/thru.dat")

    os.chdir("py")
    res = thru_sim("").run(threads=threads)
    os.chdir("..")
    assert res.status == 0 and res.converged
    assert res.threads == threads  # the grid is large enough for every thread asked for
    assert res.steps > 0

    np.testing.assert_array_equal(res.frequencies, reference.frequencies)
    # Exact: the same code below the driver, the same order of operations.
    assert same_bits(res.s[:, :, 0], reference.s[:, :, 0])
    ff, rf = res.far_field, reference.far_field
    assert ff is not None and rf is not None
    for name in ("directivity", "e_azimuth", "e_elevation", "directivity_dbi", "efficiency", "azimuth",
                 "elevation"):
        assert same_bits(getattr(ff, name), getattr(rf, name)), name
    assert ff.directivity.shape == (2, 9, 19)
    np.testing.assert_array_equal(ff.frequencies, [5e9, 8e9])

    for dump in ("e_plane.h5", "j_strip.h5"):
        a, b = dump_arrays("py/" + dump), dump_arrays("cli/" + dump)
        assert a.keys() == b.keys() and len(a) > 3, dump
        for name in a:
            assert same_bits(a[name], b[name]), (dump, name)
    with open("py/signals.csv", "rb") as p, open("cli/signals.csv", "rb") as c:
        assert p.read() == c.read()


def test_all_ports_matrix_equals_command_line(scratch):
    # Without the far field, dumps and signals: the S-matrix alone.
    text = "".join(line for line in thru_text("thru.dat").splitlines(True)
                   if not line.startswith(("Radiation", "Dump", "Signals")))
    with open("thru.fdtd", "w") as f:
        f.write(text)
    status, out, err = cli("thru.fdtd", "-t2", "-a")
    assert status == 0, err
    reference = fdtdsim.read_result("thru.dat")
    sim = fdtdsim.read_input("thru.fdtd")
    sim.output = ""
    got = sim.run(threads=2, all_ports=True)
    assert got.excited_ports == 2 and reference.excited_ports == 2
    assert same_bits(got.s, reference.s)
    assert not np.isnan(got.s).any()
    np.testing.assert_array_equal(got.port_impedance, [50.0, 50.0])
    np.testing.assert_array_equal(reference.port_impedance, [50.0, 50.0])
