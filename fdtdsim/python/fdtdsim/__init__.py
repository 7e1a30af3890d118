"""fdtdsim from Python: build a simulation, run it in this process, read results.

    import fdtdsim
    sim = fdtdsim.Simulation(f_start=1e9, f_stop=10e9, points=91)
    sim.boundaries = ("pml", "pml", "pml", "pml", "pec", "pml")
    sim.mesh.x = [...]; sim.mesh.y = [...]; sim.mesh.z = [...]
    fr4 = sim.dielectric(eps_r=4.4, tan_delta=0.02)
    fr4.box((0, -5e-3, 0), (14e-3, 5e-3, 0.8e-3))
    sim.port(1, start=(2e-3, 0, 0), stop=(2e-3, 0, 0.8e-3), resistance=50)
    res = sim.run(threads=4)
    res.frequencies, res.s, res.port_impedance, res.converged

The simulation is the input file as values; every value is checked by the
input parser of the command line when it is set, and the whole input again
when it runs, so a refusal is an InputError with the command line's status
and message. docs/fdtdsim-python.md describes the interface.
"""
import copy as _copy
import math as _math
import sys as _sys

from . import _core

__all__ = ["Simulation", "Result", "FarField", "InputError", "RunError", "read_input", "parse_input",
           "read_result", "VERSION"]

VERSION = _core.VERSION


class InputError(ValueError):
    """An input the command line would refuse.

    status is the command line's exit status (negative, as in the input
    reference); exit_status what a shell shows for it (256 + status).
    """

    def __init__(self, message, status):
        super().__init__(message)
        self.message = message
        self.status = status
        self.exit_status = status & 0xFF


class RunError(RuntimeError):
    """A run whose result or dump files could not be written completely."""

    def __init__(self, message, status):
        super().__init__(message)
        self.status = status
        self.exit_status = status & 0xFF


# Exit statuses of a run that ran but must not pass for complete.
_NOT_SAVED, _DUMP_NOT_WRITTEN = -30, -55
_STOPPED_BY_SIGNAL = -43

_FACE_CODES = {"pec": 0, "electric": 0, "pmc": 1, "magnetic": 1, "mur": 2, "pml": 3}
_FACE_NAMES = {0: "pec", 1: "pmc", 2: "mur", 3: "pml"}
_AXES = {"x": 0, "y": 1, "z": 2, 0: 0, 1: 1, 2: 2}


def _warn(text):
    if text:
        _sys.stderr.write(text)


def _refuse_unless_ok(result):
    status, errors, warnings = result[0], result[1], result[2]
    if status != 0:
        raise InputError(errors or "refused with status %d" % status, status)
    return warnings


def _point(p):
    p = tuple(float(v) for v in p)
    if len(p) != 3:
        raise ValueError("a point needs three coordinates (x, y, z)")
    return p


def _axis(axis):
    try:
        return _AXES[axis.lower() if isinstance(axis, str) else int(axis)]
    except (KeyError, ValueError, TypeError):
        raise ValueError("axis must be 'x', 'y', 'z' or 0, 1, 2, not %r" % (axis,)) from None


# A valid input around one line or item, so that the parser can judge that
# line alone while the rest of the simulation is still being built.
def _scratch_model():
    return {
        "run": {"max_periods": 0, "energy_limit": 1e-6, "samples_per_nyquist": 4, "result_file": ""},
        "freq": {"kind": 2, "f_start": 1e9, "f_stop": 2e9, "count": 3},
        "radiation": None,
        "boundary": [0, 0, 0, 0, 0, 0],
        "pml": None,
        "mesh": [[0.0, 1.0, 2.0], [0.0, 1.0, 2.0], [0.0, 1.0, 2.0]],
        "items": [],
    }


def _check_alone(**parts):
    model = _scratch_model()
    model.update(parts)
    _refuse_unless_ok(_core.check(model, True))


