/*
 * Solves a small R, L, C network for its impedance at one frequency and, built on that, replaces
 * the network by a chain of positive elements. The fit samples the original impedance on a log
 * grid, finds the term strengths by weighted non-negative least squares and turns each surviving
 * term into one section of the chain. The finished chain goes back through the same impedance
 * solver, so the reported errors describe the circuit itself and not the residual of the fit.
 */
#include "circuitfit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "nnls.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Gaussian elimination with partial pivoting; false on a vanishing pivot.
template <class T> bool solve(std::vector<T>& a, std::vector<T>& b, std::size_t n)
{
    // The largest entry sets the scale of the pivot test, so the test does not depend on the units
    // of the matrix.
    double scale = 0;
    for (const T& v : a)
        scale = std::max(scale, std::abs(v));
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t p = k;
        for (std::size_t i = k + 1; i < n; ++i)
            if (std::abs(a[i * n + k]) > std::abs(a[p * n + k]))
                p = i;
        // The negated comparison also refuses a NaN pivot and an all-zero matrix, where both sides
        // are 0.
        if (!(std::abs(a[p * n + k]) > scale * 1e-18))
            return false;
        if (p != k) {
            for (std::size_t j = 0; j < n; ++j)
                std::swap(a[k * n + j], a[p * n + j]);
            std::swap(b[k], b[p]);
        }
        for (std::size_t i = k + 1; i < n; ++i) {
            const T f = a[i * n + k] / a[k * n + k];
            for (std::size_t j = k; j < n; ++j)
                a[i * n + j] -= f * a[k * n + j];
            b[i] -= f * b[k];
        }
    }
    for (std::size_t i = n; i-- > 0;) {
        T s = b[i];
        for (std::size_t j = i + 1; j < n; ++j)
            s -= a[i * n + j] * b[j];
        b[i] = s / a[i * n + i];
    }
    return true;
}

// Samples 400 log-spaced frequencies, both ends included. One failed solve makes both errors
// infinite, so an unsolvable circuit cannot pass for a good match.
void worstError(const FlatCircuit& want, const FlatCircuit& got, double fa, double fb, double& mag, double& phase)
{
    mag = phase = 0;
    const int n = 400;
    for (int i = 0; i < n; ++i) {
        const double f = fa * std::pow(fb / fa, double(i) / (n - 1));
        std::complex<double> zw, zg;
        if (!circuitImpedance(want, f, zw) || !circuitImpedance(got, f, zg)) {
            mag = phase = INFINITY;
            return;
        }
        mag = std::max(mag, std::fabs(std::abs(zg) / std::abs(zw) - 1));
        // The angle of the ratio stays right across the cut at 180 degrees: 179 against -179 gives
        // 2 degrees, where subtracting the angles would give 358.
        phase = std::max(phase, std::fabs(std::arg(zg / zw)) * 180 / M_PI);
    }
}

} // namespace

// Node 0 is the reference and has no row, node i sits in row i - 1, and each inductor adds its
// current as an unknown after the voltages. Three nodes and one inductor make a 3 by 3 system with
// the current at index 2.
bool circuitImpedance(const FlatCircuit& c, double f, std::complex<double>& Z)
{
    using C = std::complex<double>;
    const C s(0, kTwoPi * f);
    const std::size_t nv = c.nodes - 1;
    std::vector<std::size_t> branch(c.elements.size(), 0);
    std::size_t n = nv;
    for (std::size_t e = 0; e < c.elements.size(); ++e)
        if (c.elements[e].kind == 'L')
            branch[e] = n++;
    std::vector<C> a(n * n, 0.0), b(n, 0.0);
    auto A = [&](std::size_t r, std::size_t col) -> C& { return a[r * n + col]; };
    for (std::size_t e = 0; e < c.elements.size(); ++e) {
        const FlatCircuit::Element& el = c.elements[e];
        if (el.kind == 'L') {
            const std::size_t k = branch[e];
            if (el.a) {
                A(el.a - 1, k) += 1.0;
                A(k, el.a - 1) += 1.0;
            }
            if (el.b) {
                A(el.b - 1, k) -= 1.0;
                A(k, el.b - 1) -= 1.0;
            }
            // Together with the two voltage entries this row reads Va - Vb - s L I = 0. Having the
            // current as an unknown lets a coupling be a plain -s M between two such rows.
            A(k, k) -= s * el.value;
            continue;
        }
        const C y = el.kind == 'R' ? C(1 / el.value) : s * el.value;
        if (el.a)
            A(el.a - 1, el.a - 1) += y;
        if (el.b)
            A(el.b - 1, el.b - 1) += y;
        if (el.a && el.b) {
            A(el.a - 1, el.b - 1) -= y;
            A(el.b - 1, el.a - 1) -= y;
        }
    }
    for (const FlatCircuit::Coupling& m : c.couplings) {
        // The absolute value keeps the root real when one inductance is negative. Both indices
        // must name inductors: branch[] is 0 for other elements, which is the row of node 1.
        const double M = m.k * std::sqrt(std::fabs(c.elements[m.first].value * c.elements[m.second].value));
        A(branch[m.first], branch[m.second]) -= s * M;
        A(branch[m.second], branch[m.first]) -= s * M;
    }
    if (n == 0)
        return false;
    b[0] = 1.0; // one ampere into terminal 1
    if (!solve(a, b, n) || !std::isfinite(b[0].real()) || !std::isfinite(b[0].imag()))
        return false;
    Z = b[0];
    return true;
}

