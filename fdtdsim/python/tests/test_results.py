"""Result files: the dataset and the HDF5 file of one run read alike, h5py
finds the documented names, fdtd2touchstone reads both."""
import subprocess

import numpy as np
import pytest

import fdtdsim
from conftest import FDTD2TOUCHSTONE, TINY_TEXT, cli, tiny_sim

RADIATION = "Radiation 5e9 9 7 2\n"


def same_bits(a, b):
    a, b = np.asarray(a), np.asarray(b)
    return a.dtype == b.dtype and a.shape == b.shape and a.tobytes() == b.tobytes()


def run_both(text, *options):
    """The same input written once as a dataset and once as HDF5."""
    for name in ("run.dat", "run.h5"):
        with open(name + ".fdtd", "w") as f:
            f.write(text.replace("out.dat", name))
        code, out, err = cli(name + ".fdtd", *options)
        assert code == 0, err
    return fdtdsim.read_result("run.dat"), fdtdsim.read_result("run.h5")


def assert_same_arrays(a, b):
    assert same_bits(a.frequencies, b.frequencies)
    assert same_bits(a.s, b.s)
    assert a.excited_ports == b.excited_ports
    assert (a.far_field is None) == (b.far_field is None)
    if a.far_field:
        for name in ("azimuth", "elevation", "directivity", "e_azimuth", "e_elevation", "directivity_dbi",
                     "efficiency"):
            assert same_bits(getattr(a.far_field, name), getattr(b.far_field, name)), name
    # The variables the dataset has, the HDF5 file gives back under the same names.
    assert a.variables.keys() == b.variables.keys()
    for name in a.variables:
        assert same_bits(a.variables[name], b.variables[name]), name


@pytest.mark.parametrize("options,radiation", [((), RADIATION), (("-a",), ""), (("-a",), "Radiation 4e9,6e9 9 7 2\n")],
                         ids=["port1-far-field", "every-port", "every-port-two-far-fields"])
def test_dataset_and_hdf5_give_identical_arrays(options, radiation, scratch):
    text = TINY_TEXT.replace("Boundary", radiation + "Boundary")
    dat, h5 = run_both(text, *options)
    assert_same_arrays(dat, h5)
    assert dat.facts is None and h5.facts is not None  # the dataset holds no run facts
    assert h5.converged is True and h5.steps > 0 and h5.ranks == 1 and h5.version == fdtdsim.VERSION
    assert h5.input_text == text.replace("out.dat", "run.h5")
    np.testing.assert_array_equal(h5.port_impedance, [50.0, 50.0])
    if options:
        np.testing.assert_array_equal(dat.port_impedance, [50.0, 50.0])
        assert not np.isnan(h5.s).any()
    else:
        assert dat.port_impedance is None  # the dataset of a port-1 run does not hold them
        assert np.isnan(h5.s[:, :, 1]).all() and not np.isnan(h5.s[:, :, 0]).any()


def test_h5py_reads_the_documented_names(scratch):
    h5py = pytest.importorskip("h5py", reason="h5py (python3-h5py) is the independent reader")
    text = TINY_TEXT.replace("Boundary", "Radiation 4e9,6e9 9 7 2\nBoundary")
    dat, _ = run_both(text, "-a")
    with h5py.File("run.h5", "r") as f:
        F, P = len(dat.frequencies), 2
        assert f["frequency"].shape == (F,) and f["frequency"].attrs["units"] == "Hz"
        assert f["s"].dtype == np.complex128 and f["s"].shape == (F, P, P)
        assert same_bits(f["s"][()], dat.s)
        assert f["port_impedance"].attrs["units"] == "ohm"
        np.testing.assert_array_equal(f["port_impedance"][()], [50.0, 50.0])
        ff = f["far_field"]
        assert ff["frequency"].attrs["units"] == "Hz"
        np.testing.assert_array_equal(ff["frequency"][()], [4e9, 6e9])
        assert ff["azimuth"].attrs["units"] == "deg" and ff["elevation"].attrs["units"] == "deg"
        assert ff["azimuth"][0] == -180 and ff["azimuth"][-1] == 180
        assert ff["directivity"].shape == (2, 7, 9)
        assert same_bits(ff["directivity"][()], dat.far_field.directivity)
        assert same_bits(ff["e_azimuth"][()], dat.far_field.e_azimuth)
        assert same_bits(ff["e_elevation"][()], dat.far_field.e_elevation)
        assert ff["directivity_dBi"].attrs["units"] == "dBi" and ff["efficiency"].attrs["units"] == "%"
        a = f.attrs
        assert a["format"] == "fdtdsim results"
        assert a["steps"] > 0 and a["converged"] == 1 and a["threads"] == 1 and a["ranks"] == 1
        assert a["excited_ports"] == 2 and a["version"] == fdtdsim.VERSION
        assert np.isfinite(a["final_energy_dB"]) and a["final_energy_dB"] <= -30  # energy limit 1e-3
        assert a["input"].startswith("Sim 50 1e-3 4 run.h5\n")