class Mesh:
    """The three mesh lines: node coordinates in metres, strictly ascending."""

    def __init__(self, sim):
        self._sim = sim

    def _get(self, k):
        return list(self._sim._model["mesh"][k])

    def _set(self, k, nodes):
        nodes = [float(v) for v in nodes]
        mesh = [[0.0, 1.0, 2.0] for _ in range(3)]
        mesh[k] = nodes
        _check_alone(mesh=mesh)
        self._sim._model["mesh"][k] = nodes

    x = property(lambda self: self._get(0), lambda self, v: self._set(0, v))
    y = property(lambda self: self._get(1), lambda self, v: self._set(1, v))
    z = property(lambda self: self._get(2), lambda self, v: self._set(2, v))

    def __repr__(self):
        return "Mesh(%d x %d x %d nodes)" % tuple(len(self._get(k)) for k in range(3))


class _Item:
    """An item of the object section (a handle into its simulation)."""

    _fields = ()

    def __init__(self, sim, data):
        self._sim = sim
        self._data = data

    def _check(self, data):
        self._sim._check_item(data)

    def __getattr__(self, name):
        if name in type(self)._fields:
            return _copy.deepcopy(self._data[type(self)._fields[name]])
        raise AttributeError(name)

    def __setattr__(self, name, value):
        if name.startswith("_"):
            object.__setattr__(self, name, value)
            return
        if name not in type(self)._fields:
            raise AttributeError("%s has no field %r" % (type(self).__name__, name))
        data = _copy.deepcopy(self._data)
        data[type(self)._fields[name]] = self._convert(name, value)
        self._check(data)
        self._data.clear()
        self._data.update(data)

    def _convert(self, name, value):
        return value

    def remove(self):
        """Takes the item out of its simulation."""
        items = self._sim._model["items"]
        for i, it in enumerate(items):
            if it is self._data:
                del items[i]
                return
        raise ValueError("the item is no longer in its simulation")

    def __repr__(self):
        fields = ", ".join("%s=%r" % (k, self._data[v]) for k, v in type(self)._fields.items())
        return "%s(%s)" % (type(self).__name__, fields)


class Material(_Item):
    """A Dielectric or Metal with its shapes."""

    _fields = {}

    def _add_shape(self, shape):
        data = _copy.deepcopy(self._data)
        data["shapes"] = [shape]
        self._check(data)
        self._data["shapes"].append(shape)
        return self

    def box(self, first, second):
        """An axis-parallel box between two corners (Cube)."""
        return self._add_shape({"type": "cube", "first": _point(first), "second": _point(second)})

    def cylinder(self, radius, first, second):
        """A circular cylinder of that radius around the segment first-second."""
        return self._add_shape({"type": "cylinder", "radius": float(radius), "first": _point(first),
                                "second": _point(second)})

    def polygon(self, height, axis, points):
        """A flat polygon in the plane axis = height; points are (u, v) pairs on the next two axes
        in turn (for axis z: x, y)."""
        vertices = []
        for u, v in points:
            vertices += [float(u), float(v)]
        return self._add_shape({"type": "polygon", "position": float(height), "axis": _axis(axis),
                                "vertices": vertices})

    @property
    def shapes(self):
        return _copy.deepcopy(self._data["shapes"])

    def clear_shapes(self):
        self._data["shapes"] = []

    def _convert(self, name, value):
        return float(value)


class Dielectric(Material):
    _fields = {"eps_r": "eps_r", "tan_delta": "tan_delta"}


class Metal(Material):
    _fields = {"resistivity": "resistivity", "thickness": "thickness", "roughness": "roughness",
               "surface_impedance": "surface_impedance"}

    def _convert(self, name, value):
        return bool(value) if name == "surface_impedance" else float(value)


class Dispersive(Material):
    """A Debye, Lorentz, Drude or Djordjevic-Sarkar medium with its shapes."""

    _fields = {"kind": "kind", "values": "values", "poles": "poles"}

    def _convert(self, name, value):
        if name == "kind":
            return str(value)
        if name == "values":
            return [float(v) for v in value]
        return [[float(v) for v in pole] for pole in value]


class Electric(_Item):
    """A port (number 1 and up) or a lumped element (number below 1)."""

    _fields = {"number": "port", "code": "code", "resistance": "resistance", "capacitance": "capacitance",
               "start": "first", "stop": "second"}

    def _convert(self, name, value):
        if name in ("start", "stop"):
            return _point(value)
        if name in ("number", "code"):
            return int(value)
        return None if value is None else float(value)


