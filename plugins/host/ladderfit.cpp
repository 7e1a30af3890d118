#include "ladderfit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace comphost {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Corners per decade; two keep the ripple of the resistance well below 1 %.
constexpr double kCornersPerDecade = 2.0;
// Reweighting rounds, and the deviation below which a point counts as met.
constexpr int kRounds = 12;
constexpr double kFloor = 1e-4;
// Inductor Q (wL / R of the branch) from which a point has its full weight.
constexpr double kFullWeightQ = 50.0;

// First-order change of |Z| (relative) and of Q (relative to max(|Q|, 1))
// of the part when its impedance changes by dz.
struct Deviation {
    double magnitude, q;
};

Deviation deviation(const FitPoint &p, Complex dz)
{
    const Complex z = p.part;
    const double r = z.real(), x = z.imag();
    const double q = x / r;
    const double dq = (dz.imag() * r - x * dz.real()) / (r * r);
    return {(std::conj(z) * dz).real() / std::norm(z), dq / std::max(std::fabs(q), 1.0)};
}

// Row-major m x n matrix.
struct Matrix {
    std::size_t m, n;
    std::vector<double> v;
    double &operator()(std::size_t i, std::size_t j) { return v[i * n + j]; }
    double operator()(std::size_t i, std::size_t j) const { return v[i * n + j]; }
};

// Least squares over the columns in `active` by Householder QR; the other
// entries of the result are 0.
std::vector<double> leastSquares(const Matrix &a, const std::vector<double> &b,
                                 const std::vector<std::size_t> &active)
{
    const std::size_t m = a.m, p = active.size();
    Matrix q{m, p, std::vector<double>(m * p)};
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = 0; j < p; ++j)
            q(i, j) = a(i, active[j]);
    std::vector<double> y = b;
    const std::size_t steps = std::min(p, m);
    for (std::size_t k = 0; k < steps; ++k) {
        double norm = 0.0;
        for (std::size_t i = k; i < m; ++i)
            norm += q(i, k) * q(i, k);
        norm = std::sqrt(norm);
        if (norm == 0.0)
            continue;
        std::vector<double> v(m - k);
        for (std::size_t i = k; i < m; ++i)
            v[i - k] = q(i, k);
        v[0] -= q(k, k) > 0 ? -norm : norm;
        double vv = 0.0;
        for (double x : v)
            vv += x * x;
        if (vv == 0.0)
            continue;
        // Reflect the remaining columns and the right-hand side.
        auto reflect = [&](auto &&element) {
            double s = 0.0;
            for (std::size_t i = k; i < m; ++i)
                s += v[i - k] * element(i);
            s = 2.0 * s / vv;
            for (std::size_t i = k; i < m; ++i)
                element(i) -= s * v[i - k];
        };
        for (std::size_t j = k; j < p; ++j)
            reflect([&](std::size_t i) -> double & { return q(i, j); });
        reflect([&](std::size_t i) -> double & { return y[i]; });
    }
    std::vector<double> z(p, 0.0);
    for (std::size_t k = steps; k-- > 0;) {
        double s = y[k];
        for (std::size_t j = k + 1; j < p; ++j)
            s -= q(k, j) * z[j];
        z[k] = q(k, k) != 0.0 ? s / q(k, k) : 0.0;
    }
    std::vector<double> x(a.n, 0.0);
    for (std::size_t j = 0; j < p; ++j)
        x[active[j]] = z[j];
    return x;
}

std::vector<double> nonNegative(const Matrix &a, const std::vector<double> &b)
{
    const std::size_t m = a.m, n = a.n;
    std::vector<double> x(n, 0.0);
    std::vector<bool> inSet(n, false);
    // A^T (b - A x): the direction in which the residual falls.
    auto gradient = [&] {
        std::vector<double> r = b, w(n, 0.0);
        for (std::size_t i = 0; i < m; ++i)
            for (std::size_t j = 0; j < n; ++j)
                r[i] -= a(i, j) * x[j];
        for (std::size_t i = 0; i < m; ++i)
            for (std::size_t j = 0; j < n; ++j)
                w[j] += a(i, j) * r[i];
        return w;
    };
    for (std::size_t outer = 0; outer < 3 * n; ++outer) {
        const std::vector<double> w = gradient();
        double wmax = 0.0;
        for (double g : w)
            wmax = std::max(wmax, std::fabs(g));
        std::size_t best = n;
        for (std::size_t j = 0; j < n; ++j)
            if (!inSet[j] && w[j] > 1e-12 * wmax && (best == n || w[j] > w[best]))
                best = j;
        if (best == n)
            break;
        inSet[best] = true;
        for (std::size_t inner = 0; inner < 3 * n; ++inner) {
            std::vector<std::size_t> active;
            for (std::size_t j = 0; j < n; ++j)
                if (inSet[j])
                    active.push_back(j);
            const std::vector<double> z = leastSquares(a, b, active);
            bool positive = true;
            for (std::size_t j : active)
                positive = positive && z[j] > 0.0;
            if (positive) {
                x = z;
                break;
            }
            // Step towards z until the first variable reaches zero; drop it.
            double step = 1.0;
            for (std::size_t j : active)
                if (z[j] <= 0.0)
                    step = std::min(step, x[j] / (x[j] - z[j]));
            for (std::size_t j = 0; j < n; ++j)
                x[j] += step * (z[j] - x[j]);
            for (std::size_t j : active)
                if (x[j] <= 0.0) {
                    x[j] = 0.0;
                    inSet[j] = false;
                }
        }
    }
    return x;
}

} // namespace

