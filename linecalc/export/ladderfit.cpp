/*
 * Approximates a sampled complex curve by a constant, a slope and first-order terms. The corners
 * are fixed beforehand, so only linear coefficients remain to be found, and keeping them
 * non-negative lets each one become a resistor, inductor, conductance or capacitor of non-negative
 * value. fitFoster turns the samples into a weighted real system, nonNegativeLeastSquares decides
 * which coefficients may differ from zero, and leastSquares solves for the chosen ones. evaluate
 * goes the other way, from a finished fit back to the curve. No state survives between calls.
 */
#include "ladderfit.h"

#include <algorithm>
#include <cmath>

namespace lineexport {

namespace {

// Corners per decade: three keep the ripple of the fitted loss well below 1 %.
constexpr double cornersPerDecade = 3.0;

// Least squares over the columns `active` (Householder QR); other entries 0.
std::vector<double> leastSquares(const std::vector<double> &a, int m, int n, const std::vector<double> &b,
                                 const std::vector<int> &active)
{
    const int p = int(active.size());
    // Works on copies, since the reflections below overwrite both the matrix and the right-hand
    // side.
    std::vector<double> q(size_t(m) * p), y = b;
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < p; ++j)
            q[size_t(i) * p + j] = a[size_t(i) * n + active[size_t(j)]];
    auto at = [&](int i, int j) -> double & { return q[size_t(i) * p + j]; };
    const int steps = std::min(p, m);
    for (int k = 0; k < steps; ++k) {
        double norm = 0;
        for (int i = k; i < m; ++i)
            norm += at(i, k) * at(i, k);
        norm = std::sqrt(norm);
        // A column that is already zero from row k down needs no reflection, and skipping it
        // avoids dividing by vv = 0.
        if (norm == 0)
            continue;
        std::vector<double> v(size_t(m - k));
        for (int i = k; i < m; ++i)
            v[size_t(i - k)] = at(i, k);
        // Taking the sign of the diagonal element makes the two add rather than cancel, so v[0]
        // keeps its precision and vv stays above zero.
        v[0] += at(k, k) > 0 ? norm : -norm;
        double vv = 0;
        for (const double x : v)
            vv += x * x;
        auto reflect = [&](auto &&element) {
            double s = 0;
            for (int i = k; i < m; ++i)
                s += v[size_t(i - k)] * element(i);
            s = 2 * s / vv;
            for (int i = k; i < m; ++i)
                element(i) -= s * v[size_t(i - k)];
        };
        // Column k is reflected too, which leaves the diagonal element that the back substitution
        // divides by. v is a separate copy, so overwriting the column does not disturb it.
        for (int j = k; j < p; ++j)
            reflect([&](int i) -> double & { return at(i, j); });
        reflect([&](int i) -> double & { return y[size_t(i)]; });
    }
    std::vector<double> z(size_t(p), 0.0);
    for (int k = steps; k-- > 0;) {
        double s = y[size_t(k)];
        for (int j = k + 1; j < p; ++j)
            s -= at(k, j) * z[size_t(j)];
        // An unknown whose pivot is exactly zero is set to 0 instead of dividing by it.
        z[size_t(k)] = at(k, k) != 0 ? s / at(k, k) : 0;
    }
    std::vector<double> x(size_t(n), 0.0);
    for (int j = 0; j < p; ++j)
        x[size_t(active[size_t(j)])] = z[size_t(j)];
    return x;
}

} // namespace

std::vector<double> nonNegativeLeastSquares(const std::vector<double> &a, int m, int n, const std::vector<double> &b)
{
    std::vector<double> x(size_t(n), 0.0);
    std::vector<bool> inSet(size_t(n), false);
    // Each outer pass admits one more variable; the cap of 3 n ends the search even if rounding
    // makes variables enter and leave repeatedly.
    for (int outer = 0; outer < 3 * n; ++outer) {
        // A^T (b - A x): where the residual falls.
        std::vector<double> r = b, w(size_t(n), 0.0);
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < n; ++j)
                r[size_t(i)] -= a[size_t(i) * n + j] * x[size_t(j)];
        double wmax = 0;
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < n; ++j)
                w[size_t(j)] += a[size_t(i) * n + j] * r[size_t(i)];
        for (const double g : w)
            wmax = std::max(wmax, std::fabs(g));
        int best = -1;
        // Only a column whose increase from zero would lower the residual qualifies, and the
        // steepest wins. The threshold relative to wmax keeps rounding noise from counting as a
        // gain; with wmax = 0 nothing qualifies and the search ends.
        for (int j = 0; j < n; ++j)
            if (!inSet[size_t(j)] && w[size_t(j)] > 1e-12 * wmax && (best < 0 || w[size_t(j)] > w[size_t(best)]))
                best = j;
        if (best < 0)
            break;
        inSet[size_t(best)] = true;
        for (int inner = 0; inner < 3 * n; ++inner) {
            std::vector<int> active;
            for (int j = 0; j < n; ++j)
                if (inSet[size_t(j)])
                    active.push_back(j);
            const std::vector<double> z = leastSquares(a, m, n, b, active);
            bool positive = true;
            for (const int j : active)
                positive = positive && z[size_t(j)] > 0;
            if (positive) {
                x = z;
                break;
            }
            // Towards z until the first variable reaches zero, which leaves the set.
            double step = 1;
            // The tightest limit wins: x = 2 with z = -2 allows a step of 2 / 4 = 0.5, which
            // brings that variable exactly to 0.
            for (const int j : active)
                if (z[size_t(j)] <= 0)
                    step = std::min(step, x[size_t(j)] / (x[size_t(j)] - z[size_t(j)]));
            for (int j = 0; j < n; ++j)
                x[size_t(j)] += step * (z[size_t(j)] - x[size_t(j)]);
            for (const int j : active)
                if (x[size_t(j)] <= 0) {
                    // Set to exactly 0, because the step may leave a tiny negative remainder.
                    x[size_t(j)] = 0;
                    inSet[size_t(j)] = false;
                }
        }
    }
    return x;
}

