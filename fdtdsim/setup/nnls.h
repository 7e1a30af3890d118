#pragma once
// Non-negative least squares, for the passive fits of the set-up (surface
// impedance, subcircuits with a negative element): each fitted coefficient
// is a circuit element, so none may be negative.
#include <cstddef>
#include <vector>

// Lawson and Hanson's active-set method: x >= 0 minimising |A x - b|, with
// A m x n in column-major order (column j at A[j * m]). The columns should
// have unit norm: coefficients that fall below 1e-14 are dropped.
std::vector<double> nonNegativeLeastSquares(const std::vector<double>& A, const std::vector<double>& b, std::size_t m,
                                            std::size_t n);
