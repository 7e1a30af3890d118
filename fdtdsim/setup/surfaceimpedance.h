#pragma once
// Metal whose loss follows the skin effect across the band: the surface
// impedance Zs(w) = K(w) (1 + j) sqrt(w mu0 / (2 sigma)), with the roughness
// factor K of linecalc, fitted by a chain of R || L sections
//
//     Zs(s) ~ R0 + sum_k r_k s / (s + a_k),   R0, r_k >= 0, fixed a_k,
//
// which is passive for any non-negative r_k. On the grid each surface edge
// of a body and each edge of a sheet carries Zs * length / width in
// parallel with its capacitance; the admittance of the chain is split into
// parallel series-RL branches and stepped like a dispersive pole.
#include <complex>
#include <memory>
#include <vector>

#include "materials.h"
#include "model.h"

class EngineSetup;
class GeoObject;

struct SurfaceImpedanceModel {
    double resistivity = 0; // ohm m, above 0
    double thickness = 0;   // m; 0: thicker than any skin depth
    double roughness = 0;   // m RMS
    // Ohms per square at f (Hz): a slab of the thickness driven from one
    // side, Zs coth((1 + j) t / delta), or Zs alone.
    std::complex<double> impedance(double f) const;
};

struct SurfaceImpedanceFit {
    double R0 = 0;
    std::vector<double> r, a; // ohms and 1/s, a ascending
    std::complex<double> impedance(double f) const;
};

// Non-negative least squares fit over [fa, fb] (three poles per decade from
// a decade below fa to a decade above fb), weighted by 1/|Zs|; with
// roughness the resistance alone is held to the model.
SurfaceImpedanceFit fitSurfaceImpedance(const SurfaceImpedanceModel& model, double fa, double fb);

// Largest deviations over [fa, fb] (log spaced samples): of the resistance
// relative to the model's, of the reactance relative to the model's |Zs|.
void surfaceFitDeviation(const SurfaceImpedanceModel& model, const SurfaceImpedanceFit& fit, double fa, double fb,
                         double& resistanceError, double& reactanceError);

// The admittance of the fit as parallel branches 1 / (R + s L): the first
// is the chain's high-frequency resistance (L = 0); an R0 of zero gives a
// branch with R = 0.
struct SeriesRL {
    double R = 0, L = 0;
};
std::vector<SeriesRL> admittanceBranches(const SurfaceImpedanceFit& fit);

class MatSurfaceImpedance : public MatMetal {
public:
    MatSurfaceImpedance(const SurfaceImpedanceModel& model, SurfaceImpedanceFit fit)
        : model_(model), fit_(std::move(fit))
    {
    }
    const SurfaceImpedanceModel& model() const { return model_; }
    const SurfaceImpedanceFit& fit() const { return fit_; }
    std::unique_ptr<SetupExtension> createExtension() const override;

private:
    SurfaceImpedanceModel model_;
    SurfaceImpedanceFit fit_;
};

// The material of a SurfaceImpedance line at the run's output frequencies;
// null after a located "ERROR:" line when the fit misses its tolerance (its
// poles are printed at verbose level 0).
std::unique_ptr<MatSurfaceImpedance> makeSurfaceImpedance(const MetalValues& values, std::size_t line,
                                                          const std::vector<double>& frequencies);

// For an edge whose middle lies in the metal shape hit: the width (m) that
// carries its surface current, or 0 for an edge inside a body (a perfect
// conductor). A sheet's edges carry the dual width across them; a body's
// edges with a neighbour edge outside all metal (metals) are on its surface.
double surfaceEdgeWidth(const EngineSetup& setup, const GeoObject* hit, const int p[3], unsigned c,
                        const std::vector<GeoObject*>& metals);