bool fitPassive(const FlatCircuit& c, double fa, double fb, PassiveFit& out, std::string& reason)
{
    out = PassiveFit();
    const double lo = fa / 10, hi = fb * 10;
    out.fitLow = lo;
    out.fitHigh = hi;
    // 60 points a decade for the fit; poles at 4 a decade, ends included.
    const double decades = std::log10(hi / lo);
    // For 1 to 10 GHz the fit spans 0.1 to 100 GHz, 3 decades, giving 181 points and 13 poles.
    // Even fa = fb leaves 2 decades, so the divisions by count - 1 below stay defined.
    const std::size_t points = (std::size_t)std::ceil(60 * decades) + 1;
    const std::size_t poles = (std::size_t)std::ceil(4 * decades) + 1;
    std::vector<double> f(points);
    std::vector<std::complex<double>> Z(points);
    for (std::size_t i = 0; i < points; ++i) {
        f[i] = lo * std::pow(hi / lo, double(i) / (points - 1));
        if (!circuitImpedance(c, f[i], Z[i]) || std::abs(Z[i]) == 0) {
            reason = "its impedance cannot be solved at " + std::to_string(f[i]) + " Hz";
            return false;
        }
    }
    std::vector<double> pole(poles);
    for (std::size_t k = 0; k < poles; ++k)
        pole[k] = kTwoPi * lo * std::pow(hi / lo, double(k) / (poles - 1));
    // Columns: R0, L0, D, then the R||L and R||C poles.
    const std::size_t n = 3 + 2 * poles, m = 2 * points;
    // A is stored column by column. Real and imaginary parts take separate rows, i and points + i,
    // which keeps the unknowns real.
    std::vector<double> A(m * n), b(m);
    for (std::size_t i = 0; i < points; ++i) {
        const std::complex<double> s(0, kTwoPi * f[i]);
        // Relative error; the widening decades count a tenth, so that the fit
        // stays sane there without spending its accuracy on them.
        const bool inside = f[i] >= fa * (1 - 1e-9) && f[i] <= fb * (1 + 1e-9);
        const double w = (inside ? 1.0 : 0.1) / std::abs(Z[i]);
        auto set = [&](std::size_t j, std::complex<double> v) {
            A[j * m + i] = w * v.real();
            A[j * m + points + i] = w * v.imag();
        };
        set(0, 1.0);
        set(1, s);
        set(2, 1.0 / s);
        for (std::size_t k = 0; k < poles; ++k) {
            set(3 + k, s / (s + pole[k]));
            set(3 + poles + k, 1.0 / (s + pole[k]));
        }
        b[i] = w * Z[i].real();
        b[points + i] = w * Z[i].imag();
    }
    // Columns such as s and 1 / s differ by many powers of ten, so each is brought to unit length
    // before the solve.
    std::vector<double> norm(n, 0.0);
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t i = 0; i < m; ++i)
            norm[j] += A[j * m + i] * A[j * m + i];
        norm[j] = std::sqrt(norm[j]);
        for (std::size_t i = 0; i < m; ++i)
            A[j * m + i] /= norm[j];
    }
    std::vector<double> x = nonNegativeLeastSquares(A, b, m, n);
    // A term far below the rest would only add an extreme element value
    // (a farad-sized C of a vanishing D) that spoils the factorisation.
    double size = 0;
    for (double v : b)
        size += v * v;
    // With unit columns x[j] is the length of the term's own contribution and compares directly
    // with that of b; the division by norm[j] has to follow the test.
    for (std::size_t j = 0; j < n; ++j)
        x[j] = x[j] > 1e-9 * std::sqrt(size) ? x[j] / norm[j] : 0;

    // The chain from terminal 1 (node 1) to terminal 2 (node 0).
    FlatCircuit& fc = out.circuit;
    std::vector<std::vector<FlatCircuit::Element>> sections;
    if (x[0] > 0)
        sections.push_back({{'R', 0, 0, x[0]}});
    if (x[1] > 0)
        sections.push_back({{'L', 0, 0, x[1]}});
    if (x[2] > 0)
        sections.push_back({{'C', 0, 0, 1 / x[2]}});
    for (std::size_t k = 0; k < poles; ++k) {
        // R s / (s + p) is R beside L = R / p, and D / (s + p) is C = 1 / D beside R = D / p. D =
        // 1e12 with p = 1e9 gives 1000 ohm beside 1 pF.
        if (const double R = x[3 + k]; R > 0)
            sections.push_back({{'R', 0, 0, R}, {'L', 0, 0, R / pole[k]}});
        if (const double D = x[3 + poles + k]; D > 0)
            sections.push_back({{'R', 0, 0, D / pole[k]}, {'C', 0, 0, 1 / D}});
    }
    if (sections.empty()) {
        reason = "the fit keeps no term";
        return false;
    }
    fc.nodes = 1 + (unsigned)sections.size();
    for (std::size_t i = 0; i < sections.size(); ++i)
        for (FlatCircuit::Element el : sections[i]) {
            // Three sections run 1-2, 2-3 and 3-0. Both elements of a pair get the same nodes and
            // so lie in parallel.
            el.a = i == 0 ? 1u : (unsigned)(i + 1);
            el.b = i + 1 == sections.size() ? 0u : (unsigned)(i + 2);
            fc.elements.push_back(el);
        }
    out.sections = (unsigned)sections.size();
    // The result is true however large these errors are, so the caller has to judge them.
    worstError(c, fc, fa, fb, out.magError, out.phaseError);
    worstError(c, fc, lo, hi, out.wideMagError, out.widePhaseError);
    return true;
}
