/*
 * Turns the port spectra of driven runs into columns of the S-matrix and condenses the finished
 * matrix into one line of text. scatteringColumn handles one driven port per call, and its caller
 * joins the columns into one array with the column index slowest. summariseSMatrix takes that
 * array, rebuilds a small matrix at each frequency and hands the finite ones to
 * largestSingularValue; formatSummary words the result. A division without a usable divisor
 * becomes not-a-number and stays in the array until the summary counts its frequency as skipped.
 */
#include "smatrix.h"

#include <cmath>
#include <cstdio>

#include "sparameters.h"

std::vector<std::complex<double>> scatteringColumn(std::size_t k, const std::vector<double>& z,
                                                   const std::vector<const Spectrum*>& voltages,
                                                   const Spectrum& current, std::size_t F)
{
    const std::size_t P = z.size();
    std::vector<double> w(P, 1.0);
    // The 2 cancels the one inside V - |Z| I, which is twice the incident voltage; the rest
    // accounts for unequal impedances. Port k at 50 and port j at 200 give 2 * sqrt(4) * 50 / 200
    // = 1, equal impedances give 2, and opposite signs of z a negative factor. Reordering the
    // operations could change the last bits and lose the exact match with the port-1 entries.
    for (std::size_t j = 0; j < P; ++j)
        if (j != k)
            w[j] = 2.0 * std::sqrt(std::fabs(z[j] / z[k])) * z[k] / z[j];
    const double zk = std::fabs(z[k]);
    std::vector<std::complex<double>> s(P * F);
    for (std::size_t f = 0; f < F; ++f) {
        const std::complex<double> v = (*voltages[k])[f];
        const std::complex<double> i = current[f];
        // A matched port has a current of opposite sign to its voltage: with |Z| = 50, V = 1 and I
        // = -0.02 give a = 2 and b = 0, so S_kk = 0.
        const std::complex<double> a = v - zk * i;
        const std::complex<double> b = v + zk * i;
        for (std::size_t j = 0; j < P; ++j)
            s[j * F + f] = j == k ? datasetDivide(b, a) : datasetDivide((*voltages[j])[f], a) * w[j];
    }
    return s;
}

// Takes the root of the largest eigenvalue of S^H S. The values must be finite, since fmax passes
// over a NaN and the result could then look harmlessly small.
double largestSingularValue(const std::vector<std::complex<double>>& m, std::size_t P)
{
    // A = S^H S is Hermitian; its real embedding [[Re A, -Im A], [Im A, Re A]]
    // is symmetric with every eigenvalue of A twice. Cyclic Jacobi on it.
    const std::size_t n = 2 * P;
    std::vector<double> a(n * n, 0.0);
    for (std::size_t r = 0; r < P; ++r)
        for (std::size_t c = 0; c < P; ++c) {
            std::complex<double> sum = 0.0;
            for (std::size_t k = 0; k < P; ++k)
                sum += std::conj(m[k * P + r]) * m[k * P + c];
            a[r * n + c] = a[(r + P) * n + c + P] = sum.real();
            a[(r + P) * n + c] = sum.imag();
            a[r * n + c + P] = -sum.imag();
        }
    for (int sweep = 0; sweep < 60; ++sweep) {
        double off = 0.0, total = 0.0;
        for (std::size_t r = 0; r < n; ++r)
            for (std::size_t c = 0; c < n; ++c) {
                total += a[r * n + c] * a[r * n + c];
                if (r != c)
                    off += a[r * n + c] * a[r * n + c];
            }
        // Both sums hold squares, so the sweeps end once the off-diagonal part is about 1e-15 of
        // the whole. A zero matrix passes at once as 0 <= 0; the sweep limit bounds the loop
        // otherwise.
        if (off <= 1e-30 * total)
            break;
        for (std::size_t p = 0; p < n; ++p)
            for (std::size_t q = p + 1; q < n; ++q) {
                const double apq = a[p * n + q];
                if (apq == 0.0)
                    continue;
                const double theta = (a[q * n + q] - a[p * n + p]) / (2.0 * apq);
                // The smaller root for the tangent keeps the rotation within 45 degrees. For [[1,
                // 1], [1, 1]] theta is 0 and t is 1, and the rotation leaves 0 and 2 on the
                // diagonal.
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
                for (std::size_t k = 0; k < n; ++k) {
                    const double akp = a[k * n + p], akq = a[k * n + q];
                    a[k * n + p] = c * akp - s * akq;
                    a[k * n + q] = s * akp + c * akq;
                }
                // The rows must come after the columns are complete, because this pass reads the
                // values the first one wrote; together they keep the matrix symmetric.
                for (std::size_t k = 0; k < n; ++k) {
                    const double apk = a[p * n + k], aqk = a[q * n + k];
                    a[p * n + k] = c * apk - s * aqk;
                    a[q * n + k] = s * apk + c * aqk;
                }
            }
    }
    double largest = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        largest = std::fmax(largest, a[i * n + i]);
    return std::sqrt(largest);
}

