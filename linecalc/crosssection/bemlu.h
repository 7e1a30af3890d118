// Dense LU factorization without pivoting, blocked in column panels, with the
// trailing update shared among threads.
#pragma once

namespace bem {

constexpr int panelWidth = 32;

// Threads the factorization uses when none are given: the hardware threads, at most 8.
int defaultThreadCount();

// In-place LU factorization without pivoting of the row-major n x n matrix a
// (unit lower triangle L below the diagonal, U on and above it). Returns -1, or
// the first row whose pivot is zero or not finite (the factorization stops there).
// threads <= 0: defaultThreadCount(). With OpenBLAS the block operations run there
// (triangular solves and matrix products on blocks of 128); otherwise this is factorLUPlain.
int factorLU(double *a, int n, int threads = 0);

// The solver's own kernels: right-looking in column panels of 32, the trailing
// update shared among threads by rows. Bitwise the same for every thread count:
// each entry is updated by the same operations in the same order.
int factorLUPlain(double *a, int n, int threads = 0);

// Solves L U x = b with the factors of factorLU; b is overwritten by x.
void solveLU(const double *lu, double *b, int n);

} // namespace bem
