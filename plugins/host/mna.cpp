/*
 * Turns a recorded list of circuit elements into one complex impedance by nodal analysis, and an
 * impedance into S-parameters. portImpedance stamps the elements into a dense matrix, takes port 2
 * as the 0 V reference and has solveDense find the voltage at port 1. The two fixture functions
 * don't touch the solver and need only a finished z.
 */
#include "mna.h"

#include <cmath>
#include <numbers>

namespace comphost {

// Gaussian elimination in place on a row-major matrix: a is overwritten, and b goes in as the
// right-hand side and comes out as the solution. On false both may be partly reduced, so b must
// not be read.
bool solveDense(std::vector<Complex> &a, std::vector<Complex> &b, int n)
{
    auto at = [&](int r, int c) -> Complex & { return a[std::size_t(r) * std::size_t(n) + std::size_t(c)]; };
    for (int k = 0; k < n; ++k) {
        // Row swaps are needed even for sound circuits: a lone inductor gives the rows [0, 1] and
        // [-1, jwL], whose first diagonal is zero until they are exchanged.
        int p = k;
        for (int r = k + 1; r < n; ++r)
            if (std::abs(at(r, k)) > std::abs(at(p, k)))
                p = r;
        // The negated test also stops on a NaN pivot, which a comparison with zero would let
        // through.
        if (!(std::abs(at(p, k)) > 0.0))
            return false;
        if (p != k) {
            for (int c = 0; c < n; ++c)
                std::swap(at(k, c), at(p, c));
            std::swap(b[std::size_t(k)], b[std::size_t(p)]);
        }
        for (int r = k + 1; r < n; ++r) {
            const Complex f = at(r, k) / at(k, k);
            if (f == Complex(0.0))
                continue;
            for (int c = k; c < n; ++c)
                at(r, c) -= f * at(k, c);
            b[std::size_t(r)] -= f * b[std::size_t(k)];
        }
    }
    for (int k = n - 1; k >= 0; --k) {
        Complex s = b[std::size_t(k)];
        for (int c = k + 1; c < n; ++c)
            s -= at(k, c) * b[std::size_t(c)];
        b[std::size_t(k)] = s / at(k, k);
    }
    return true;
}

PortImpedance portImpedance(const std::vector<Element> &elements, int nodeCount, int nodeBase,
                            double frequency)
{
    PortImpedance out;
    const int n = nodeCount;
    if (n < 2) {
        out.error = "a two-port needs two nodes";
        return out;
    }
    const double w = 2.0 * std::numbers::pi * frequency;
    std::vector<Complex> m(std::size_t(n) * std::size_t(n));
    bool bad = false;
    // -1: ground; -2: outside the instance.
    auto index = [&](int32_t host) {
        const int i = host - nodeBase;
        if (i >= 0 && i < n)
            return i;
        if (host == 0 && nodeBase > 0)
            return -1;
        // Only flagged here and reported after the loop; until then add() skips -2 just as it
        // skips ground.
        bad = true;
        return -2;
    };
    auto add = [&](int r, int c, Complex v) {
        // Ground has no row or column, so an element tied to it leaves only the other node's
        // diagonal term.
        if (r >= 0 && c >= 0)
            m[std::size_t(r) * std::size_t(n) + std::size_t(c)] += v;
    };
    auto admittance = [&](int a, int b, Complex y) {
        add(a, a, y);
        add(b, b, y);
        add(a, b, -y);
        add(b, a, -y);
    };
    for (const Element &e : elements) {
        switch (e.kind) {
        case ElementKind::Entry:
            add(index(e.a), index(e.b), Complex(e.value, e.extra));
            break;
        case ElementKind::Resistor:
            if (e.value == 0.0) {
                out.error = "zero resistance";
                return out;
            }
            admittance(index(e.a), index(e.b), 1.0 / e.value);
            break;
        case ElementKind::Capacitor:
            admittance(index(e.a), index(e.b), Complex(0.0, w * e.value));
            break;
        case ElementKind::Inductor: {
            // Branch row: -Va + Vb + jwL*I (+ R*I from the diagonal entries) = 0.
            const int a = index(e.a), b = index(e.b), k = index(e.branch);
            // Ground can't hold a branch current, so -1 is refused here along with -2.
            if (k < 0) {
                bad = true;
                break;
            }
            add(a, k, 1.0);
            add(b, k, -1.0);
            add(k, a, -1.0);
            add(k, b, 1.0);
            add(k, k, Complex(0.0, w * e.value));
            break;
        }
        default:
            break;
        }
    }
    if (bad) {
        out.error = "the plug-in used a node outside the instance";
        return out;
    }
    // Port 2 is the reference: drop its row and column, drive 1 A into port 1.
    const int r = n - 1;
    // A lone 50 ohm resistor leaves the 1 by 1 matrix [0.02]; solving for 1 A gives 50 V, so z is
    // 50 ohm.
    std::vector<Complex> red(std::size_t(r) * std::size_t(r));
    auto keep = [](int i) { return i == 0 ? 0 : i - 1; };
    for (int i = 0; i < n; ++i) {
        if (i == 1)
            continue;
        for (int j = 0; j < n; ++j) {
            if (j == 1)
                continue;
            red[std::size_t(keep(i)) * std::size_t(r) + std::size_t(keep(j))] =
                m[std::size_t(i) * std::size_t(n) + std::size_t(j)];
        }
    }
    std::vector<Complex> rhs(static_cast<std::size_t>(r));
    rhs[0] = 1.0;
    if (!solveDense(red, rhs, r)) {
        out.error = "singular circuit (a node is left unconnected)";
        return out;
    }
    out.ok = true;
    out.z = rhs[0];
    return out;
}

// With z = 100 and z0 = 50, d is 200 and both S11 and S21 are 0.5; z = 0 gives a perfect through,
// S11 = 0 and S21 = 1.
FixtureS seriesThrough(Complex z, double z0)
{
    const Complex d = z + 2.0 * z0;
    return {z / d, 2.0 * z0 / d};
}

// With z = 25 and z0 = 50, d is 100, S11 is -0.5 and S21 is 0.5; z = 0 shorts the line, S11 = -1
// and S21 = 0.
FixtureS shuntToGround(Complex z, double z0)
{
    const Complex d = 2.0 * z + z0;
    return {-z0 / d, 2.0 * z / d};
}

} // namespace comphost
