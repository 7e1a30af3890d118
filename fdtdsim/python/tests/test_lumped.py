"""Lumped R-L-C circuits and SPICE subcircuits from Python: their text twins,
their refusals and a run with a netlist beside the input."""
import pytest

import fdtdsim
from conftest import TINY_TEXT, cli, tiny_sim

LUMPED = "Lumped series 5 1e-08 1e-12 0.003,0.003,0.0008 0.003,0.003,0.0016 2\n"
SUB = "Subcircuit rlc 0.003,0.003,0.0008 0.003,0.003,0.0016 2 rlc.cir\n"
NETLIST = "* a branch\n.SUBCKT rlc p1 p2\nR1 p1 a 5\nL1 a b 10nH\nC1 b p2 1pF\n.ENDS rlc\n"


def with_parts():
    sim = tiny_sim()
    sim.lumped_rlc("series", (0.003, 0.003, 0.0008), (0.003, 0.003, 0.0016), resistance=5, inductance=10e-9,
                   capacitance=1e-12)
    sim.subcircuit("rlc.cir", "rlc", (0.003, 0.003, 0.0008), (0.003, 0.003, 0.0016))
    return sim


def test_python_parts_equal_their_text_twin():
    sim = with_parts()
    assert sim == fdtdsim.parse_input(TINY_TEXT + LUMPED + SUB)
    text = sim.input_text()
    assert "Lumped series 5 1e-08 1e-12 " in text and "Subcircuit rlc " in text and text.endswith(" 2 rlc.cir\n")
    item = sim.items[-2]
    assert (item.kind, item.inductance, item.axis) == ("series", 10e-9, 2)
    assert sim.items[-1].file == "rlc.cir"


@pytest.mark.parametrize("call, status", [
    (lambda s: s.lumped_rlc("series", (0, 0, 0), (1e-3, 0, 0)), -79),
    (lambda s: s.lumped_rlc("parallel", (0, 0, 0), (1e-3, 0, 0), resistance=-1), -79),
])
def test_refused_parts_raise_the_command_lines_status(call, status):
    with pytest.raises(fdtdsim.InputError) as refused:
        call(tiny_sim())
    assert refused.value.status == status


def test_a_netlist_beside_the_input_runs_and_a_missing_one_is_refused(scratch):
    (scratch / "run").mkdir()
    (scratch / "run" / "rlc.cir").write_text(NETLIST)
    (scratch / "run" / "in.fdtd").write_text(TINY_TEXT.replace("Sim 50", "Sim 2") + SUB)
    status, _, err = cli("run/in.fdtd")
    assert status == 0, err
    (scratch / "run" / "rlc.cir").unlink()
    status, _, err = cli("run/in.fdtd")
    assert status == 256 - 81, err
    assert "cannot read the netlist file" in err
