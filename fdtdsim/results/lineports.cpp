/*
 * Turns line-port probe spectra into travelling waves and those into S-parameters. measureLinePort
 * works on one port at a time, and the other functions read its results, treating a port number
 * without such a result as a lumped port. With only port 1 driven, lineScattering divides outgoing
 * waves by port 1's incident wave and largestReturnedWave tells how much that neglects. With each
 * port driven in turn, portWaves collects one set of waves per run and scatteringFromWaves solves
 * them together. Tables hold one block of F frequencies per port.
 */
#include "lineports.h"

#include <cmath>
#include <limits>

#include "probes.h"

LinePortResult measureLinePort(const LinePortProbes& p, std::size_t F)
{
    LinePortResult r;
    r.port = p.port;
    std::vector<Complex> v[3], i[2];
    for (int k = 0; k < 3; ++k) {
        // The signs are applied to copies, so the probes' own spectra stay unchanged. Each
        // spectrum must hold at least F values, because the end iterator is formed without a
        // check.
        v[k].assign(p.v[k]->spectrum.begin(), p.v[k]->spectrum.begin() + F);
        for (Complex& c : v[k])
            c *= p.vSign;
    }
    for (int k = 0; k < 2; ++k) {
        i[k].assign(p.i[k]->spectrum.begin(), p.i[k]->spectrum.begin() + F);
        for (Complex& c : i[k])
            c *= p.iSign;
    }
    r.line = measureLine(v, i, p.spacing);
    for (const LineMeasurement& m : r.line) {
        // The shift comes first because only the waves of the line's own Z0 travel independently
        // of each other. Voltage and current at the new plane then carry them over to the
        // reference impedance.
        const LineWaves at = shiftWaves({m.forward, m.backward}, m.gamma, p.toReference);
        r.waves.push_back(renormaliseWaves(voltageCurrent(at, m.z0), p.reference ? Complex(*p.reference) : m.z0));
    }
    return r;
}

namespace {

// A null result is how the callers learn that a port is lumped.
const LinePortResult* lineOf(const std::vector<const LinePortResult*>& line, int port)
{
    for (const LinePortResult* r : line)
        if (r->port == port)
            return r;
    return nullptr;
}

} // namespace

std::vector<std::complex<double>> lineScattering(const std::vector<double>& z,
                                                 const std::vector<const std::vector<std::complex<double>>*>& lumped,
                                                 const std::vector<std::complex<double>>& current1,
                                                 const std::vector<const LinePortResult*>& line, std::size_t F)
{
    const std::size_t P = z.size();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Frequencies skipped below keep this NaN instead of a zero that would look like a measured
    // value.
    std::vector<std::complex<double>> s(P * F, {nan, nan});
    const LinePortResult* first = lineOf(line, 1);
    for (std::size_t f = 0; f < F; ++f) {
        // A lumped port's voltage and current in the sense of its resistance:
        // the probe sums E along +axis, so the sign of z gives the polarity.
        Complex a1;
        if (first) {
            a1 = first->waves[f].forward;
        } else {
            // For z = -50 this gives r = 50 and sign = -1, so the voltage is negated and the
            // current into the port is +current1.
            const double r = std::fabs(z[0]), sign = z[0] < 0 ? -1.0 : 1.0;
            const Complex v = sign * (*lumped[0])[f], iIn = -sign * current1[f];
            a1 = (v + r * iIn) / (2.0 * std::sqrt(r));
        }
        // The negated comparison also catches NaN, which compares false with everything; the
        // second test catches infinity.
        if (!(std::abs(a1) > 0.0) || !std::isfinite(std::abs(a1)))
            continue;
        for (std::size_t p = 0; p < P; ++p) {
            Complex b;
            if (const LinePortResult* l = lineOf(line, int(p + 1))) {
                b = l->waves[f].backward;
            } else {
                const double r = std::fabs(z[p]), sign = z[p] < 0 ? -1.0 : 1.0;
                const Complex v = sign * (*lumped[p])[f];
                // At port 1 this is v - r * iIn with iIn written out. Elsewhere no incident wave
                // means v = -r * iIn, so (v - r * iIn) / (2 sqrt(r)) becomes v / sqrt(r): 1 V at
                // 50 ohms gives 0.141.
                b = p == 0 ? (v + sign * r * current1[f]) / (2.0 * std::sqrt(r)) : v / std::sqrt(r);
            }
            s[p * F + f] = b / a1;
        }
    }
    return s;
}