def test_a_saved_result_reads_back(scratch):
    res = tiny_sim().run()
    res.save("saved.h5")
    res.save("saved.dat")
    again, dat = fdtdsim.read_result("saved.h5"), fdtdsim.read_result("saved.dat")
    assert same_bits(again.s, res.s) and same_bits(dat.s[:, :, 0], res.s[:, :, 0])
    assert again.steps == res.steps and again.input_text == res.input_text
    # The dataset of the in-process run is the command line's file, byte for byte.
    with open("twin.fdtd", "w") as f:
        f.write(TINY_TEXT)
    code, out, err = cli("twin.fdtd")
    assert code == 0, err
    assert open("saved.dat", "rb").read() == open("out.dat", "rb").read()


def test_a_file_that_is_neither_kind_is_refused(scratch):
    with open("junk.h5", "wb") as f:
        f.write(b"\x89HDF\r\n\x1a\nnot really")
    with pytest.raises(RuntimeError):
        fdtdsim.read_result("junk.h5")
    with open("junk.dat", "wb") as f:
        f.write(b"ZarnData")
    with pytest.raises(RuntimeError):
        fdtdsim.read_result("junk.dat")


@pytest.mark.parametrize("options", [(), ("-a",)], ids=["port1", "every-port"])
def test_fdtd2touchstone_reads_both_kinds_alike(options, scratch):
    if not FDTD2TOUCHSTONE:
        pytest.skip("FDTD2TOUCHSTONE is not given")
    run_both(TINY_TEXT.replace("Boundary", RADIATION + "Boundary"), *options)
    outputs = []
    for name in ("run.dat", "run.h5"):
        suffix = ".s2p" if options else ".s1p"
        p = subprocess.run([FDTD2TOUCHSTONE, name, name + suffix], capture_output=True, text=True)
        assert p.returncode == 0, p.stderr
        q = subprocess.run([FDTD2TOUCHSTONE, "--pattern", name, name + ".csv", name + ".png"], capture_output=True,
                           text=True)
        assert q.returncode == 0, q.stderr
        outputs.append((open(name + suffix).read().replace(name, "RUN"), open(name + ".csv").read()))
    assert outputs[0] == outputs[1]


def test_network_and_pattern_cut(scratch):
    skrf = pytest.importorskip("skrf", reason="scikit-rf (python3-scikit-rf) gives the Network")
    dat, h5 = run_both(TINY_TEXT.replace("Boundary", RADIATION + "Boundary"), "-a")
    net = h5.to_network()
    assert isinstance(net, skrf.Network)
    assert np.array_equal(net.s, h5.s) and np.array_equal(net.f, h5.frequencies)
    np.testing.assert_array_equal(net.z0[0], [50.0, 50.0])
    angles, dbi = h5.far_field.cut(elevation=0)
    assert same_bits(angles, h5.far_field.azimuth)
    row = int(np.argmin(np.abs(h5.far_field.elevation)))
    assert same_bits(dbi, 10 * np.log10(h5.far_field.directivity[0, row, :]))