class Dump(_Item):
    """A field dump into an HDF5 file."""

    _fields = {"quantity": "quantity", "every": "every", "at": "frequencies", "first": "first",
               "second": "second", "path": "path"}

    def _convert(self, name, value):
        if name in ("first", "second"):
            return _point(value)
        if name == "every":
            return int(value)
        if name == "at":
            return [float(f) for f in value]
        return str(value)


class Signals(_Item):
    """The port signals CSV file."""

    _fields = {"path": "path"}

    def _convert(self, name, value):
        return str(value)


class LinePort(_Item):
    """A port that measures its line: Z0, gamma and the waves at a shifted reference plane."""

    _fields = {"number": "port", "kind": "kind", "line": "line", "voltage": "voltage", "reference": "reference",
               "start": "first", "stop": "second", "probe": "probe", "spacing": "spacing", "shift": "shift", "gap": "gap"}

    def _convert(self, name, value):
        if name in ("start", "stop"):
            return _point(value)
        if name == "number":
            return int(value)
        if name in ("kind", "line", "voltage"):
            return str(value)
        if name in ("reference", "spacing", "gap"):
            return None if value is None else float(value)
        return float(value)


class LumpedCircuit(_Item):
    """R, L and C in series or in parallel on the edges of a box (a "Lumped" line)."""

    _fields = {"kind": "kind", "resistance": "resistance", "inductance": "inductance",
               "capacitance": "capacitance", "start": "first", "stop": "second", "axis": "axis"}

    def _convert(self, name, value):
        if name in ("start", "stop"):
            return _point(value)
        if name == "axis":
            return _axis(value)
        if name == "kind":
            return str(value)
        return None if value is None else float(value)


class Subcircuit(_Item):
    """A SPICE subcircuit from a netlist file on the edges of a box (a "Subcircuit" line)."""

    _fields = {"file": "path", "name": "name", "start": "first", "stop": "second", "axis": "axis"}

    def _convert(self, name, value):
        if name in ("start", "stop"):
            return _point(value)
        if name == "axis":
            return _axis(value)
        return str(value)


_HANDLES = {"dielectric": Dielectric, "metal": Metal, "electric": Electric, "dump": Dump, "signals": Signals,
            "line_port": LinePort, "lumped_circuit": LumpedCircuit, "subcircuit": Subcircuit, "dispersive": Dispersive}


