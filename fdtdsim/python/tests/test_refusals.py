"""Refusals from Python are the command line's: the same status, the same words.

Each case changes the small two-port once, in Python and in its text twin;
the command line must refuse the text with the status of the InputError and
name the line with the error's text."""
import math

import pytest

import fdtdsim
from conftest import TINY_TEXT, cli, tiny_sim


def replace(old, new):
    assert old in TINY_TEXT, old
    return TINY_TEXT.replace(old, new)


def set_item(index, **fields):
    def change(sim):
        for k, v in fields.items():
            setattr(sim.items[index], k, v)
    return change


# (name, change in Python, text twin, status)
ITEM_CASES = [
    ("permittivity below 1", set_item(0, eps_r=0.5), replace("Dielectric 4.4 0.02", "Dielectric 0.5 0.02"), -37),
    ("negative loss tangent", lambda s: s.dielectric(4.4, -0.1), replace("Dielectric 4.4 0.02", "Dielectric 4.4 -0.1"),
     -38),
    ("negative resistivity", set_item(1, resistivity=-1.0),
     replace("Metal 1.72e-8 3.5e-05 1e-06", "Metal -1 3.5e-05 1e-06"), -45),
    ("port of 0 ohm", set_item(2, resistance=0.0), replace("Electric 1 6 50 x", "Electric 1 6 0 x"), -39),
    ("capacitance not finite", set_item(3, capacitance=math.inf), replace("Electric 2 6 50 x", "Electric 2 6 50 inf"),
     -49),
    ("direction code 3", set_item(2, code=3), replace("Electric 1 6 50 x", "Electric 1 3 50 x"), -105),
    ("direction code 7", set_item(2, code=7), replace("Electric 1 6 50 x", "Electric 1 7 50 x"), -36),
    ("port corner not finite", set_item(2, start=(math.nan, 0.003, 0)),
     replace("Electric 1 6 50 x 0.001,0.003,0", "Electric 1 6 50 x nan,0.003,0"), -48),
    ("box corner not finite", lambda s: s.items[0].box((0, 0, math.inf), (1e-3, 1e-3, 1e-3)),
     replace("Cube 0,0,0 0.006,0.006,0.0008\n", "Cube 0,0,0 0.006,0.006,0.0008\nCube 0,0,inf 1e-3,1e-3,1e-3\n"),
     -47),
    ("cylinder without axis", lambda s: s.items[0].cylinder(1e-3, (0, 0, 0), (0, 0, 0)),
     replace("Cube 0,0,0 0.006,0.006,0.0008\n", "Cube 0,0,0 0.006,0.006,0.0008\nCylinder 1e-3 0,0,0 0,0,0\n"),
     -103),
    ("boundary code 5", lambda s: setattr(s, "boundaries", (5, 3, 3, 3, 0, 3)),
     replace("Boundary 3 3 3 3 0 3", "Boundary 5 3 3 3 0 3"), -46),
    ("reversed band", lambda s: s.set_band(f_start=20e9), replace("Freq 2 1e9 10e9 5", "Freq 2 20e9 10e9 5"), -63),
    ("no frequencies", lambda s: setattr(s, "points", 0), replace("Freq 2 1e9 10e9 5", "Freq 2 1e9 10e9 0"), -22),
    ("negative frequency", lambda s: setattr(s, "f_start", -1.0), replace("Freq 2 1e9 10e9 5", "Freq 2 -1 10e9 5"),
     -40),
    ("pulse kind 4", lambda s: setattr(s, "pulse", 4), replace("Freq 2 1e9", "Freq 4 1e9"), -12),
    ("energy limit not finite", lambda s: setattr(s, "energy_limit", math.nan),
     replace("Sim 50 1e-3 4", "Sim 50 nan 4"), -41),
    ("no samples per Nyquist", lambda s: setattr(s, "samples_per_nyquist", 0), replace("Sim 50 1e-3 4", "Sim 50 1e-3 0"),
     -21),
    ("too few angles", lambda s: s.radiation(5e9, azimuths=1, elevations=9),
     replace("Boundary", "Radiation 5e9 1 9 2\nBoundary"), -23),
    ("radiation frequency negative", lambda s: s.radiation(-5e9),
     replace("Boundary", "Radiation -5e9 37 19 2\nBoundary"), -62),
    ("mesh not ascending", lambda s: setattr(s.mesh, "y", [0, 0.002, 0.001]),
     replace("yMesh 0,0.001,0.002,0.003,0.004,0.005,0.006", "yMesh 0,0.002,0.001"), -24),
    ("mesh of two nodes", lambda s: setattr(s.mesh, "z", [0, 0.002]),
     replace("zMesh 0,0.0004,0.0008,0.0012,0.0016,0.002", "zMesh 0,0.002"), -24),
    ("unusable PML", lambda s: setattr(s, "pml", (0, 3)), replace("Boundary 3 3 3 3 0 3\n", "Boundary 3 3 3 3 0 3\nPML 0 3\n"), -60),
    ("dump of no quantity", lambda s: s.dump("Q", (0, 0, 0), (1e-3, 1e-3, 0), "q.h5", every=5),
     TINY_TEXT + "Dump Q every 5 0,0,0 1e-3,1e-3,0 q.h5\n", -50),
    ("dump outside the domain", lambda s: s.dump("E", (0, 0, 0), (1, 1, 0), "e.h5", every=5),
     TINY_TEXT + "Dump E every 5 0,0,0 1,1,0 e.h5\n", -51),
    ("dump at no frequency", lambda s: s.dump("E", (0, 0, 0), (1e-3, 1e-3, 0), "e.h5", at=[-1.0]),
     TINY_TEXT + "Dump E at -1 0,0,0 1e-3,1e-3,0 e.h5\n", -52),
]


