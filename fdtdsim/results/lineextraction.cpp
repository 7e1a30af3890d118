/*
 * Solves a transmission line for its impedance, propagation constant and two travelling waves, one
 * frequency at a time, from three equally spaced voltages and the two currents between them. The
 * waves can then be moved along the line, turned into voltage and current, and rescaled to a
 * reference impedance. A frequency without a solution carries not-a-number, which the summary
 * behind the printed report counts as skipped.
 */
#include "lineextraction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

const Complex kNaN(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN());

bool finite(Complex c) { return std::isfinite(c.real()) && std::isfinite(c.imag()); }

// q / p, not-a-number when p is zero or not finite.
Complex divide(Complex q, Complex p)
{
    if (!finite(p) || p == Complex(0.0, 0.0))
        return kNaN;
    // A tiny p can still overflow the quotient, so callers test the result too.
    return q / p;
}

}  // namespace

LineMeasurement measureLine(const LineSample& s, double d)
{
    LineMeasurement m;
    m.z0 = m.gamma = m.forward = m.backward = kNaN;
    m.residual = std::numeric_limits<double>::quiet_NaN();
    if (!(d > 0.0))
        return m;
    // The outer voltages add up to 2 v[1] cosh(gamma d), so a zero centre voltage leaves no
    // solution.
    const Complex c = divide(s.v[0] + s.v[2], 2.0 * s.v[1]);
    if (!finite(c))
        return m;
    // acosh has two roots +-gamma d; the forward wave is the one with beta > 0.
    Complex gd = std::acosh(c);
    // acosh gives an imaginary part from -pi to pi, so beta d ends up in 0 to pi: planes half a
    // wavelength or more apart give a wrong beta. For c = 0 the result is pi/2.
    if (gd.imag() < 0.0)
        gd = -gd;
    const Complex iSum = s.i[0] + s.i[1];
    const Complex sh = std::sinh(gd / 2.0), ch = std::cosh(gd / 2.0);
    // v[0] - v[2] is 2 sinh(gd) z0 i0 and iSum is 2 cosh(gd/2) i0; halving the angle of sinh(gd)
    // cancels the cosh.
    const Complex z0 = divide(s.v[0] - s.v[2], 2.0 * sh * iSum);
    if (!finite(z0))
        return m;
    // Current at the centre plane from the two half-step currents.
    const Complex i0 = iSum / (2.0 * ch);
    // Nothing is stored before z0 proves finite, so a failed frequency keeps not-a-number in every
    // field.
    m.gamma = gd / d;
    m.z0 = z0;
    m.forward = (s.v[1] + z0 * i0) / 2.0;
    m.backward = (s.v[1] - z0 * i0) / 2.0;
    // The pair predicts both currents; their sum is fitted, the difference
    // is the one redundant observation.
    const Complex eh = std::exp(-gd / 2.0), ehInv = std::exp(gd / 2.0);
    const Complex fit0 = (m.forward * ehInv - m.backward * eh) / z0;
    const Complex fit1 = (m.forward * eh - m.backward * ehInv) / z0;
    const double scale = std::max(std::abs(s.i[0]), std::abs(s.i[1]));
    m.residual = scale > 0.0 ? std::max(std::abs(fit0 - s.i[0]), std::abs(fit1 - s.i[1])) / scale
                             : std::numeric_limits<double>::quiet_NaN();
    return m;
}

std::vector<LineMeasurement> measureLine(const std::vector<Complex> (&v)[3], const std::vector<Complex> (&i)[2],
                                         double d)
{
    // The shortest of the five lists sets the number of results.
    std::size_t n = v[0].size();
    for (const auto& x : v)
        n = std::min(n, x.size());
    for (const auto& x : i)
        n = std::min(n, x.size());
    std::vector<LineMeasurement> out(n);
    for (std::size_t f = 0; f < n; ++f)
        out[f] = measureLine(LineSample{{v[0][f], v[1][f], v[2][f]}, {i[0][f], i[1][f]}}, d);
    return out;
}

LineWaves shiftWaves(LineWaves w, Complex gamma, double s)
{
    // Positive s moves along the forward wave: with gamma = 10j and s = 0.1 its phase falls by 1
    // rad and the backward one rises by 1 rad.
    return {w.forward * std::exp(-gamma * s), w.backward * std::exp(gamma * s)};
}

LineVI voltageCurrent(LineWaves w, Complex z0) { return {w.forward + w.backward, (w.forward - w.backward) / z0}; }

LineWaves renormaliseWaves(LineVI vi, Complex zRef)
{
    const double mag = std::abs(zRef);
    if (!(mag > 0.0) || !std::isfinite(mag) || !(zRef.real() > 0.0))
        return {kNaN, kNaN};
    // Scaled so that for real zRef the squared magnitudes are powers: 50 Ohm, 10 V and 0.2 A give
    // k = 0.0707, forward 1.414 and backward 0, and 1.414 squared is 10 * 0.2.
    const double k = std::sqrt(zRef.real()) / (2.0 * mag);
    return {k * (vi.v + zRef * vi.i), k * (vi.v - zRef * vi.i)};
}

LineChecks checkLine(const std::vector<double>& frequencies, const std::vector<LineMeasurement>& m)
{
    LineChecks c;
    double sum = 0.0;
    std::size_t used = 0;
    const std::size_t n = std::min(frequencies.size(), m.size());
    for (std::size_t f = 0; f < n; ++f) {
        const double z = std::abs(m[f].z0);
        if (!std::isfinite(z) || !std::isfinite(m[f].residual) || !finite(m[f].gamma)) {
            ++c.skipped;
            continue;
        }
        c.z0Min = used ? std::min(c.z0Min, z) : z;
        c.z0Max = used ? std::max(c.z0Max, z) : z;
        sum += z;
        ++used;
        if (m[f].residual > c.residual) {
            c.residual = m[f].residual;
            c.residualAt = frequencies[f];
        }
    }
    // Measurements without a matching frequency count as skipped.
    c.skipped += m.size() > n ? m.size() - n : 0;
    // Range over mean: 48 to 52 with mean 50 gives 0.08, printed as 8 %.
    if (used)
        c.z0Spread = (c.z0Max - c.z0Min) / (sum / double(used));
    return c;
}

LineReport formatLineChecks(int port, const LineChecks& c)
{
    LineReport r;
    char buf[256];
    std::snprintf(buf, sizeof buf, "Line port %d: |Z0| %.4g to %.4g Ohm (spread %.2f %%), probe residual %.2f %% at %g Hz",
                  port, c.z0Min, c.z0Max, 100.0 * c.z0Spread, 100.0 * c.residual, c.residualAt);
    r.info = buf;
    if (c.skipped) {
        std::snprintf(buf, sizeof buf, ", %zu frequencies skipped", c.skipped);
        r.info += buf;
    }
    r.info += "\n";
    if (c.residual > kLineResidualLimit) {
        std::snprintf(buf, sizeof buf,
                      "WARNING: Line port %d: the probes disagree with one forward/backward wave pair by %.1f %% at %g Hz;"
                      " move them further from the feed or from discontinuities.\n",
                      port, 100.0 * c.residual, c.residualAt);
        r.warning = buf;
    }
    return r;
}