class Simulation:
    """One fdtdsim input: run control, band, far field, faces, mesh and items.

    Copy it (sim.copy(), copy.copy or copy.deepcopy), change the copy and run
    it again: runs of one process are independent of one another.
    """

    def __init__(self, f_start=1e9, f_stop=10e9, points=91, pulse=2, *, max_periods=0, energy_limit=1e-6,
                 samples_per_nyquist=4, output=""):
        self._model = _scratch_model()
        self._model["mesh"] = [[], [], []]
        self.set_run(max_periods=max_periods, energy_limit=energy_limit, samples_per_nyquist=samples_per_nyquist,
                     output=output)
        self.set_band(f_start, f_stop, points, pulse)
        self.mesh = Mesh(self)

    # -- head lines --------------------------------------------------------

    def set_run(self, max_periods=None, energy_limit=None, samples_per_nyquist=None, output=None):
        """The Sim line; None keeps a value."""
        run = dict(self._model["run"])
        for key, value, kind in (("max_periods", max_periods, int), ("energy_limit", energy_limit, float),
                                 ("samples_per_nyquist", samples_per_nyquist, int), ("result_file", output, str)):
            if value is not None:
                run[key] = kind(value)
        _check_alone(run=run)
        self._model["run"] = run

    def set_band(self, f_start=None, f_stop=None, points=None, pulse=None):
        """The Freq line: output frequencies evenly from f_start to f_stop (Hz) and the pulse kind 0 ... 3;
        None keeps a value."""
        freq = dict(self._model["freq"])
        for key, value, kind in (("f_start", f_start, float), ("f_stop", f_stop, float), ("count", points, int),
                                 ("kind", pulse, int)):
            if value is not None:
                freq[key] = kind(value)
        _check_alone(freq=freq)
        self._model["freq"] = freq

    def _run_property(key, kind, doc):
        def get(self):
            return self._model["run"][key]

        def put(self, value):
            self.set_run(**{{"result_file": "output"}.get(key, key): kind(value)})

        return property(get, put, doc=doc)

    def _band_property(key, kind, name, doc):
        def get(self):
            return self._model["freq"][key]

        def put(self, value):
            self.set_band(**{name: kind(value)})

        return property(get, put, doc=doc)

    max_periods = _run_property("max_periods", int, "Run at most this many pulse lengths (0: no limit).")
    energy_limit = _run_property("energy_limit", float, "Stop when the energy fell to this fraction of its peak.")
    samples_per_nyquist = _run_property("samples_per_nyquist", int, "Energy tests per Nyquist step count.")
    output = _run_property("result_file", str, "Result file of a run ('' keeps the result in memory only; "
                                               "a name ending in .h5 gives HDF5).")
    f_start = _band_property("f_start", float, "f_start", "First output frequency (Hz).")
    f_stop = _band_property("f_stop", float, "f_stop", "Last output frequency (Hz).")
    points = _band_property("count", int, "points", "Number of output frequencies.")
    pulse = _band_property("kind", int, "pulse", "Pulse kind 0 ... 3 (2: the band-pass pulse).")
    del _run_property, _band_property

    @property
    def frequencies(self):
        """The output frequencies (Hz) as the run computes them."""
        f = self._model["freq"]
        n = f["count"]
        step = (f["f_stop"] - f["f_start"]) / (n - 1) if n > 1 else 0.0
        return [f["f_start"] + k * step for k in range(n)]

    @property
    def boundaries(self):
        """The six faces -x +x -y +y -z +z: "pec" (0), "pmc" (1), "mur" (2), "pml" (3) or the codes."""
        return tuple(_FACE_NAMES.get(c, c) for c in self._model["boundary"])

    @boundaries.setter
    def boundaries(self, faces):
        faces = list(faces)
        if len(faces) != 6:
            raise ValueError("six faces are needed: -x +x -y +y -z +z")
        codes = []
        for face in faces:
            if isinstance(face, str):
                if face.lower() not in _FACE_CODES:
                    raise ValueError("face %r is none of %s" % (face, ", ".join(sorted(_FACE_CODES))))
                codes.append(_FACE_CODES[face.lower()])
            else:
                codes.append(int(face))
        _check_alone(boundary=codes)
        self._model["boundary"] = codes

    @property
    def pml(self):
        """(cells, order) of the PML faces, or None for the defaults (no PML line)."""
        p = self._model["pml"]
        return None if p is None else (p["cells"], p["order"])

    @pml.setter
    def pml(self, value):
        if value is None:
            self._model["pml"] = None
            return
        cells, order = value
        pml = {"cells": int(cells), "order": int(order)}
        _check_alone(pml=pml, boundary=[3, 0, 0, 0, 0, 0])
        self._model["pml"] = pml

    def radiation(self, frequencies, azimuths=37, elevations=19, margin=2):
        """Asks for the far field at one frequency or a list of them (Hz), over azimuths x elevations
        angles, with the Huygens box margin cells inside the faces. radiation(None) removes it."""
        if frequencies is None:
            self._model["radiation"] = None
            return
        if isinstance(frequencies, (int, float)):
            frequencies = [frequencies]
        r = {"frequencies": [float(f) for f in frequencies], "azimuths": int(azimuths),
             "elevations": int(elevations), "margin": int(margin)}
        _check_alone(radiation=r)
        self._model["radiation"] = r

    @property
    def radiation_request(self):
        """The far-field request as a dict, or None."""
        return _copy.deepcopy(self._model["radiation"])

    # -- items -------------------------------------------------------------

    def _check_item(self, data):
        data = _copy.deepcopy(data)
        if data["type"] in ("electric", "line_port") and data["port"] >= 1:
            data["port"] = 1  # numbering is the whole input's matter
        if data["type"] == "dump":
            # Its region is judged against this simulation's mesh once there is one.
            mesh = self._model["mesh"]
            if any(len(a) < 3 for a in mesh):
                return
            _check_alone(mesh=_copy.deepcopy(mesh), boundary=list(self._model["boundary"]),
                         pml=_copy.deepcopy(self._model["pml"]), items=[data])
            return
        _check_alone(items=[data])

    def _add(self, data):
        self._check_item(data)
        self._model["items"].append(data)
        return _HANDLES[data["type"]](self, data)

    def dielectric(self, eps_r, tan_delta=0.0):
        """A dielectric body; add its shapes with box, cylinder and polygon."""
        return self._add({"type": "dielectric", "eps_r": float(eps_r), "tan_delta": float(tan_delta),
                          "shapes": []})

    def metal(self, resistivity=0.0, thickness=0.0, roughness=0.0, surface_impedance=False):
        """A metal (resistivity in ohm m, 0: perfect conductor); add its shapes.

        surface_impedance=True makes it a SurfaceImpedance line: the loss follows the skin
        effect over the band (resistivity above 0; thickness 0 for a thick conductor)."""
        return self._add({"type": "metal", "resistivity": float(resistivity), "thickness": float(thickness),
                          "roughness": float(roughness), "surface_impedance": bool(surface_impedance),
                          "shapes": []})

    def _dispersive(self, kind, values, poles):
        return self._add({"type": "dispersive", "kind": kind, "values": [float(v) for v in values],
                          "poles": [[float(v) for v in p] for p in poles], "shapes": []})

    def debye(self, eps_inf, poles):
        """A Debye medium: poles are (delta_eps, tau in s) pairs; add its shapes."""
        return self._dispersive("debye", [eps_inf], poles)

    def lorentz(self, eps_inf, poles):
        """A Lorentz medium: poles are (delta_eps, f0 in Hz, delta in 1/s); add its shapes."""
        return self._dispersive("lorentz", [eps_inf], poles)

    def drude(self, eps_inf, poles):
        """A Drude medium: poles are (plasma frequency in Hz, collision rate gamma in 1/s)."""
        return self._dispersive("drude", [eps_inf], poles)

    def drude_metal(self, eps_inf, poles):
        """A Drude metal in its conductivity form: poles are (DC conductivity in S/m, collision rate
        gamma in 1/s)."""
        return self._dispersive("drude_metal", [eps_inf], poles)

    def djordjevic_sarkar(self, eps_r, tan_delta, f0, band=None):
        """The wideband Debye medium of eps_r and tan_delta at f0 (Hz); band: (f_low, f_high) of the
        model, None for 10 kHz to 1 THz."""
        values = [eps_r, tan_delta, f0] + ([] if band is None else list(band))
        return self._dispersive("djordjevic_sarkar", values, [])

    @staticmethod
    def _direction(start, stop, axis, reverse, code):
        if code is not None:
            return int(code)
        if axis is None:
            differ = [k for k in range(3) if start[k] != stop[k]]
            if len(differ) != 1:
                raise ValueError("give axis=: the box from %r to %r does not run along one axis only"
                                 % (start, stop))
            axis = differ[0]
        axis = _axis(axis)
        return axis if reverse else axis + 4

    def port(self, number, start, stop, resistance=50.0, capacitance=None, axis=None, reverse=False, code=None):
        """Port `number` (1 is driven) from start to stop, with its reference resistance (ohm) and an
        optional parallel capacitance (F). The axis is the one along which start and stop differ unless
        given; reverse=True turns its sign round; code= gives the direction code itself."""
        start, stop = _point(start), _point(stop)
        return self._add({"type": "electric", "port": int(number),
                          "code": self._direction(start, stop, axis, reverse, code),
                          "resistance": None if resistance is None else float(resistance),
                          "capacitance": None if capacitance is None else float(capacitance),
                          "first": start, "second": stop})

    def lumped(self, start, stop, resistance=None, capacitance=None, axis=None, number=0):
        """A lumped element without probes: resistance (0: a short) and/or capacitance."""
        start, stop = _point(start), _point(stop)
        return self._add({"type": "electric", "port": int(number),
                          "code": self._direction(start, stop, axis, False, None),
                          "resistance": None if resistance is None else float(resistance),
                          "capacitance": None if capacitance is None else float(capacitance),
                          "first": start, "second": stop})

    def lumped_rlc(self, kind, start, stop, resistance=None, inductance=None, capacitance=None, axis=None):
        """R (ohm), L (H) and C (F), any of them None, "series" or "parallel", on the edges from start
        to stop along axis (the one along which start and stop differ unless given)."""
        start, stop = _point(start), _point(stop)
        opt = lambda v: None if v is None else float(v)
        return self._add({"type": "lumped_circuit", "kind": str(kind), "resistance": opt(resistance),
                          "inductance": opt(inductance), "capacitance": opt(capacitance),
                          "first": start, "second": stop,
                          "axis": self._direction(start, stop, axis, True, None)})

    def subcircuit(self, file, name, start, stop, axis=None):
        """The two-terminal subcircuit `name` of the SPICE netlist `file` (as comphost --netlist writes
        it; a relative path is taken from the working folder) on the edges from start to stop."""
        start, stop = _point(start), _point(stop)
        return self._add({"type": "subcircuit", "path": str(file), "name": str(name), "first": start,
                          "second": stop, "axis": self._direction(start, stop, axis, True, None)})

    def dump(self, quantity, first, second, path, every=None, at=None):
        """A field dump of "E", "H" or "J" over the region first-second into the HDF5 file path: every
        `every` steps, or the Fourier transform at the frequencies `at`."""
        if (every is None) == (at is None):
            raise ValueError("give either every= (steps) or at= (frequencies)")
        if at is not None and isinstance(at, (int, float)):
            at = [at]
        return self._add({"type": "dump", "quantity": str(quantity), "every": 0 if every is None else int(every),
                          "frequencies": [] if at is None else [float(f) for f in at],
                          "first": _point(first), "second": _point(second), "path": str(path)})

    def line_port(self, number, start, stop, line, voltage="+z", kind="microstrip", reference=50.0, probe=None,
                  spacing=None, shift=0.0, gap=None):
        """Port `number` that measures its line. kind: "microstrip", "stripline", "cpw", "cpwg"
        (coplanar waveguide with backside metal) or "coax". start-stop is the feed box: for a
        microstrip from the reference conductor to the strip and across the strip's width; for a
        stripline from one ground to the other across the strip's width (the strip half-way); for
        cpw/cpwg from one side ground's edge to the other's, `gap` the slot width; for coax the
        inner conductor's cross section, `gap` its distance from the outer conductor. line
        ("+x" ... "-z") points from the feed into the structure, voltage along the voltage path
        (from the reference conductor to the strip). The probes' centre plane lies `probe`
        metres from the feed, the voltage planes `spacing` apart (None: one cell), the reference
        plane `shift` metres from the feed. S is normalised to `reference` ohms, or to the
        measured Z0 when reference is None (the feed then ends in 50 ohm)."""
        if probe is None:
            raise ValueError("give probe=, the distance of the probes' centre plane from the feed (m)")
        return self._add({"type": "line_port", "port": int(number), "kind": str(kind), "line": str(line),
                          "voltage": str(voltage), "reference": None if reference is None else float(reference),
                          "first": _point(start), "second": _point(stop), "probe": float(probe),
                          "spacing": None if spacing is None else float(spacing), "shift": float(shift),
                          "gap": None if gap is None else float(gap)})

    def signals(self, path):
        """The port voltages and the current of port 1 over time into a CSV file."""
        return self._add({"type": "signals", "path": str(path)})

    @property
    def items(self):
        """The items in input order, as handles whose fields can be changed."""
        return [_HANDLES[d["type"]](self, d) for d in self._model["items"]]

    def auto_mesh(self, cells_per_wavelength=20, max_ratio=1.3, box=None):
        """Fills the three mesh lines from the geometry, the band and the faces, with the same
        lines an input file's "AutoMesh N R [box]" line gives (0 stands for the default 20 and
        1.3). box: ((x1, y1, z1), (x2, y2, z2)), the domain; None: the bounding box of every
        object, port, dump and the radiation box, plus margins on the absorbing faces.
        Returns the report: per axis the line count and the smallest and largest cell, the
        edges a merge moved, the node count and a lower bound of the time step. Raises
        InputError (status -65, or -66 when the grid would not fit in memory)."""
        if box is not None:
            if len(box) != 2:
                raise ValueError("box needs two corners ((x1, y1, z1), (x2, y2, z2))")
            box = (_point(box[0]), _point(box[1]))
        status, error, nodes, report = _core.auto_mesh(self._model, float(cells_per_wavelength),
                                                       float(max_ratio), box)
        if status:
            raise InputError(error, status)
        for k in range(3):
            self._model["mesh"][k] = [float(v) for v in nodes[k]]
        for axis, given, placed in report["merged"]:
            _warn("WARNING: AutoMesh puts the %s edge at %g m onto the line at %g m.\n" % (axis, given, placed))
        return report

    # -- the whole input ---------------------------------------------------

    def model(self):
        """The input as plain values (a dict), for comparisons."""
        return _copy.deepcopy(self._model)

    def input_text(self):
        """The input file text of this simulation (not checked)."""
        return _core.write_input(self._model)

    def check(self):
        """Checks the whole input as the command line does before its set-up; raises InputError.
        Line numbers in messages count lines of input_text()."""
        _warn(_refuse_unless_ok(_core.check(self._model)))

    def write_input(self, path):
        """Writes the checked input text into the file path."""
        self.check()
        with open(path, "w") as f:
            f.write(self.input_text())

    def copy(self):
        return _copy.deepcopy(self)

    def __deepcopy__(self, memo):
        other = Simulation.__new__(Simulation)
        other._model = _copy.deepcopy(self._model, memo)
        other.mesh = Mesh(other)
        return other

    __copy__ = copy

    def __eq__(self, other):
        return isinstance(other, Simulation) and _normal(self._model) == _normal(other._model)

    def __repr__(self):
        return "<fdtdsim.Simulation: %d items, %s>" % (len(self._model["items"]), self.mesh)

    def run(self, threads=1, all_ports=False, progress=None, verbose=None):
        """Runs the simulation in this process, the way the command line runs its input file.

        threads: 1 ... 16. all_ports: excite every port in turn (the complete S-matrix).
        progress: called about once a second as progress(step, energy_db, mcells_per_s).
        verbose: None prints nothing but warnings; 0 or 1 print the command line's messages.
        Ctrl-C stops the run after its current batch and returns the results so far
        (converged False, status -43). Returns a Result; raises InputError when the input is
        refused, RunError when the result or dump files could not be written.
        """
        threads = int(threads)
        if not 1 <= threads <= 16:
            raise ValueError("threads must be 1 to 16, not %d" % threads)
        level = _core.SILENT if verbose is None else int(verbose)
        phase, status, errors, warnings, content, interrupted = _core.run(
            self._model, threads, bool(all_ports), progress, level)
        _warn(warnings)
        if phase == "refused":
            raise InputError(errors or "refused with status %d" % status, status)
        if status in (_NOT_SAVED, _DUMP_NOT_WRITTEN):
            raise RunError("the run finished but its %s could not be written completely (status %d)"
                           % ("result file" if status == _NOT_SAVED else "dump or signal files", status), status)
        return Result(content, status=status, interrupted=interrupted)


