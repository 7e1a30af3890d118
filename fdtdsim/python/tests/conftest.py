"""Fixtures of the fdtdsim package tests: the command line, scratch folders and
small structures built in Python beside their hand-written text twins."""
import os
import subprocess

import pytest

import fdtdsim

FDTDSIM = os.environ.get("FDTDSIM", "")
FDTD2TOUCHSTONE = os.environ.get("FDTD2TOUCHSTONE", "")
EXAMPLES = os.environ.get("FDTD_EXAMPLES", os.path.join(os.path.dirname(__file__), "..", "..", "..", "examples"))


@pytest.fixture
def scratch(tmp_path, monkeypatch):
    """A folder of the test's own, also the current folder (outputs are relative)."""
    monkeypatch.chdir(tmp_path)
    return tmp_path


def cli(*args, cwd=None):
    """Runs the command line; (returncode, stdout, stderr)."""
    if not FDTDSIM:
        pytest.skip("FDTDSIM (the fdtdsim program) is not given")
    p = subprocess.run([FDTDSIM, *map(str, args)], cwd=cwd, capture_output=True, text=True, timeout=600)
    return p.returncode, p.stdout, p.stderr


# A small two-port line: substrate, strip, two ports, PML faces; at most 50
# pulse lengths should it ever fail to decay.
TINY_TEXT = """Sim 50 1e-3 4 out.dat
Freq 2 1e9 10e9 5
Boundary 3 3 3 3 0 3
xMesh 0,0.001,0.002,0.003,0.004,0.005,0.006
yMesh 0,0.001,0.002,0.003,0.004,0.005,0.006
zMesh 0,0.0004,0.0008,0.0012,0.0016,0.002
Dielectric 4.4 0.02
Cube 0,0,0 0.006,0.006,0.0008
/
Metal 1.72e-8 3.5e-05 1e-06
Cube 0.001,0.0025,0.0008 0.005,0.0035,0.0008
/
Electric 1 6 50 x 0.001,0.003,0 0.001,0.003,0.0008
Electric 2 6 50 x 0.005,0.003,0 0.005,0.003,0.0008
"""


def tiny_sim():
    """TINY_TEXT built through the Python interface."""
    sim = fdtdsim.Simulation(1e9, 10e9, 5, pulse=2, max_periods=50, energy_limit=1e-3, output="out.dat")
    sim.boundaries = ("pml", "pml", "pml", "pml", "pec", "pml")
    sim.mesh.x = [0, 0.001, 0.002, 0.003, 0.004, 0.005, 0.006]
    sim.mesh.y = [0, 0.001, 0.002, 0.003, 0.004, 0.005, 0.006]
    sim.mesh.z = [0, 0.0004, 0.0008, 0.0012, 0.0016, 0.002]
    sim.dielectric(4.4, 0.02).box((0, 0, 0), (0.006, 0.006, 0.0008))
    sim.metal(1.72e-8, 35e-6, 1e-6).box((0.001, 0.0025, 0.0008), (0.005, 0.0035, 0.0008))
    sim.port(1, (0.001, 0.003, 0), (0.001, 0.003, 0.0008), resistance=50)
    sim.port(2, (0.005, 0.003, 0), (0.005, 0.003, 0.0008), resistance=50)
    return sim


def grid(start, stop, cells):
    # Rounded, so that the strip's plane is a node exactly.
    return [round(start + (stop - start) * i / cells, 12) for i in range(cells + 1)]


# A through-line large enough for four threads (the engine gives a thread at
# least 16384 cells), with a far field, two dumps and the port signals.
MESH_X = grid(0.0, 0.014, 40)
MESH_Y = grid(-0.005, 0.005, 30)
MESH_Z = grid(0.0, 0.0048, 24)


def _text_list(values):
    return ",".join(repr(v) for v in values)


def thru_text(output):
    return (
        "# A through-line with everything the run writes.\n"
        f"Sim 0 1e-4 4 {output}\n"
        "Freq 2 1e9 10e9 21\n"
        "Radiation 5e9,8e9 19 9 3\n"
        "Boundary 3 3 3 3 0 3\n"
        "PML 6 3\n"
        f"xMesh {_text_list(MESH_X)}\n"
        f"yMesh {_text_list(MESH_Y)}\n"
        f"zMesh {_text_list(MESH_Z)}\n"
        "Dielectric 4.4 0.02\n"
        "Cube 0,-5e-3,0 14e-3,5e-3,0.8e-3\n"
        "/\n"
        "Metal 1.72e-8 35e-6 1e-6\n"
        "Polygon 0.8e-3 2 2e-3,-0.75e-3 12e-3,-0.75e-3 12e-3,0.75e-3 2e-3,0.75e-3\n"
        "/\n"
        "Electric 1 6 50 x 2e-3,0,0 2e-3,0,0.8e-3\n"
        "Electric 2 6 50 x 12e-3,0,0 12e-3,0,0.8e-3\n"
        "Dump E every 200 0,-5e-3,0.4e-3 14e-3,5e-3,0.4e-3 e_plane.h5\n"
        "Dump J at 5e9,8e9 0,-5e-3,0.8e-3 14e-3,5e-3,0.8e-3 j_strip.h5\n"
        "Signals signals.csv\n"
    )


def thru_sim(output):
    """thru_text built through the Python interface."""
    sim = fdtdsim.Simulation(f_start=1e9, f_stop=10e9, points=21, energy_limit=1e-4, output=output)
    sim.radiation([5e9, 8e9], azimuths=19, elevations=9, margin=3)
    sim.boundaries = ("pml", "pml", "pml", "pml", "pec", "pml")
    sim.pml = (6, 3)
    sim.mesh.x, sim.mesh.y, sim.mesh.z = MESH_X, MESH_Y, MESH_Z
    sim.dielectric(eps_r=4.4, tan_delta=0.02).box((0, -5e-3, 0), (14e-3, 5e-3, 0.8e-3))
    cu = sim.metal(resistivity=1.72e-8, thickness=35e-6, roughness=1e-6)
    cu.polygon(height=0.8e-3, axis="z",
               points=[(2e-3, -0.75e-3), (12e-3, -0.75e-3), (12e-3, 0.75e-3), (2e-3, 0.75e-3)])
    sim.port(1, start=(2e-3, 0, 0), stop=(2e-3, 0, 0.8e-3), resistance=50)
    sim.port(2, start=(12e-3, 0, 0), stop=(12e-3, 0, 0.8e-3), resistance=50)
    sim.dump("E", (0, -5e-3, 0.4e-3), (14e-3, 5e-3, 0.4e-3), "e_plane.h5", every=200)
    sim.dump("J", (0, -5e-3, 0.8e-3), (14e-3, 5e-3, 0.8e-3), "j_strip.h5", at=[5e9, 8e9])
    sim.signals("signals.csv")
    return sim
