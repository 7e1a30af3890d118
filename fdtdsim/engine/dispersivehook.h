#pragma once
// Dispersive media on E edges: each pole is a branch in parallel with the
// edge's capacitance, a series R, L and C (any of them absent) driven by
// the edge voltage. The branch is stepped with the trapezoidal rule on the
// mean voltage (V^n + V^n+1)/2; its mean current over the step is
//
//     jMean = a * Vmean + b * j - c * q       (per unit scale of the edge)
//
// The part of it that depends on V^n+1 (a) is a conductance the set-up adds
// to the edge's update factors; the hook subtracts the rest after the E
// update, and advances the branch states j (current) and q (charge) before
// the H update, when every hook has finished the edge's voltage.
// A branch stepped this way stores and dissipates energy like its analogue
// circuit, so the edges stay stable at the step of their capacitance alone.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "stephook.h"

struct DispersivePole {
    double a = 0, b = 0, c = 0;
};

class DispersiveHook : public StepHook {
public:
    DispersiveHook(std::vector<DispersivePole> poles, double dt) : poles_(std::move(poles)), dt_(dt) {}

    // Edges are added plane by plane in ascending z: index (FdtdEngine::index),
    // z, the edge's scale (eps0 A/l times share) and the share of it the
    // medium fills. The edge's Cb is read from the finished tables, so that
    // media sharing an edge each see the factor all of them made.
    void addEdge(std::size_t index, uint32_t z, double scale, double share);
    std::size_t edges() const { return index_.size(); }
    const std::vector<DispersivePole>& poles() const { return poles_; }
    std::size_t edgeIndex(std::size_t i) const { return index_[i]; }
    double scale(std::size_t i) const { return scale_[i]; }
    // Branch current and charge of pole k at edge i (per unit scale).
    double current(std::size_t i, std::size_t k) const { return state_[(i * poles_.size() + k) * 2]; }
    double charge(std::size_t i, std::size_t k) const { return state_[(i * poles_.size() + k) * 2 + 1]; }

    void beforeE(FdtdEngine& e, const Slab& slab) override;
    void afterE(FdtdEngine& e, const Slab& slab) override;
    void beforeH(FdtdEngine& e, const Slab& slab) override;
    void reset() override;
    std::size_t stateBytes() const override;
    double storedEnergy(const FdtdEngine& e) const override;
    bool rankSafe() const override { return true; }
    // Each edge's branches follow that edge only.
    bool planeWise() const override { return true; }

private:
    // Edges of planes z: [first(z), first(z + 1)).
    std::size_t first(uint32_t z) const;

    std::vector<DispersivePole> poles_;
    double dt_;
    std::vector<std::size_t> index_;
    std::vector<uint32_t> z_;
    std::vector<double> scale_;
    std::vector<double> share_;
    std::vector<double> old_;   // V^n, saved before the E update
    std::vector<double> state_; // per edge and pole: j, q
};
