"""Physical model of the chip inductor series behind the coil plug-in tables.

The element values in the coil tables are not measurements: they come from
this model of a wound (or, for the thin-film series, spiral) inductor.

Winding
  The catalogue inductance L fixes the number of turns of a solenoid of mean
  diameter D and winding length l (Wheeler):  L = mu0 N^2 (pi D^2 / 4) / (l + 0.45 D).
  The conductor is as thick as the pitch allows (fill * l / N), at most
  `wire_max`; below `wire_min` the winding goes into several layers of
  `wire_min` conductor.  For the film series the "wire" is the round conductor
  of the same resistance as the spiral trace.

Resistance
  R_dc = rho * N pi D / (pi d^2 / 4) + R_term (terminations, joints).
  The conductor's internal impedance follows the round-wire skin effect,
      Z_int = R_w * (p * sqrt(1 + j w tau) - (p - 1)),   tau = a^2 mu0 / (4 rho),
  exact at DC (R_w and the internal inductance mu0 l_w / 8 pi) and growing with
  the square root of frequency above 1/tau; p > 1 is the proximity factor of
  the neighbouring turns (more for several layers).

Inter-winding capacitance and self-resonance
  The turn-to-turn and terminal capacitance of such parts grows slowly with the
  winding length, i.e. with L:  C = c0 * (L / 1 nH)^c_exp,  c0 and c_exp chosen
  per series so that the self-resonant frequency 1/(2 pi sqrt(L C)) falls in
  the range that parts of this size and value have.  The dielectric and
  core loss damps the resonance: a shunt Rp = q_res * sqrt(L / C) (branch
  model) or a resistance R2 = k_c / (w_srf C) in series with C (wideband model).

Catalogue value
  The nominal inductance is the apparent inductance Im(Z)/w at the series'
  test frequency (at most a tenth of the self-resonance); the inductive
  elements are scaled until the model meets it.

Branch model (Murata tables)
  The series impedance jwL + Z_int + R_term is approximated by parallel R-L
  branches (admittance sum of g_k w_k / (jw + w_k) with poles w_k spaced
  geometrically from near the L/R corner to 20 or 60 GHz, whichever fits
  better, g_k >= 0 by non-negative least squares on the resistance and the
  reactance).  Multi-turn windings (L >= `res_branch_min_nH`) of wide tables get
  one more branch with a series capacitance: the winding's distributed
  (series) resonance at `res_ratio` times the first self-resonance, which takes
  `res_share` of the shunt capacitance.

Wideband model (Coilcraft tables)
  R1 = R_dc, Rs = p R_w sqrt(pi tau) (ohm per sqrt(Hz), the high-frequency
  limit of Z_int), C and R2 as above, L calibrated to the catalogue value
  (coil07 keeps L equal to its key, the table having no separate key).
"""

import cmath
import math
from dataclasses import dataclass

MU0 = 1.25663706212e-6
RHO_CU = 1.72e-8
RHO_AG = 1.59e-8
TWO_PI = 2.0 * math.pi


@dataclass(frozen=True)
class Series:
    name: str
    core_d: float        # mean winding diameter (m)
    length: float        # winding length (m)
    wire_max: float      # thickest conductor (m)
    wire_min: float      # finest conductor before the winding goes multi-layer (m)
    fill: float          # conductor share of the pitch
    rho: float           # conductor resistivity (ohm m)
    r_term: float        # terminations and joints (ohm)
    proximity: float     # AC resistance factor of neighbouring turns
    c0: float            # inter-winding capacitance at 1 nH (F)
    c_exp: float         # its growth with L
    q_res: float         # Rp / sqrt(L/C) (branch model)
    k_c: float           # R2 * w_srf * C (wideband model)
    f_test: float        # catalogue measuring frequency (Hz)
    res_branch_min_nH: float = 1e30  # distributed-resonance branch from this L on
    res_ratio: float = 2.6
    res_share: float = 0.25
    res_q: float = 4.0


@dataclass
class Winding:
    turns: float
    wire: float          # conductor diameter (m)
    layers: int
    r_wire: float        # DC resistance of the conductor (ohm)
    r_dc: float          # including terminations (ohm)
    tau: float           # skin-effect time constant (s)
    p: float             # proximity factor used
    c: float             # inter-winding capacitance (F)


def winding(s: Series, l_h: float) -> Winding:
    area = math.pi * s.core_d ** 2 / 4.0
    n = math.sqrt(l_h * (s.length + 0.45 * s.core_d) / (MU0 * area))
    n = max(n, 0.5)
    d = min(s.wire_max, s.fill * s.length / n)
    layers = 1
    if d < s.wire_min:
        d = s.wire_min
        layers = math.ceil(n * d / (s.fill * s.length))
    mean_d = s.core_d + (layers - 1) * d
    r_wire = s.rho * n * math.pi * mean_d / (math.pi * d * d / 4.0)
    a = d / 2.0
    tau = a * a * MU0 / (4.0 * s.rho)
    p = s.proximity * math.sqrt(layers)
    c = s.c0 * (l_h / 1e-9) ** s.c_exp
    return Winding(n, d, layers, r_wire, r_wire + s.r_term, tau, p, c)