double largestReturnedWave(const std::vector<const LinePortResult*>& line, std::size_t F)
{
    const LinePortResult* first = lineOf(line, 1);
    double worst = 0.0;
    for (const LinePortResult* l : line) {
        if (l->port == 1)
            continue;
        for (std::size_t f = 0; f < F; ++f) {
            // Against port 1's incident wave when it is a line port, else
            // against the wave leaving the port itself.
            const Complex ref = first ? first->waves[f].forward : l->waves[f].backward;
            const double q = std::abs(l->waves[f].forward) / std::abs(ref);
            // A zero reference wave makes the ratio NaN or infinite; such frequencies are passed
            // over.
            if (std::isfinite(q) && q > worst)
                worst = q;
        }
    }
    return worst;
}

PortWaves portWaves(std::size_t k, const std::vector<double>& z,
                    const std::vector<const std::vector<std::complex<double>>*>& lumped,
                    const std::vector<std::complex<double>>& currentK, const std::vector<const LinePortResult*>& line,
                    std::size_t F)
{
    const std::size_t P = z.size();
    PortWaves w;
    // The zeros are final for the incident waves of lumped ports other than k; the loop writes
    // only their outgoing waves.
    w.a.assign(P * F, 0.0);
    w.b.assign(P * F, 0.0);
    for (std::size_t j = 0; j < P; ++j) {
        const LinePortResult* l = lineOf(line, int(j + 1));
        // Read for line ports too, so z needs an entry for every port even where the value is not
        // used.
        const double r = std::fabs(z[j]), sign = z[j] < 0 ? -1.0 : 1.0;
        for (std::size_t f = 0; f < F; ++f) {
            if (l) {
                w.a[j * F + f] = l->waves[f].forward;
                w.b[j * F + f] = l->waves[f].backward;
                continue;
            }
            // As in lineScattering: the probe sums E along +axis.
            const Complex v = sign * (*lumped[j])[f];
            if (j == k) {
                const Complex iIn = -sign * currentK[f];
                w.a[j * F + f] = (v + r * iIn) / (2.0 * std::sqrt(r));
                w.b[j * F + f] = (v - r * iIn) / (2.0 * std::sqrt(r));
            } else {
                w.b[j * F + f] = v / std::sqrt(r);
            }
        }
    }
    return w;
}

std::vector<std::complex<double>> scatteringFromWaves(const std::vector<PortWaves>& runs, std::size_t P,
                                                      std::size_t F)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::complex<double>> s(P * P * F, {nan, nan});
    // A is square only with one run per port; otherwise the whole result stays NaN.
    if (runs.size() != P)
        return s;
    for (std::size_t f = 0; f < F; ++f) {
        // Solve S A = B for S: A^T S^T = B^T, Gauss-Jordan with pivoting on
        // the augmented [A^T | B^T] (row k of A^T: the waves of run k).
        std::vector<std::vector<Complex>> m(P, std::vector<Complex>(2 * P));
        for (std::size_t k = 0; k < P; ++k)
            for (std::size_t j = 0; j < P; ++j) {
                m[k][j] = runs[k].a[j * F + f];
                m[k][P + j] = runs[k].b[j * F + f];
            }
        bool singular = false;
        for (std::size_t c = 0; c < P && !singular; ++c) {
            // The largest remaining entry of the column becomes the pivot, which limits rounding
            // errors and copes with a zero on the diagonal.
            std::size_t pivot = c;
            for (std::size_t r = c + 1; r < P; ++r)
                if (std::abs(m[r][c]) > std::abs(m[pivot][c]))
                    pivot = r;
            if (!(std::abs(m[pivot][c]) > 0.0) || !std::isfinite(std::abs(m[pivot][c]))) {
                singular = true;
                break;
            }
            std::swap(m[c], m[pivot]);
            // A copy, since the loop overwrites m[c][c] with 1 before it reaches the rest of the
            // row.
            const Complex d = m[c][c];
            for (Complex& x : m[c])
                x /= d;
            // Rows above and below are both cleared, so the left half ends as the identity and no
            // back-substitution is needed.
            for (std::size_t r = 0; r < P; ++r)
                if (r != c) {
                    const Complex q = m[r][c];
                    for (std::size_t x = 0; x < 2 * P; ++x)
                        m[r][x] -= q * m[c][x];
                }
        }
        // One singular frequency leaves only its own entries NaN; the others are still solved.
        if (singular)
            continue;
        // Row i of the solution is row i of S^T: S_j,i for all j.
        for (std::size_t i = 0; i < P; ++i)
            for (std::size_t j = 0; j < P; ++j)
                s[(i * P + j) * F + f] = m[i][P + j];
    }
    return s;
}
