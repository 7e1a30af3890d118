#pragma once
// Formulas of the result file shared with its tests.
#include <complex>
#include <vector>

// b / a; a divisor that is zero or has a not-a-number part gives
// not-a-number in both parts.
std::complex<double> datasetDivide(std::complex<double> b, std::complex<double> a);
// Wave factors w_i = 2 sqrt(|Z_i / Z_1|) Z_1 / Z_i of the ports 2 ... P, from
// the signed port impedances in port order; w[0] is unused (1).
std::vector<double> waveFactors(const std::vector<double>& z);
// Input power Re(V) Re(I) + Im(V) Im(I) at the frequency fr, interpolated
// linearly between the two listed frequencies around it. At or below the
// first frequency the first spectra count, above the last one the last.
double inputPower(const std::vector<double>& frequencies, const std::vector<std::complex<double>>& v,
                  const std::vector<std::complex<double>>& i, double fr);
