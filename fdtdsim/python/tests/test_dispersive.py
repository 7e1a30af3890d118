"""Dispersive media through Python: built like their input lines, read back, refused."""
import pytest

import fdtdsim
from conftest import TINY_TEXT, tiny_sim

MEDIA = """Debye 2 1.5,1e-10 0.5,1e-11
Cube 0,0,8e-04 0.006,0.006,0.0012
/
Lorentz 1 2,1e+09,2e+08
Cube 0,0,0.0012 0.006,0.006,0.0016
/
Drude 1 2e+15,1e+13
Cylinder 5e-04 0.003,0.003,0.0016 0.003,0.003,0.002
/
DjordjevicSarkar 4.3 0.02 1e+09 10000 1e+12
Cube 0,0,0 0.001,0.001,4e-04
/
"""


def media_sim():
    sim = tiny_sim()
    sim.debye(2, [(1.5, 1e-10), (0.5, 1e-11)]).box((0, 0, 0.0008), (0.006, 0.006, 0.0012))
    sim.lorentz(1, [(2, 1e9, 2e8)]).box((0, 0, 0.0012), (0.006, 0.006, 0.0016))
    sim.drude(1, [(2e15, 1e13)]).cylinder(0.0005, (0.003, 0.003, 0.0016), (0.003, 0.003, 0.002))
    sim.djordjevic_sarkar(4.3, 0.02, 1e9, band=(1e4, 1e12)).box((0, 0, 0), (0.001, 0.001, 0.0004))
    return sim


def test_built_media_equal_their_text_and_read_back(scratch):
    sim = media_sim()
    assert sim == fdtdsim.parse_input(TINY_TEXT + MEDIA)
    assert MEDIA in sim.input_text()
    media = [item for item in sim.items if isinstance(item, fdtdsim.Dispersive)]
    assert [m.kind for m in media] == ["debye", "lorentz", "drude", "djordjevic_sarkar"]
    assert media[0].poles == [[1.5, 1e-10], [0.5, 1e-11]]
    media[1].poles = [[3, 2e9, 1e8]]
    assert "Lorentz 1 3,2e+09,1e+08\n" in sim.input_text()


@pytest.mark.parametrize("build, status", [
    (lambda sim: sim.debye(0.5, [(1, 1e-10)]), -76),
    (lambda sim: sim.debye(2, []), -75),
    (lambda sim: sim.lorentz(2, [(1, 1e9)]), -75),
    (lambda sim: sim.drude(1, [(1e9, -1)]), -76),
])
def test_bad_media_are_refused_when_made(build, status):
    sim = tiny_sim()
    with pytest.raises(fdtdsim.InputError) as raised:
        build(sim)
    assert raised.value.status == status


def test_surface_impedance_metal_reads_back_and_is_refused_without_resistivity():
    text = "SurfaceImpedance 1.72e-08 3.5e-05 1e-06\nCube 0,0,0 0.001,0.001,4e-04\n/\n"
    sim = tiny_sim()
    cu = sim.metal(1.72e-8, 35e-6, 1e-6, surface_impedance=True).box((0, 0, 0), (0.001, 0.001, 0.0004))
    assert sim == fdtdsim.parse_input(TINY_TEXT + text)
    assert text in sim.input_text()
    assert cu.surface_impedance is True
    cu.surface_impedance = False
    assert "Metal 1.72e-08 3.5e-05 1e-06\n" in sim.input_text()
    with pytest.raises(fdtdsim.InputError) as raised:
        tiny_sim().metal(0, 0, 0, surface_impedance=True)
    assert raised.value.status == -78


def test_drude_metal_reads_back_and_refuses_a_zero_collision_rate():
    text = "DrudeMetal 1 5.8e+07,4e+13\nCube 0,0,0 0.001,0.001,4e-04\n/\n"
    sim = tiny_sim()
    sim.drude_metal(1, [(5.8e7, 4e13)]).box((0, 0, 0), (0.001, 0.001, 0.0004))
    assert sim == fdtdsim.parse_input(TINY_TEXT + text)
    assert text in sim.input_text()
    with pytest.raises(fdtdsim.InputError) as raised:
        tiny_sim().drude_metal(1, [(5.8e7, 0)])
    assert raised.value.status == -76