def _normal(value):
    # Points and lists compare alike, whatever sequence they came in.
    if isinstance(value, dict):
        return {k: _normal(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [_normal(v) for v in value]
    return value


def _from_model(model):
    sim = Simulation.__new__(Simulation)
    sim._model = model
    sim.mesh = Mesh(sim)
    return sim


def parse_input(text):
    """A Simulation from input text; raises InputError as the command line refuses it."""
    status, errors, warnings, model = _core.parse_input(text)
    _warn(warnings)
    if status != 0:
        raise InputError(errors, status)
    return _from_model(model)


def read_input(path):
    """A Simulation from an input file, loaded as the command line loads it."""
    status, errors, warnings, model = _core.read_input_file(str(path))
    _warn(warnings)
    if status != 0:
        raise InputError(errors, status)
    return _from_model(model)


class FarField:
    """The far field of a result: R frequencies, A azimuths, B elevations.

    frequencies (R,) Hz (None when the dataset file does not say), azimuth (A,) and
    elevation (B,) in degrees, directivity (R, B, A) linear, e_azimuth and e_elevation
    (R, B, A) complex and normalised, directivity_dbi (R,), efficiency (R,) in percent.
    """

    def __init__(self, v, frequencies):
        import numpy as np
        self.azimuth = v["azimuth"]
        self.elevation = v["elevation"]
        R = len(v["directivity_dBi"])
        shape = (R, len(self.elevation), len(self.azimuth))
        self.directivity = v["radiation"].reshape(shape)
        self.e_azimuth = v["E_azi"].reshape(shape)
        self.e_elevation = v["E_elev"].reshape(shape)
        self.directivity_dbi = v["directivity_dBi"]
        self.efficiency = v["efficiency"]
        self.frequencies = frequencies if frequencies is not None else v.get("radiation_frequency")
        if self.frequencies is not None:
            self.frequencies = np.asarray(self.frequencies, dtype=float)

    def cut(self, elevation=None, azimuth=None, index=0):
        """Directivity in dBi along the angle axis not given: cut(elevation=0) runs over the azimuths,
        cut(azimuth=0) over the elevations. The nearest listed angle is taken."""
        import numpy as np
        d = 10 * np.log10(self.directivity[index])
        if elevation is not None:
            return self.azimuth, d[int(np.argmin(np.abs(self.elevation - elevation))), :]
        return self.elevation, d[:, int(np.argmin(np.abs(self.azimuth - azimuth)))]


class Result:
    """Results of a run or of a result file (dataset or HDF5).

    frequencies (F,), s (F, P, P) complex with s[k, row, col] (a column whose port was not
    excited is NaN), port_impedance (P,) or None, excited_ports, line_ports (port number ->
    (Z0 (F,) complex ohms, gamma (F,) complex 1/m) of each LinePort), far_field (FarField or
    None), and the run's facts: converged, steps, energy_db, threads, ranks, version,
    input_text (None for a dataset file, which does not hold them); status is the command
    line's exit status of the run (None for a file).
    """

    def __init__(self, content, status=None, interrupted=False):
        import numpy as np
        self._content = content
        self.status = status
        self.interrupted = interrupted
        v = content.variables()
        self.variables = v
        self.frequencies = v["frequency"]
        P = 0
        while "S%c1" % chr(49 + P) in v:
            P += 1
        F = len(self.frequencies)
        s = np.full((F, P, P), complex(_math.nan, _math.nan))
        columns = P if P > 1 and "S12" in v else 1
        for col in range(columns):
            for row in range(P):
                s[:, row, col] = v["S%c%c" % (chr(49 + row), chr(49 + col))]
        self.s = s
        self.excited_ports = columns
        self.port_impedance = content.impedance
        self.line_ports = {n: (v["Z0_%d" % n], v["gamma_%d" % n]) for n in range(1, P + 1)
                           if "Z0_%d" % n in v and "gamma_%d" % n in v}
        self.far_field = FarField(v, content.radiation_frequencies) if "radiation" in v else None
        facts = content.facts
        self.facts = facts
        self.converged = None if facts is None else bool(facts["converged"])
        self.steps = None if facts is None else facts["steps"]
        self.energy_db = None if facts is None else facts["final_energy_db"]
        self.threads = None if facts is None else facts["threads"]
        self.ranks = None if facts is None else facts["ranks"]
        self.version = None if facts is None else facts["version"]
        self.input_text = None if facts is None else facts["input"]

    @property
    def ports(self):
        return self.s.shape[1]

    def save(self, path):
        """Writes the result file: HDF5 for a name ending in .h5, else the dataset format."""
        self._content.save(str(path))

    def to_network(self, name=None):
        """A scikit-rf Network of the S-parameters (needs scikit-rf)."""
        import skrf
        z0 = self.port_impedance if self.port_impedance is not None else 50.0
        return skrf.Network(frequency=skrf.Frequency.from_f(self.frequencies, unit="hz"), s=self.s, z0=z0,
                            name=name)

    def __repr__(self):
        return "<fdtdsim.Result: %d ports, %d frequencies%s%s>" % (
            self.ports, len(self.frequencies), ", far field" if self.far_field else "",
            "" if self.converged is None else ", converged" if self.converged else ", not converged")


def read_result(path):
    """A Result from a dataset file or an HDF5 result file."""
    return Result(_core.read_result(str(path)))