def series_impedance(wd: Winding, r_term: float, l_ext: float, w: float) -> complex:
    z_int = wd.r_wire * (wd.p * cmath.sqrt(1 + 1j * w * wd.tau) - (wd.p - 1))
    return r_term + 1j * w * l_ext + z_int


# ---------------------------------------------------------------- least squares

def _lstsq(cols, b):
    """Least squares by modified Gram-Schmidt; cols are real column vectors."""
    k = len(cols)
    q = [list(c) for c in cols]
    r = [[0.0] * k for _ in range(k)]
    for i in range(k):
        nrm = math.sqrt(sum(x * x for x in q[i]))
        if nrm == 0.0:
            return None
        r[i][i] = nrm
        q[i] = [x / nrm for x in q[i]]
        for j in range(i + 1, k):
            dot = sum(x * y for x, y in zip(q[i], q[j]))
            r[i][j] = dot
            q[j] = [y - dot * x for x, y in zip(q[i], q[j])]
    qb = [sum(x * y for x, y in zip(q[i], b)) for i in range(k)]
    x = [0.0] * k
    for i in reversed(range(k)):
        x[i] = (qb[i] - sum(r[i][j] * x[j] for j in range(i + 1, k))) / r[i][i]
    return x


def nnls(cols, b):
    """Non-negative least squares (Lawson-Hanson active set)."""
    # Unit columns: the branch conductances span many decades.
    norms = [math.sqrt(sum(v * v for v in c)) or 1.0 for c in cols]
    cols = [[v / nrm for v in c] for c, nrm in zip(cols, norms)]
    return [v / nrm for v, nrm in zip(_nnls_unit(cols, b), norms)]


def _nnls_unit(cols, b):
    n = len(cols)
    x = [0.0] * n
    passive = []

    def grad(xv):
        r = [bi - sum(cols[k][i] * xv[k] for k in range(n)) for i, bi in enumerate(b)]
        return [sum(c * ri for c, ri in zip(cols[k], r)) for k in range(n)]

    for _ in range(3 * n):
        wv = grad(x)
        cand = [k for k in range(n) if k not in passive and wv[k] > 1e-12]
        if not cand:
            break
        passive.append(max(cand, key=lambda k: wv[k]))
        while True:
            z = _lstsq([cols[k] for k in passive], b) or [0.0] * len(passive)
            if all(v > 0.0 for v in z):
                for k in range(n):
                    x[k] = 0.0
                for k, v in zip(passive, z):
                    x[k] = v
                break
            alpha = min(x[k] / (x[k] - v) for k, v in zip(passive, z) if v <= 0.0)
            for k, v in zip(passive, z):
                x[k] = x[k] + alpha * (v - x[k])
            passive = [k for k in passive if x[k] > 1e-15]
            if not passive:
                break
    return x


def fit_branches(z_of_w, r_dc, l_tot, count):
    """Parallel R-L branches (R_k, L_k) whose impedance matches z_of_w.

    The lowest pole carries the DC current and sits near the L/R corner; the
    others are spread geometrically up to f_max.  Both ends are searched.
    """
    best = None
    for a in (0.9, 1.0, 1.15):
        for f_max in (20e9, 60e9):
            br = _fit_poles(z_of_w, r_dc, a * r_dc / l_tot, TWO_PI * f_max, count)
            err = fit_error(z_of_w, br)
            if best is None or err < best[0]:
                best = (err, br)
    return best[1]


def _fit_poles(z_of_w, r_dc, w_a, w_b, count):
    if count == 1:
        poles = [w_a]
    else:
        poles = [w_a * (w_b / w_a) ** (k / (count - 1)) for k in range(count)]
    ws = [w_a / 20.0 * (TWO_PI * 30e9 / (w_a / 20.0)) ** (m / 59.0) for m in range(60)]
    targets = [z_of_w(w) for w in ws]

    def network(g, w):
        y = sum(gk * wk / (1j * w + wk) for gk, wk in zip(g, poles))
        return 1.0 / y if y != 0 else complex(1e30, 0)

    # Z_fit - Z_t = Z_fit Z_t (Y_t - Y_fit) is linear in g once Z_fit is taken
    # from the previous pass; resistance and reactance are each weighted by
    # their own size (the reactance against |Z|, which it is at all but the
    # lowest frequencies), so that a high-Q part's loss fits as well as its L.
    prev = list(targets)
    g = [0.0] * len(poles)
    for _ in range(4):
        cols = [[] for _ in poles]
        b = []
        for w, z, zp in zip(ws, targets, prev):
            for k, wk in enumerate(poles):
                v = -zp * z * wk / (1j * w + wk)
                cols[k] += [v.real / z.real, v.imag / abs(z)]
            b += [(-zp).real / z.real, (-zp).imag / abs(z)]
        # DC resistance held by a heavily weighted row.
        for k in range(len(poles)):
            cols[k].append(1e3 * r_dc)
        b.append(1e3)
        g = nnls(cols, b)
        if not any(g):
            break
        prev = [network(g, w) for w in ws]
    out = []
    for gk, wk in zip(g, poles):
        if gk > 0.0:
            rk = 1.0 / gk
            out.append((rk, rk / wk))
    return out


