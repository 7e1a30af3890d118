// Numerical kernels of the boundary element solver: the element integrals of
// the two-dimensional Laplace problem and the dense LU solver.
#pragma once

struct CrossSectionPolygon;

namespace bem {

struct ElementIntegrals {
    double g; // -(1/L) * integral of ln|x - P| over the column element
    double h; // angle under which the column element is seen from P
};

// Integrals of column element k of a meshed block, seen from the midpoint of row element r.
ElementIntegrals elementIntegrals(const CrossSectionPolygon &block, int r, int k);

// In-place LU factorization without pivoting of the row-major n x n matrix a
// (unit lower triangle L below the diagonal, U on and above it), right-looking
// in column panels of 32. Returns -1, or the first row whose pivot is zero or
// not finite (the factorization stops there).
int factorLU(double *a, int n);

// Solves L U x = b with the factors of factorLU; b is overwritten by x.
void solveLU(const double *lu, double *b, int n);

constexpr int panelWidth = 32;

} // namespace bem
