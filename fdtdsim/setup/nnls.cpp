/*
 * Fits a non-negative combination of columns to b by growing a set of columns that may be nonzero.
 * Each outer round admits the column whose gradient promises the largest decrease, then solves an
 * unconstrained least-squares problem over the admitted set. If that solution has non-positive
 * entries, x moves towards it only as far as the bounds allow, columns that reach zero leave the
 * set, and the solve is repeated. The gradient must be refreshed after x changes, as it chooses
 * the next column.
 */
#include "nnls.h"

#include <algorithm>
#include <cmath>

namespace {

// Least squares min |A x - b| over the columns in `use` (A is m x n, column
// major) by Householder QR; x gets 0 elsewhere.
void leastSquares(const std::vector<double>& A, const std::vector<double>& b, std::size_t m, std::size_t n,
                  const std::vector<std::size_t>& use, std::vector<double>& x)
{
    // There must be at least as many rows as chosen columns, since the back substitution reads
    // r[j] for each of them.
    const std::size_t p = use.size();
    std::vector<double> Q(m * p), r = b;
    for (std::size_t j = 0; j < p; ++j)
        std::copy(A.begin() + use[j] * m, A.begin() + (use[j] + 1) * m, Q.begin() + j * m);
    std::vector<double> diag(p);
    for (std::size_t j = 0; j < p; ++j) {
        double* v = &Q[j * m];
        double norm = 0;
        for (std::size_t i = j; i < m; ++i)
            norm += v[i] * v[i];
        norm = std::sqrt(norm);
        // The sign is opposite to v[j], so the subtraction below cannot cancel: for (3, 4) the
        // norm is 5, alpha is -5 and v[j] becomes 8.
        const double alpha = v[j] > 0 ? -norm : norm;
        diag[j] = alpha;
        if (norm == 0)
            continue;
        v[j] -= alpha;
        double vv = 0;
        for (std::size_t i = j; i < m; ++i)
            vv += v[i] * v[i];
        if (vv == 0)
            continue;
        auto reflect = [&](double* w) {
            double d = 0;
            for (std::size_t i = j; i < m; ++i)
                d += v[i] * w[i];
            d *= 2 / vv;
            for (std::size_t i = j; i < m; ++i)
                w[i] -= d * v[i];
        };
        for (std::size_t k = j + 1; k < p; ++k)
            reflect(&Q[k * m]);
        reflect(r.data());
    }
    x.assign(n, 0.0);
    std::vector<double> y(p);
    // Solves the triangular system from the last unknown up; a column with a zero diagonal gets
    // coefficient 0 instead of a division by zero.
    for (std::size_t j = p; j-- > 0;) {
        double s = r[j];
        for (std::size_t k = j + 1; k < p; ++k)
            s -= Q[k * m + j] * y[k];
        y[j] = diag[j] != 0 ? s / diag[j] : 0;
    }
    for (std::size_t j = 0; j < p; ++j)
        x[use[j]] = y[j];
}

} // namespace

std::vector<double> nonNegativeLeastSquares(const std::vector<double>& A, const std::vector<double>& b, std::size_t m,
                                            std::size_t n)
{
    std::vector<double> x(n, 0.0), s, w(n);
    std::vector<bool> passive(n, false);
    auto gradient = [&] {
        std::vector<double> res = b;
        for (std::size_t j = 0; j < n; ++j)
            if (x[j] != 0)
                for (std::size_t i = 0; i < m; ++i)
                    res[i] -= A[j * m + i] * x[j];
        for (std::size_t j = 0; j < n; ++j) {
            double d = 0;
            for (std::size_t i = 0; i < m; ++i)
                d += A[j * m + i] * res[i];
            w[j] = d;
        }
    };
    gradient();
    // The cap bounds the work; if it is reached, the current x is returned.
    for (std::size_t outer = 0; outer < 3 * n; ++outer) {
        std::size_t best = n;
        for (std::size_t j = 0; j < n; ++j)
            if (!passive[j] && w[j] > 1e-12 && (best == n || w[j] > w[best]))
                best = j;
        if (best == n)
            break;
        passive[best] = true;
        for (std::size_t inner = 0; inner < 3 * n; ++inner) {
            std::vector<std::size_t> use;
            for (std::size_t j = 0; j < n; ++j)
                if (passive[j])
                    use.push_back(j);
            leastSquares(A, b, m, n, use, s);
            // 2 means that no bound is hit, since a real step ratio is at most 1. With x = 1 and s
            // = -1 the ratio is 1 / 2, which takes x exactly to 0.
            double alpha = 2;
            for (std::size_t j : use)
                if (s[j] <= 0)
                    alpha = std::min(alpha, x[j] / (x[j] - s[j]));
            if (alpha > 1) {
                x = s;
                break;
            }
            for (std::size_t j = 0; j < n; ++j) {
                x[j] += alpha * (s[j] - x[j]);
                if (passive[j] && x[j] <= 1e-14) { // columns have unit norm
                    x[j] = 0;
                    passive[j] = false;
                }
            }
        }
        gradient();
    }
    return x;
}