def fit_error(z_of_w, branches, f_lo=1e6, f_hi=20e9):
    """Largest deviation of the branch network: R relative to R, X relative to |Z|."""
    worst = 0.0
    for m in range(60):
        w = TWO_PI * f_lo * (f_hi / f_lo) ** (m / 59.0)
        z = 1.0 / sum(1.0 / (r + 1j * w * l) for r, l in branches)
        t = z_of_w(w)
        worst = max(worst, abs(z.real - t.real) / t.real, abs(z.imag - t.imag) / abs(t))
    return worst


# ---------------------------------------------------------------- circuits

def branch_row_impedance(rp, cp, branches, w):
    """Impedance of a branch-model row; branches are (L, R, C) with C = 0 for none."""
    y = 1.0 / rp + 1j * w * cp
    for l, r, c in branches:
        z = r + 1j * w * l
        if c > 0:
            z += 1.0 / (1j * w * c)
        y += 1.0 / z
    return 1.0 / y


def wideband_impedance(r2, r1, c, l, rs, f):
    w = TWO_PI * f
    zl = 1j * w * l + rs * math.sqrt(max(f, 0.0))
    zc = r2 + 1.0 / (1j * w * c)
    return r1 + zl * zc / (zl + zc)


def apparent_l(z, f):
    return z.imag / (TWO_PI * f)


def test_frequency(s: Series, l_h, c):
    srf = 1.0 / (TWO_PI * math.sqrt(l_h * c))
    return min(s.f_test, srf / 10.0)


def branch_row(s: Series, key_nh: float, width: int, cap_nodes: int):
    """Cells of one branch-model row: [(key, Rp, Cp), (L, R, C), ...]."""
    l_h = key_nh * 1e-9
    wd = winding(s, l_h)
    use_res = (key_nh >= s.res_branch_min_nH and cap_nodes > 0 and width - 1 >= 5)
    rl_count = min(width - 1 - (1 if use_res else 0), 6)
    fit = fit_branches(lambda w: series_impedance(wd, s.r_term, l_h, w), wd.r_dc, l_h, rl_count)
    branches = sorted((lk, rk, 0.0) for rk, lk in fit)  # the main current path first
    c_tot = wd.c
    cp = c_tot
    if use_res:
        ci = s.res_share * c_tot
        cp = c_tot - ci
        w_srf = 1.0 / math.sqrt(l_h * c_tot)
        li = 1.0 / ((s.res_ratio * w_srf) ** 2 * ci)
        ri = math.sqrt(li / ci) / s.res_q
        branches.append((li, ri, ci))
    rp = s.q_res * math.sqrt(l_h / c_tot)
    f_t = test_frequency(s, l_h, c_tot)
    for _ in range(6):
        la = apparent_l(branch_row_impedance(rp, cp, branches, TWO_PI * f_t), f_t)
        k = l_h / la
        branches = [(l * k, r, c) for l, r, c in branches]
    cells = [(key_nh, rp, cp)] + [(l, r, c) for l, r, c in branches]
    if len(cells) < width:
        cells.append((-1.0, 0.0, 0.0))
    while len(cells) < width:
        cells.append((0.0, 0.0, 0.0))
    return cells


def wideband_row(s: Series, key_h: float, l_is_key: bool):
    """(R2, R1, C, L, Rs) of one wideband-model row."""
    wd = winding(s, key_h)
    c = wd.c
    w_srf = 1.0 / math.sqrt(key_h * c)
    r2 = s.k_c / (w_srf * c)
    r1 = wd.r_dc
    rs = wd.p * wd.r_wire * math.sqrt(math.pi * wd.tau)
    l = key_h
    if not l_is_key:
        f_t = test_frequency(s, key_h, c)
        for _ in range(6):
            la = apparent_l(wideband_impedance(r2, r1, c, l, rs, f_t), f_t)
            l *= key_h / la
    return r2, r1, c, l, rs


# ---------------------------------------------------------------- checks

def sweep_summary(z_of_f, f_lo, f_hi, points=400):
    """First self-resonance (|Z| peak with phase crossing) and Q at a tenth of it."""
    fs = [f_lo * (f_hi / f_lo) ** (i / (points - 1)) for i in range(points)]
    zs = [z_of_f(f) for f in fs]
    srf = None
    for i in range(1, points):
        if zs[i - 1].imag > 0 >= zs[i].imag:
            srf = fs[i]
            break
    return srf, fs, zs
