"""The linecalc module against linecalc-cli --json on a table of cases.

The CLI is given the same SI values (lengths in m, the frequency in Hz), so that both
read the same doubles and every result must agree exactly.
"""
import json
import math
import os
import subprocess

import numpy as np
import pytest

import linecalc

CLI = os.environ.get("LINECALC_CLI", "linecalc-cli")
PLAIN = {"er", "tand", "rho", "mur", "\u00b5r", "Twists", "\u03b5r,env"}


def cli_args(inputs):
    out = []
    for name, value in inputs.items():
        unit = "" if name in PLAIN else "Hz" if name == "f" else "m"
        out.append(f"{name}={float(value)!r}{unit}")
    return out


def cli(*args, status=0):
    p = subprocess.run([CLI, *args], capture_output=True, text=True)
    assert p.returncode == status, p.stderr
    return p.stdout


def cli_json(line_type, inputs, *extra):
    return json.loads(cli(line_type, *cli_args(inputs), "--json", *extra))


def same(a, b):
    """JSON null is a value that is not finite."""
    if b is None:
        return not math.isfinite(a)
    return a == b


# Type, inputs (SI) beside the defaults.
CASES = [
    ("microstrip", {}),
    ("microstrip", {"W": 0.6e-3, "H": 0.635e-3, "T": 17e-6, "er": 9.8, "f": 10e9}),
    ("microstrip", {"W": 3e-3, "H": 1.6e-3, "T": 0.0, "er": 4.5, "tand": 0.02, "roughness": 2e-6, "f": 2.4e9}),
    ("stripline", {"W": 1.2e-3, "H": 2e-3, "h": 0.9e-3, "T": 35e-6, "f": 5e9}),
    ("coplanar", {"W": 0.3e-3, "G": 0.15e-3, "H": 0.5e-3, "er": 12.9}),
    ("coplanar-backside", {"W": 0.5e-3, "G": 0.2e-3, "f": 20e9}),
    ("slotline", {"S": 0.2e-3, "H": 0.635e-3, "er": 9.8}),
    ("coax", {"din": 0.9e-3, "dout": 2.95e-3, "er": 2.1, "f": 3e9}),
    ("twisted-pair", {"din": 0.5e-3, "dout": 0.9e-3, "Twists": 30, "er": 2.3}),
    ("waveguide", {"a": 22.86e-3, "b": 10.16e-3, "er": 1, "f": 10e9}),
    ("waveguide", {"a": 22.86e-3, "b": 10.16e-3, "er": 1, "f": 5e9}),  # below cut-off
    ("coupled-microstrip", {"W": 0.5e-3, "S": 0.2e-3, "H": 0.635e-3, "f": 5e9}),
    ("coupled-stripline", {"W": 0.4e-3, "S": 0.3e-3, "H": 1.5e-3, "h": 0.7e-3, "T": 20e-6}),
    ("coupled-coplanar", {"W": 0.2e-3, "G": 0.2e-3, "S": 0.1e-3}),
    ("coupled-coplanar-backside", {"W": 0.3e-3, "G": 0.25e-3, "S": 0.15e-3, "f": 8e9}),
]


@pytest.mark.parametrize("line_type,inputs", CASES)
def test_analysis_matches_the_cli(line_type, inputs):
    status = 1 if line_type == "waveguide" and inputs["f"] < 6.5e9 else 0
    expected = json.loads(cli(line_type, *cli_args(inputs), "--json", status=status))["values"]
    r = linecalc.analyze(line_type, **inputs)
    assert set(r) == set(expected)
    for name, value in expected.items():
        assert same(r[name], value), (name, r[name], value)
    assert bool(r.messages) == (status == 1)


def test_arrays_are_broadcast_and_every_point_is_its_scalar_analysis():
    W = np.array([[0.5e-3], [1e-3], [2e-3]])
    f = np.array([1e9, 3e9, 10e9, 30e9])
    r = linecalc.analyze("microstrip", W=W, f=f, H=0.635e-3)
    assert r["z0"].shape == (3, 4) and r["epsEff"].shape == (3, 4)
    for i in range(3):
        for j in range(4):
            one = linecalc.analyze("microstrip", W=float(W[i, 0]), f=float(f[j]), H=0.635e-3)
            assert r["z0"][i, j] == one["z0"] and r["alphaC"][i, j] == one["alphaC"]
    # A frequency sweep in one call: dispersion raises eps_eff.
    assert np.all(np.diff(r["epsEff"][1]) > 0)


