"""Line ports from Python: the same item as the LinePort line, and the line's
impedance and propagation constant in the result."""
import math

import numpy as np
import pytest

import fdtdsim

from conftest import cli

Y = [-0.005, -0.004, -0.003, -0.00225, -0.0015, -0.00125, -0.001, -0.00075, -0.0005, -0.00025, 0, 0.00025, 0.0005,
     0.00075, 0.001, 0.00125, 0.0015, 0.00225, 0.003, 0.004, 0.005]
Z = [0, 0.0002, 0.0004, 0.0006, 0.0008, 0.001, 0.0013, 0.0017, 0.0022, 0.0028, 0.0035]


def homogeneous_line():
    """A microstrip in a space filled with eps_r 2: TEM, beta = omega sqrt(2) / c."""
    sim = fdtdsim.Simulation(1e9, 10e9, 4, pulse=2, energy_limit=1e-7, output="line.dat")
    sim.boundaries = ("pml", "pml", "pml", "pml", "pec", "pml")
    sim.mesh.x = [i * 0.5e-3 for i in range(57)]
    sim.mesh.y = Y
    sim.mesh.z = Z
    sim.dielectric(2, 0).box((-1, -1, -1), (1, 1, 1))
    sim.metal().polygon(0.8e-3, "z", [(2e-3, -0.75e-3), (26e-3, -0.75e-3), (26e-3, 0.75e-3), (2e-3, 0.75e-3)])
    sim.line_port(1, (2e-3, -0.75e-3, 0), (2e-3, 0.75e-3, 0.8e-3), line="+x", probe=10e-3, shift=10e-3)
    sim.line_port(2, (26e-3, -0.75e-3, 0), (26e-3, 0.75e-3, 0.8e-3), line="-x", probe=10e-3, shift=10e-3)
    return sim


def test_python_item_is_the_input_line():
    sim = homogeneous_line()
    text = sim.input_text()
    assert "LinePort 1 microstrip +x +z 50 0.002,-0.00075,0 0.002,0.00075,8e-04 0.01 x 0.01\n" in text
    again = fdtdsim.parse_input(text)
    port = again.items[-1]
    assert (port.number, port.line, port.voltage, port.reference, port.spacing) == (2, "-x", "+z", 50.0, None)
    port.reference = None
    assert "LinePort 2 microstrip -x +z Z0 " in again.input_text()
    with pytest.raises(fdtdsim.InputError) as refused:
        sim.line_port(3, (2e-3, -0.75e-3, 0), (2e-3, 0.75e-3, 0.8e-3), line="+x", kind="slotline", probe=5e-3)
    assert refused.value.status == -73


def test_kinds_with_a_gap():
    sim = homogeneous_line()
    sim.line_port(3, (2e-3, -0.5e-3, -0.5e-3), (2e-3, 0.5e-3, 0.5e-3), line="+x", kind="coax", probe=5e-3,
                  gap=1.25e-3)
    assert "LinePort 3 coax +x +z 50 0.002,-5e-04,-5e-04 0.002,5e-04,5e-04 0.005 x 0 0.00125\n" in sim.input_text()
    again = fdtdsim.parse_input(sim.input_text())
    port = again.items[-1]
    assert (port.kind, port.gap) == ("coax", 1.25e-3)
    port.gap = 1e-3
    assert "LinePort 3 coax +x +z 50 0.002,-5e-04,-5e-04 0.002,5e-04,5e-04 0.005 x 0 0.001\n" in again.input_text()
    # A coplanar line needs its slot width, a stripline takes none.
    for kind, gap in (("cpw", None), ("cpwg", 0.0), ("stripline", 0.25e-3)):
        with pytest.raises(fdtdsim.InputError) as refused:
            sim.line_port(4, (2e-3, -0.75e-3, 0), (2e-3, 0.75e-3, 0.8e-3), line="+x", kind=kind, probe=5e-3, gap=gap)
        assert refused.value.status == -73, kind


def test_result_holds_the_measured_line(scratch):
    res = homogeneous_line().run(threads=2)
    assert sorted(res.line_ports) == [1, 2]
    for n in (1, 2):
        z0, gamma = res.line_ports[n]
        beta = 2 * math.pi * res.frequencies * math.sqrt(2) / 299792458.0
        assert np.all(np.abs(gamma.imag / beta - 1) < 0.02)
        assert np.all(np.abs(z0.real - 61) < 2)
    # 4 mm of line between the reference planes.
    phase = np.angle(res.s[:, 1, 0] * np.exp(1j * res.line_ports[1][1].imag * 4e-3), deg=True)
    assert np.all(np.abs(phase) < 1.5)
    assert np.all(np.abs(np.abs(res.s[:, 1, 0]) - 1) < 0.02)
    # Both kinds of result file keep them.
    for name in ("again.dat", "again.h5"):
        res.save(name)
        back = fdtdsim.read_result(name)
        assert sorted(back.line_ports) == [1, 2]
        for n in (1, 2):
            assert np.array_equal(back.line_ports[n][0], res.line_ports[n][0])
            assert np.array_equal(back.line_ports[n][1], res.line_ports[n][1])