@pytest.mark.parametrize("name,change,text,status", ITEM_CASES, ids=[c[0] for c in ITEM_CASES])
def test_python_refuses_as_the_command_line(name, change, text, status, scratch):
    sim = tiny_sim()
    with pytest.raises(fdtdsim.InputError) as raised:
        change(sim)
    error = raised.value
    assert error.status == status, error
    assert sim == tiny_sim()  # the refused change left nothing behind
    with open("bad.fdtd", "w") as f:
        f.write(text)
    code, out, err = cli("bad.fdtd")
    assert code == error.exit_status == status + 256, err
    # The command line names the line; an item judged on its own has none.
    assert "ERROR: Line " in err and ": " + error.message + "\n" in err, (err, error.message)


# Refusals of the whole input: at check() (the parser) or at run() (the
# preparation and set-up); their messages name lines of input_text().
WHOLE_CASES = [
    ("port numbers with a gap", lambda s: setattr(s.items[3], "number", 3), "check", -25),
    ("no port 1", lambda s: [s.items[3].remove(), s.items[2].remove()], "run", -35),
    ("element beyond the mesh", lambda s: s.lumped((0.003, 0.003, 0), (0.003, 0.003, 0.01), resistance=10), "run",
     -48),
    ("ports on one edge", lambda s: s.port(3, (0.001, 0.003, 0), (0.001, 0.003, 0.0008)), "run", -64),
    ("Huygens box too large", lambda s: s.radiation(5e9, margin=3), "run", -28),
]


@pytest.mark.parametrize("name,change,when,status", WHOLE_CASES, ids=[c[0] for c in WHOLE_CASES])
def test_whole_input_refusals_match_the_command_line(name, change, when, status, scratch):
    sim = tiny_sim()
    change(sim)
    if when == "check":
        with pytest.raises(fdtdsim.InputError) as raised:
            sim.check()
    else:
        sim.check()
        with pytest.raises(fdtdsim.InputError) as raised:
            sim.run()
    error = raised.value
    assert error.status == status
    with open("bad.fdtd", "w") as f:
        f.write(sim.input_text())
    code, out, err = cli("bad.fdtd")
    assert code == error.exit_status, err
    assert "ERROR: " + error.message.splitlines()[0] + "\n" in err, (err, error.message)


def test_threads_outside_the_range_are_refused():
    with pytest.raises(ValueError):
        tiny_sim().run(threads=17)


def test_files_are_loaded_as_the_command_line_loads_them(scratch):
    with open("nul.fdtd", "wb") as f:
        f.write(TINY_TEXT.replace("Cube 0,0,0", "Cube 0,\0,0").encode())
    with open("crlf.fdtd", "wb") as f:
        f.write(TINY_TEXT.replace("\n", "\r\n").encode())
    with pytest.raises(fdtdsim.InputError) as raised:
        fdtdsim.read_input("nul.fdtd")
    code, out, err = cli("nul.fdtd")
    assert code == raised.value.exit_status == 256 - 33 and raised.value.message in err
    # CR LF line ends read as LF, as the command line reads them.
    assert fdtdsim.read_input("crlf.fdtd") == tiny_sim()
    with pytest.raises(fdtdsim.InputError) as raised:
        fdtdsim.read_input("missing.fdtd")
    assert raised.value.status == -1
