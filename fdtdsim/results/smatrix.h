#pragma once
// The scattering matrix of a run that excites every port in turn: one
// column per excitation, and the checks a user reads after the run.
#include <complex>
#include <cstddef>
#include <string>
#include <vector>

using Spectrum = std::vector<std::complex<double>>;

// Column k (0-based) of S from the port voltages and the current of port k
// while port k is driven: S_kk = (V_k + |Z_k| I_k) / (V_k - |Z_k| I_k) and
// S_jk = V_j / (V_k - |Z_k| I_k) * 2 sqrt(|Z_j / Z_k|) Z_k / Z_j, with the
// signed port impedances z. Result index j * F + f. For k = 0 this is the
// arithmetic of the port-1 dataset entries, bit for bit.
std::vector<std::complex<double>> scatteringColumn(std::size_t k, const std::vector<double>& z,
                                                   const std::vector<const Spectrum*>& voltages,
                                                   const Spectrum& current, std::size_t F);

// Largest singular value of the P x P matrix m (row-major).
double largestSingularValue(const std::vector<std::complex<double>>& m, std::size_t P);

struct SMatrixSummary {
    double reciprocity = 0.0;      // largest |S_jk - S_kj| over the band
    double reciprocityAt = 0.0;    // Hz
    double singular = 0.0;         // largest singular value over the band
    double singularAt = 0.0;       // Hz
    std::size_t skipped = 0;       // frequencies with a value that is not finite
};

// s[(k * P + j) * F + f] = S_jk at frequency f: the columns one after another.
SMatrixSummary summariseSMatrix(const std::vector<double>& frequencies, std::size_t P,
                                const std::vector<std::complex<double>>& s);
// The one-line report printed after the run.
std::string formatSummary(const SMatrixSummary& summary, std::size_t frequencies);
