#pragma once
// Soft source: while the pulse runs, its sample of the current step times
// each edge's weight is added to the excited E edges.
#include <cstdint>
#include <vector>

#include "stephook.h"

class SoftSource : public StepHook {
public:
    // indices are float indices into E (component along the port axis);
    // planeFloats is the number of floats of one z plane of E.
    // firstPlane: the z plane stored first (across ranks a slab's halo).
    SoftSource(std::vector<float> signal, std::vector<uint32_t> indices, std::vector<float> weights,
               std::size_t planeFloats, uint32_t firstPlane = 0);

    // Runs after the boundaries, so the sum lands on the finished E.
    void afterE(FdtdEngine& e, const Slab& slab) override;
    // Nothing to forget: the sample is chosen by the engine's step.
    void reset() override {}
    std::size_t stateBytes() const override
    {
        return signal.size() * sizeof(float) + indices.size() * sizeof(uint32_t) + weights.size() * sizeof(float) +
               planes.size() * sizeof(uint32_t);
    }
    // Each edge is added by the slab that holds its plane.
    bool rankSafe() const override { return true; }
    bool planeWise() const override { return true; }

    std::vector<float> signal;    // one sample per step; its size is the pulse length
    std::vector<uint32_t> indices;
    std::vector<float> weights;
    std::vector<uint32_t> planes; // z plane of each edge
};