Complex evaluate(const FosterFit &fit, double f)
{
    Complex v(fit.constant, 2 * pi * f * fit.slope);
    for (const FosterFit::Term &t : fit.terms) {
        const Complex jx(0, f / t.corner);
        // At its own corner a term gives j / (1 + j) = 0.5 + 0.5j, half its weight in each part;
        // far above the corner it tends to the full real weight.
        v += t.weight * jx / (1.0 + jx);
    }
    return v;
}

FosterFit fitFoster(const std::vector<double> &f, const std::vector<Complex> &target, const std::vector<double> &weight)
{
    FosterFit fit;
    if (f.empty())
        return fit;
    bool lossy = false;
    for (const Complex &t : target)
        lossy = lossy || t.real() > 0;
    if (!lossy) {
        // A reactance only: the slope of the highest frequency.
        fit.slope = target.back().imag() / (2 * pi * f.back());
        return fit;
    }
    const double fmin = f.front(), fmax = f.back();
    std::vector<double> corners;
    const double decades = std::log10(fmax / fmin);
    // Three decades give 9 + 1 = 10 corners, each about 2.15 times the one before. A single
    // frequency still gives two, both at that frequency, which keeps nc - 1 in the next loop from
    // being zero.
    const int nc = std::max(2, int(std::ceil(decades * cornersPerDecade)) + 1);
    for (int k = 0; k < nc; ++k)
        corners.push_back(fmin * std::pow(fmax / fmin, double(k) / (nc - 1)));
    // Unknowns are the constant, the slope and one weight per corner. Each sample supplies three
    // real equations.
    const int n = 2 + nc, samples = int(f.size()), m = 3 * samples;
    std::vector<double> a(size_t(m) * n), b(static_cast<size_t>(m));
    double wmax = 0;
    for (const double w : weight)
        wmax = std::max(wmax, w);
    for (int i = 0; i < samples; ++i) {
        std::vector<Complex> basis{Complex(1, 0), Complex(0, 2 * pi * f[size_t(i)])};
        for (const double fc : corners) {
            const Complex jx(0, f[size_t(i)] / fc);
            basis.push_back(jx / (1.0 + jx));
        }
        const Complex t = target[size_t(i)];
        // Dividing by the magnitude makes the deviation relative, so a target value must not be
        // zero.
        const double scale = weight[size_t(i)] / std::abs(t);
        // The loss relative to itself, a little: 1 % of it costs as much as 1e-4 of the whole at full weight.
        const double loss = t.real() > 0 ? 1e-2 * wmax / t.real() : 0;
        auto row = [&](int r, double value, auto part) {
            for (int j = 0; j < n; ++j)
                a[size_t(r) * n + size_t(j)] = part(basis[size_t(j)]) * value;
            b[size_t(r)] = part(t) * value;
        };
        // Real and imaginary parts become separate rows because the unknowns are real. The third
        // row repeats the real part with its own weight, and is all zeros where the target has no
        // loss.
        row(3 * i, scale, [](Complex v) { return v.real(); });
        row(3 * i + 1, scale, [](Complex v) { return v.imag(); });
        row(3 * i + 2, loss, [](Complex v) { return v.real(); });
    }
    // Equal column norms: the slope is ~1e-7 beside weights of ~1.
    std::vector<double> scale(size_t(n), 1.0);
    for (int j = 0; j < n; ++j) {
        double s = 0;
        for (int i = 0; i < m; ++i)
            s += a[size_t(i) * n + j] * a[size_t(i) * n + j];
        // The factor is positive, so x >= 0 means the same before and after scaling. A column of
        // norm 4 is multiplied by 0.25, and a solution of 8 for it is turned back into 8 * 0.25 =
        // 2 below.
        scale[size_t(j)] = s > 0 ? 1 / std::sqrt(s) : 1;
        for (int i = 0; i < m; ++i)
            a[size_t(i) * n + j] *= scale[size_t(j)];
    }
    const std::vector<double> x = nonNegativeLeastSquares(a, m, n, b);
    fit.constant = x[0] * scale[0];
    fit.slope = x[1] * scale[1];
    // Corners with zero weight are dropped, so terms can be shorter than corners.
    for (int k = 0; k < nc; ++k)
        if (const double w = x[size_t(2 + k)] * scale[size_t(2 + k)]; w > 0)
            fit.terms.push_back({corners[size_t(k)], w});
    return fit;
}

} // namespace lineexport