std::vector<double> nonNegativeLeastSquares(const std::vector<double> &a, int m, int n,
                                            const std::vector<double> &b)
{
    return nonNegative(Matrix{std::size_t(m), std::size_t(n), a}, b);
}

Complex ladderImpedance(const SeriesLadder &ladder, double frequency)
{
    const double w = kTwoPi * frequency;
    Complex z(ladder.r0, w * ladder.l0);
    for (const auto &s : ladder.sections) {
        const Complex jwl(0.0, w * s.l);
        z += s.r * jwl / (s.r + jwl);
    }
    return z;
}

SeriesLadder fitSeriesLadder(const std::vector<FitPoint> &points, double fmin, double fmax)
{
    // Unknowns: R0, L0, then R_k of sections with fixed corners fc_k; section
    // k is R_k * (jf/fc_k) / (1 + jf/fc_k), linear in R_k.
    std::vector<double> corners;
    const double decades = std::log10(fmax / fmin);
    const int nc = std::max(1, int(std::ceil(decades * kCornersPerDecade)) + 1);
    for (int k = 0; k < nc; ++k)
        corners.push_back(fmin * std::pow(10.0, decades * double(k) / double(std::max(1, nc - 1))));
    const std::size_t n = 2 + corners.size(), m = 2 * points.size();

    // Rows: the |Z| and Q deviations of every point, linear in the unknowns.
    Matrix rows{m, n, std::vector<double>(m * n, 0.0)};
    std::vector<double> rhs(m, 0.0);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const FitPoint &p = points[i];
        std::vector<Complex> basis{Complex(1.0, 0.0), Complex(0.0, kTwoPi * p.frequency)};
        for (double fc : corners) {
            const Complex jx(0.0, p.frequency / fc);
            basis.push_back(jx / (1.0 + jx));
        }
        for (std::size_t j = 0; j < n; ++j) {
            const Deviation d = deviation(p, p.gain * basis[j]);
            rows(2 * i, j) = d.magnitude;
            rows(2 * i + 1, j) = d.q;
        }
        const Deviation t = deviation(p, p.gain * p.target);
        rhs[2 * i] = t.magnitude;
        rhs[2 * i + 1] = t.q;
    }

    // Where the inductor's own Q is low no R-L network follows the model (see
    // the header); those points count less.
    std::vector<double> base(m, 1.0), x(n, 0.0);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Complex t = points[i].target;
        const double q = t.real() > 0.0 ? t.imag() / t.real() : kFullWeightQ;
        base[2 * i] = base[2 * i + 1] = std::clamp(q / kFullWeightQ, 1e-3, 1.0);
    }
    std::vector<double> weight = base;
    // Least absolute deviations by reweighted least squares: the points that
    // a ladder can follow are met closely, and those it cannot follow do not
    // pull the rest away.
    for (int round = 0; round < kRounds; ++round) {
        Matrix a = rows;
        std::vector<double> b = rhs, scale(n, 1.0);
        for (std::size_t i = 0; i < m; ++i) {
            for (std::size_t j = 0; j < n; ++j)
                a(i, j) *= weight[i];
            b[i] *= weight[i];
        }
        // Equal column norms keep the solver well conditioned (L0 is ~1e-9).
        for (std::size_t j = 0; j < n; ++j) {
            double s = 0.0;
            for (std::size_t i = 0; i < m; ++i)
                s += a(i, j) * a(i, j);
            scale[j] = s > 0.0 ? 1.0 / std::sqrt(s) : 1.0;
            for (std::size_t i = 0; i < m; ++i)
                a(i, j) *= scale[j];
        }
        x = nonNegative(a, b);
        for (std::size_t j = 0; j < n; ++j)
            x[j] *= scale[j];
        for (std::size_t i = 0; i < m; ++i) {
            double e = -rhs[i];
            for (std::size_t j = 0; j < n; ++j)
                e += rows(i, j) * x[j];
            weight[i] = base[i] / std::sqrt(std::max(std::fabs(e), kFloor));
        }
    }

    SeriesLadder out;
    out.r0 = x[0];
    out.l0 = x[1];
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const double r = x[2 + k];
        if (r > 0.0)
            out.sections.push_back({r, r / (kTwoPi * corners[k])});
    }
    return out;
}

} // namespace comphost
