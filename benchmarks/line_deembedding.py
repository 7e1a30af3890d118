"""Two-port de-embedding of a line's extra length from two through-lines.

Runs of lengths L and 2L between their reference planes give S(L) and
S(2L); with transfer matrices T(2L) = T(L) T(extra), so T(extra) =
T(L)^-1 T(2L), turned back into S and set against an ideal line of the
measured gamma and Z0, normalised as the runs were.
"""
import numpy as np


def s_matrices(d):
    """The 2x2 S-matrices of a result, shape (F, 2, 2)."""
    v = d.variables
    s = np.empty((len(d.frequency), 2, 2), complex)
    s[:, 0, 0], s[:, 0, 1], s[:, 1, 0], s[:, 1, 1] = v["S11"], v["S12"], v["S21"], v["S22"]
    return s


def s_to_t(s):
    """[b1, a1] = T [a2, b2]."""
    s11, s12, s21, s22 = s[:, 0, 0], s[:, 0, 1], s[:, 1, 0], s[:, 1, 1]
    t = np.empty_like(s)
    t[:, 0, 0] = (s12 * s21 - s11 * s22) / s21
    t[:, 0, 1] = s11 / s21
    t[:, 1, 0] = -s22 / s21
    t[:, 1, 1] = 1 / s21
    return t


def t_to_s(t):
    t11, t12, t21, t22 = t[:, 0, 0], t[:, 0, 1], t[:, 1, 0], t[:, 1, 1]
    s = np.empty_like(t)
    s[:, 0, 0] = t12 / t22
    s[:, 0, 1] = (t11 * t22 - t12 * t21) / t22
    s[:, 1, 0] = 1 / t22
    s[:, 1, 1] = -t21 / t22
    return s


def extra_length(s_short, s_long):
    """S of what the longer through-line has beyond the shorter one."""
    return t_to_s(np.linalg.solve(s_to_t(s_short), s_to_t(s_long)))


def ideal_line(gamma, z0, length, reference):
    """S of a uniform line of gamma, z0 (arrays over frequency) between
    planes of the reference resistance (a number, or None: z0 itself)."""
    p = np.exp(-gamma * length)
    r = np.zeros_like(z0) if reference is None else (z0 - reference) / (z0 + reference)
    den = 1 - r * r * p * p
    s = np.empty((len(gamma), 2, 2), complex)
    s[:, 0, 0] = s[:, 1, 1] = r * (1 - p * p) / den
    s[:, 0, 1] = s[:, 1, 0] = p * (1 - r * r) / den
    return s


def compare(extra, ideal):
    """Max |dS| per entry (S11, S21, S12, S22), and the largest phase error of
    S21 and S12 in degrees."""
    d = np.abs(extra - ideal)
    entries = [np.max(d[:, i, j]) for i, j in ((0, 0), (1, 0), (0, 1), (1, 1))]
    phase = max(np.max(np.abs(np.degrees(np.angle(extra[:, i, j] / ideal[:, i, j])))) for i, j in ((1, 0), (0, 1)))
    return entries, phase


def report(label, d_short, d_long, gamma, z0, length, reference):
    """One printed line: the extra length against the ideal line."""
    extra = extra_length(s_matrices(d_short), s_matrices(d_long))
    entries, phase = compare(extra, ideal_line(gamma, z0, length, reference))
    return ("de-embedding %s: the extra %g mm, T(short)^-1 T(long), against the ideal line: max |dS11| %.4f, "
            "|dS21| %.4f, |dS12| %.4f, |dS22| %.4f; max phase error of S21, S12 %.2f deg"
            % (label, length * 1e3, entries[0], entries[1], entries[2], entries[3], phase))


if __name__ == "__main__":
    # Self-check on ideal lines: the extra length of two cascaded ideal
    # lines is the ideal line itself.
    f = np.linspace(1e9, 10e9, 10)
    gamma = 0.3 + 1j * 2 * np.pi * f * np.sqrt(2.2) / 299792458.0
    z0 = np.full(len(f), 47.0 + 0.5j)

    class D:
        pass

    def result(length):
        d, s = D(), ideal_line(gamma, z0, length, 50.0)
        d.frequency = f
        d.variables = {"S11": s[:, 0, 0], "S12": s[:, 0, 1], "S21": s[:, 1, 0], "S22": s[:, 1, 1]}
        return d
    print(report("self-check", result(0.02), result(0.04), gamma, z0, 0.02, 50.0))
