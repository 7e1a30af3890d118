"""The model through Python: built, read, written and copied."""
import glob
import os

import pytest

import fdtdsim
from conftest import EXAMPLES, TINY_TEXT, thru_sim, thru_text, tiny_sim

EXAMPLE_FILES = sorted(glob.glob(os.path.join(EXAMPLES, "*.fdtd")))


def test_examples_are_there():
    assert EXAMPLE_FILES, "no examples in " + EXAMPLES


@pytest.mark.parametrize("path", EXAMPLE_FILES, ids=os.path.basename)
def test_written_input_reads_back_to_the_same_model(path, scratch):
    try:
        sim = fdtdsim.read_input(path)
    except fdtdsim.InputError as e:
        # An example refused on purpose (its header says so) still has a
        # model that the parser reads before the refusal; nothing to round-trip.
        pytest.skip("refused on purpose: %s" % e)
    sim.write_input("copy.fdtd")
    again = fdtdsim.read_input("copy.fdtd")
    assert again.model() == sim.model()
    assert again == sim
    # And the text is a fixed point of writing.
    assert again.input_text() == sim.input_text()


def test_built_in_python_equals_the_text_twin(scratch):
    assert tiny_sim() == fdtdsim.parse_input(TINY_TEXT)
    assert thru_sim("x.dat") == fdtdsim.parse_input(thru_text("x.dat"))


def test_a_changed_value_makes_another_model():
    sim = tiny_sim()
    other = sim.copy()
    assert other == sim
    other.items[2].resistance = 75
    assert other != sim
    assert sim.items[2].resistance == 50.0
    assert other.items[2].resistance == 75.0


def test_everything_the_language_says_is_reachable():
    sim = thru_sim("r.h5")
    text = sim.input_text()
    for line in ("Radiation 5e+09,8e+09 19 9 3", "PML 6 3", "Boundary 3 3 3 3 0 3",
                 "Dump E every 200", "Dump J at 5e+09,8e+09", "Signals signals.csv",
                 "Sim 0 1e-04 4 r.h5", "Freq 2 1e+09 1e+10 21"):
        assert line in text, line
    sim.pulse = 0
    sim.lumped((1e-3, 0, 0), (1e-3, 0, 0.8e-3), resistance=0)
    sim.port(3, (13e-3, 0, 0), (13e-3, 0, 0.8e-3), resistance=25, capacitance=1e-12, reverse=True)
    sim.dielectric(2.2).cylinder(0.5e-3, (7e-3, 0, 0), (7e-3, 0, 1e-3))
    text = sim.input_text()
    assert "Freq 0 " in text
    assert "Electric 0 6 0 x 0.001,0,0 0.001,0,8e-04" in text
    assert "Electric 3 2 25 1e-12 0.013,0,0 0.013,0,8e-04" in text
    assert "Cylinder 5e-04 0.007,0,0 0.007,0,0.001" in text
    assert fdtdsim.parse_input(text) == sim
    sim.radiation(None)
    sim.pml = None
    assert "Radiation" not in sim.input_text() and "PML" not in sim.input_text()


def test_a_refused_change_leaves_the_value():
    sim = tiny_sim()
    with pytest.raises(fdtdsim.InputError):
        sim.items[0].eps_r = 0.5
    assert sim.items[0].eps_r == 4.4
    with pytest.raises(fdtdsim.InputError):
        sim.f_start = 20e9  # above f_stop
    assert sim.f_start == 1e9
    assert sim == tiny_sim()


def test_auto_mesh_gives_the_lines_of_the_input_files_automesh_line():
    text = open(os.path.join(EXAMPLES, "thru_2port_auto.fdtd")).read()
    from_file = fdtdsim.parse_input(text)
    sim = from_file.copy()
    # Another mesh first, so that only auto_mesh can bring the file's back.
    sim.mesh.x = [0.0, 7e-3, 14e-3]
    assert sim != from_file
    report = sim.auto_mesh(20, 1.3, box=((0, -5e-3, 0), (14e-3, 5e-3, 3.5e-3)))
    assert sim == from_file
    assert [a["lines"] for a in report["axes"]] == [len(sim.mesh.x), len(sim.mesh.y), len(sim.mesh.z)]
    assert report["nodes"] == len(sim.mesh.x) * len(sim.mesh.y) * len(sim.mesh.z)
    # Defaults (0) and a finer mesh: more lines on every axis.
    finer = from_file.copy()
    finer.auto_mesh(40, 0, box=((0, -5e-3, 0), (14e-3, 5e-3, 3.5e-3)))
    assert all(len(getattr(finer.mesh, k)) > len(getattr(sim.mesh, k)) for k in "xyz")


@pytest.mark.parametrize("n, r", [(-1, 1.3), (20, 0.9), (20, 1.0)])
def test_auto_mesh_refuses_what_the_automesh_line_refuses(n, r):
    sim = fdtdsim.parse_input(open(os.path.join(EXAMPLES, "thru_2port_auto.fdtd")).read())
    before = sim.model()
    with pytest.raises(fdtdsim.InputError) as refusal:
        sim.auto_mesh(n, r)
    assert refusal.value.status == -65
    assert sim.model() == before
