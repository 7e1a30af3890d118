#pragma once
// Dispersive media (Debye, Lorentz, Drude and the wideband Debye model of
// Djordjevic and Sarkar): their poles as normalised branches and the
// material whose extension steps them (engine/dispersive.h).
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "materials.h"
#include "model.h"

// One pole as a series R, L, C branch per unit of the edge's vacuum
// capacitance eps0 * area / length: R and L in s and s^2 per unit, C a
// pure number (relative); L = 0 and C = infinity are absent elements.
struct BranchPole {
    double R = 0, L = 0, C = 0;
};

// A Debye pole eps = deps / (1 + j w tau).
struct DebyePole {
    double deps = 0, tau = 0;
};

// The wideband Debye model: eps(w) = epsInf + deps / ln(w2 / w1) *
// ln((w2 + j w) / (w1 + j w)), from epsR and tanDelta at f0.
struct DjordjevicSarkar {
    double epsInf = 1, deps = 0, fLow = 1e4, fHigh = 1e12;
    DjordjevicSarkar(double epsR, double tanDelta, double f0, double fLow, double fHigh);
    std::complex<double> eps(double f) const;
};

// Debye poles, two per decade over the run's band [fa, fb] widened by two
// decades each side (within the model's band), and one pole for each part
// of the model's band beyond; epsInf of the sum.
std::vector<DebyePole> fitDebye(const DjordjevicSarkar& model, double fa, double fb, double& epsInf);

// Largest relative deviations of the fit from the model over [fa, fb]
// (log spaced samples): of eps' and of tan delta.
void fitDeviation(const DjordjevicSarkar& model, double epsInf, const std::vector<DebyePole>& poles, double fa,
                  double fb, double& epsError, double& tanError);

// The permittivity that sets a medium's shortest wavelength, for meshing
// and the preview: the static one of a Debye or Lorentz medium (eps_inf
// plus every deps), EPSR of a Djordjevic-Sarkar line, eps_inf of Drude.
double meshPermittivity(const DispersiveSection& section);

// eps(w) of epsInf and branches.
std::complex<double> branchPermittivity(double epsInf, const std::vector<BranchPole>& branches, double f);

class MatDispersive : public MatMaterial {
public:
    MatDispersive(double epsInf, std::vector<BranchPole> branches) : epsInf_(epsInf), branches_(std::move(branches)) {}

    double epsR() const override { return epsInf_; }
    const std::vector<BranchPole>& branches() const { return branches_; }
    std::unique_ptr<SetupExtension> createExtension() const override;

private:
    double epsInf_;
    std::vector<BranchPole> branches_;
};

// The medium of a section at the run's output frequencies; null after an
// "ERROR:" line when a Djordjevic-Sarkar fit misses its tolerance (the
// fit's poles are printed at verbose level 0).
std::unique_ptr<MatDispersive> makeDispersive(const DispersiveSection& section,
                                              const std::vector<double>& frequencies);
