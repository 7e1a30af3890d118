"""linecalc's transmission-line models from Python.

    import linecalc
    r = linecalc.analyze("microstrip", W=1e-3, H=0.635e-3, T=17e-6, er=9.8, f=[1e9, 5e9, 10e9])
    r["z0"], r["epsEff"], r["alphaC"]           # numpy arrays, one value per frequency
    net = r.to_network(length=0.02, f=np.linspace(1e9, 10e9, 91))   # scikit-rf Network

Every input is an SI value (metres, hertz, ohm metres), named as linecalc-cli names the
rows (``linecalc.parameters(type)``); inputs not given keep the calculator's defaults
(``linecalc.defaults(type)``). Any input may be a numpy array: the arrays are broadcast
against each other and every result has their shape. Results are named as in the
"values" of ``linecalc-cli --json``: losses in Np/m (the conductor loss with the roughness
factor), angles in degrees.
"""

import numpy as np

from . import _linecalc

__all__ = ["types", "parameters", "defaults", "analyze", "synthesize", "field_check", "Result"]


def types():
    """The line types (registry names) the module computes."""
    return list(_linecalc.types())


def parameters(line_type):
    """The input names of a type, as linecalc-cli names its rows."""
    return list(_linecalc.parameters(line_type))


def defaults(line_type):
    """The calculator's default inputs of a type, SI values."""
    return dict(_linecalc.defaults(line_type))


class Result(dict):
    """Named results of analyze(): scalars, or arrays of the inputs' broadcast shape.

    ``messages`` holds, per point, why a point has no line quantities (a waveguide below
    cut-off, a field solution that failed); empty strings otherwise.
    """

    def __init__(self, line_type, inputs, solver, values, messages):
        super().__init__(values)
        self.type = line_type
        self.inputs = inputs
        self.solver = solver
        self.messages = messages

    def to_network(self, length, f, z0=50.0):
        """The line section of this length [m] as a scikit-rf Network over the frequencies f
        [Hz], reference impedance z0 [Ohm]: two ports for a single line, four for a pair
        (1 and 2 the ends of one line, 3 the far and 4 the near end of the other, the
        ports of linecalc-cli --touchstone). The other inputs are this result's (scalars)."""
        import skrf

        f = np.atleast_1d(np.asarray(f, dtype=float))
        if f.ndim != 1 or f.size == 0:
            raise ValueError("f must be a non-empty list of frequencies")
        for name, value in self.inputs.items():
            if name not in ("f", "L") and np.ndim(value) != 0:
                raise ValueError(f"to_network needs scalar inputs; '{name}' is an array")
        inputs = {k: v for k, v in self.inputs.items() if k not in ("f", "L")}
        inputs.update(f=f, L=float(length))
        names, values, _ = _evaluate(self.type, inputs, self.solver)
        s = _linecalc.s_matrices(names, values, float(z0))
        return skrf.Network(frequency=skrf.Frequency.from_f(f, unit="Hz"), s=s, z0=z0,
                            name=f"{self.type} {length:g} m")


def _evaluate(line_type, inputs, solver):
    names = list(inputs)
    arrays = np.broadcast_arrays(*[np.asarray(inputs[n], dtype=float) for n in names]) if names else []
    shape = arrays[0].shape if names else ()
    columns = np.array([a.reshape(-1) for a in arrays], dtype=float).reshape(len(names), -1) if names \
        else np.zeros((0, 1))
    out_names, values, messages = _linecalc.evaluate(line_type, names, columns, solver)
    return out_names, values, (shape, messages)


def analyze(line_type, solver="closed", **inputs):
    """Analyses a line: ``analyze("microstrip", W=..., H=..., T=..., er=..., f=...)``.

    solver="field" takes impedance, permittivity and losses from the boundary element
    solution of the line's cross section (with the closed form's frequency dependence),
    as linecalc-cli --solver field does.
    """
    names, values, (shape, messages) = _evaluate(line_type, inputs, solver)
    if shape == ():
        result = {n: float(values[k][0]) for k, n in enumerate(names)}
        msgs = messages[0]
    else:
        result = {n: values[k].reshape(shape) for k, n in enumerate(names)}
        msgs = np.array(messages, dtype=object).reshape(shape)
    return Result(line_type, dict(inputs), solver, result, msgs)


def synthesize(line_type, Z0=None, Z_even=None, Z_odd=None, vary=None, **inputs):
    """The dimension for a wanted impedance, as linecalc-cli --synthesize finds it.

    Single lines take Z0, pairs Z_even and Z_odd; vary names the dimension to change for
    types that offer a choice (coplanar: "W" or "G"; coax: "din" or "dout"). Returns the
    inputs after the synthesis (SI) with "status" ("reached", "not reached", "refused") and,
    when it failed, "message". Inputs are scalars.
    """
    if Z0 is not None and (Z_even is not None or Z_odd is not None):
        raise ValueError("give Z0 for a single line or Z_even and Z_odd for a pair, not both")
    if Z0 is None and (Z_even is None or Z_odd is None):
        raise ValueError("synthesize needs Z0, or Z_even and Z_odd")
    z1, z2 = (Z0, float("nan")) if Z0 is not None else (Z_even, Z_odd)
    after, status, message = _linecalc.synthesize(line_type, {k: float(v) for k, v in inputs.items()},
                                                  float(z1), float(z2), vary or "")
    out = dict(after)
    out["status"] = status
    if message:
        out["message"] = message
    return out


def field_check(line_type, **inputs):
    """The closed form against the boundary element solution of the same cross section
    (linecalc-cli --field-check): per quantity its field and closed-form values and their
    difference in percent; losses in Np/m at the line's frequency. Inputs are scalars."""
    return dict(_linecalc.field_check(line_type, {k: float(v) for k, v in inputs.items()}))