@pytest.mark.parametrize("line_type,wanted,vary", [
    ("microstrip", {"Z0": 40.0}, None),
    ("coplanar", {"Z0": 60.0}, "G"),
    ("coax", {"Z0": 75.0}, "din"),
    ("coupled-microstrip", {"Z_even": 60.0, "Z_odd": 40.0}, None),
])
def test_synthesis_matches_the_cli(line_type, wanted, vary):
    # Every row in SI units on both sides, so that the synthesized row is written alike.
    inputs = {**linecalc.defaults(line_type), **({"H": 0.635e-3} if line_type != "coax" else {"dout": 3e-3})}
    args = [*cli_args(inputs)]
    for k, v in wanted.items():
        args += ["--synthesize", f"{k}={v!r}"]
    if vary:
        args += ["--vary", vary]
    expected = json.loads(cli(line_type, *args, "--json"))["parameters"]
    got = linecalc.synthesize(line_type, vary=vary, **wanted, **inputs)
    assert got["status"] == "reached"
    for name, text in expected.items():
        assert got[name] == float(text.split()[0]), (name, got[name], text)


def test_a_target_no_geometry_reaches_is_reported():
    got = linecalc.synthesize("microstrip", Z0=2000.0)
    assert got["status"] == "not reached" and "not reached" in got["message"]
    assert got["W"] == linecalc.defaults("microstrip")["W"]  # the dimension stays


@pytest.mark.parametrize("line_type,inputs", [CASES[1], CASES[7], CASES[12]])
def test_field_check_and_field_solver_match_the_cli(line_type, inputs):
    expected = cli_json(line_type, inputs, "--field-check")["fieldCheck"]
    got = linecalc.field_check(line_type, **inputs)
    assert got["unknowns"] == expected["unknowns"]
    keys = {"z0": "z0", "zEven": "zEven", "zOdd": "zOdd", "epsEff": "epsEff", "epsEffEven": "epsEffEven",
            "epsEffOdd": "epsEffOdd", "alphaC": "alphaC", "alphaCEven": "alphaCEven", "alphaCOdd": "alphaCOdd",
            "alphaD": "alphaD", "alphaDEven": "alphaDEven", "alphaDOdd": "alphaDOdd"}
    compared = 0
    for ours, theirs in keys.items():
        if theirs in expected:
            assert got[ours]["field"] == expected[theirs]["field"], ours
            assert got[ours]["closedForm"] == expected[theirs]["closedForm"], ours
            compared += 1
    assert compared in (4, 8)

    solved = cli_json(line_type, inputs, "--solver", "field")["values"]
    r = linecalc.analyze(line_type, solver="field", **inputs)
    for name, value in solved.items():
        assert same(r[name], value), name


@pytest.mark.parametrize("line_type,ports", [("microstrip", 2), ("coupled-stripline", 4)])
def test_network_matches_the_touchstone_file(tmp_path, line_type, ports):
    skrf = pytest.importorskip("skrf")
    inputs = {"L": 0.05, "er": 4.4}
    path = tmp_path / f"line.s{ports}p"
    cli(line_type, *cli_args(inputs), "--sweep", "f=1e9Hz:5e9Hz:5", "--touchstone", str(path))
    expected = skrf.Network(str(path))
    net = linecalc.analyze(line_type, er=4.4).to_network(0.05, np.linspace(1e9, 5e9, 5), z0=50)
    assert net.nports == ports
    assert np.allclose(net.f, expected.f)
    # The file holds a limited number of digits.
    assert np.max(np.abs(net.s - expected.s)) < 1e-9
    # A lossy, nearly matched line: |S21| < 1, reciprocal.
    assert np.all(np.abs(net.s[:, 1, 0]) < 1) and np.allclose(net.s[:, 0, 1], net.s[:, 1, 0])


def test_refusals():
    with pytest.raises(ValueError, match="unknown line type 'nosuch'"):
        linecalc.analyze("nosuch")
    with pytest.raises(ValueError, match="unknown parameter 'X' for microstrip"):
        linecalc.analyze("microstrip", X=1)
    with pytest.raises(ValueError, match="solver"):
        linecalc.analyze("microstrip", solver="bem")
    with pytest.raises(ValueError, match="no cross section"):
        linecalc.analyze("slotline", solver="field")
    with pytest.raises(ValueError, match="scalar inputs"):
        linecalc.analyze("microstrip", W=[1e-3, 2e-3]).to_network(0.1, [1e9])
    with pytest.raises(ValueError, match="Z_even and Z_odd"):
        linecalc.synthesize("coupled-microstrip", Z0=50)
    with pytest.raises(ValueError, match="'H' is not a dimension"):
        linecalc.synthesize("coplanar", Z0=50, vary="H")
    # ASCII names for the shown names that are not identifiers.
    assert linecalc.analyze("twisted-pair", twists=30, er_env=1.5)["z0"] == \
        linecalc.analyze("twisted-pair", **{"Twists": 30, "\u03b5r,env": 1.5})["z0"]