SMatrixSummary summariseSMatrix(const std::vector<double>& frequencies, std::size_t P,
                                const std::vector<std::complex<double>>& s)
{
    SMatrixSummary out;
    const std::size_t F = frequencies.size();
    std::vector<std::complex<double>> m(P * P);
    bool first = true;
    for (std::size_t f = 0; f < F; ++f) {
        bool finite = true;
        for (std::size_t k = 0; k < P; ++k)
            for (std::size_t j = 0; j < P; ++j) {
                const std::complex<double> v = s[(k * P + j) * F + f];
                finite = finite && std::isfinite(v.real()) && std::isfinite(v.imag());
                // The input runs column by column, but m is row-major, so j and k change places.
                m[j * P + k] = v;
            }
        if (!finite) {
            ++out.skipped;
            continue;
        }
        double reciprocity = 0.0;
        for (std::size_t j = 0; j < P; ++j)
            for (std::size_t k = j + 1; k < P; ++k)
                reciprocity = std::fmax(reciprocity, std::abs(m[j * P + k] - m[k * P + j]));
        const double singular = largestSingularValue(m, P);
        // The first finite frequency is taken even when its value is 0, as reciprocity is for a
        // single port, so that the reported frequency is a real one. Later ties keep the earlier
        // frequency, and the two maxima may lie at different ones.
        if (first || reciprocity > out.reciprocity)
            out.reciprocity = reciprocity, out.reciprocityAt = frequencies[f];
        if (first || singular > out.singular)
            out.singular = singular, out.singularAt = frequencies[f];
        first = false;
    }
    return out;
}

std::string formatSummary(const SMatrixSummary& sm, std::size_t frequencies)
{
    char line[320];
    // Also true for an empty frequency list, where both counts are 0.
    if (sm.skipped == frequencies) {
        std::snprintf(line, sizeof line, "S-matrix check: no frequency with finite S-parameters.");
        return line;
    }
    // Above 1 the excess itself is the news: a lossless structure lands a
    // hair above 1 from rounding, a broken one far above.
    char verdict[64] = "passive";
    if (sm.singular > 1.0)
        std::snprintf(verdict, sizeof verdict, "above 1 by %.2g", sm.singular - 1.0);
    const int n = std::snprintf(line, sizeof line,
                                "S-matrix check: reciprocity max |Sjk-Skj| = %.3g at %.4g GHz; passivity max "
                                "singular value = %.4f at %.4g GHz (%s)",
                                sm.reciprocity, sm.reciprocityAt * 1e-9, sm.singular, sm.singularAt * 1e-9, verdict);
    // The text is copied out before the buffer is reused for the skipped count.
    std::string out = line;
    if (sm.skipped && n > 0) {
        std::snprintf(line, sizeof line, "; %zu frequencies skipped (not finite)", sm.skipped);
        out += line;
    }
    return out + ".";
}
