/*
 * Adds each step's pulse sample, times a weight, to chosen E edges, with every edge's z plane
 * worked out once so that each slab adds only its own.
 */
#include "softsource.h"

#include "engine.h"

SoftSource::SoftSource(std::vector<float> signal_, std::vector<uint32_t> indices_, std::vector<float> weights_,
                       std::size_t planeFloats, uint32_t firstPlane)
    : signal(std::move(signal_)), indices(std::move(indices_)), weights(std::move(weights_))
{
    planes.reserve(indices.size());
    // With planeFloats 300 and firstPlane 4, index 650 lies in plane 4 + 2 = 6.
    for (uint32_t i : indices)
        planes.push_back(firstPlane + (planeFloats ? (uint32_t)(i / planeFloats) : 0));
}

void SoftSource::afterE(FdtdEngine& e, const Slab& slab)
{
    const uint32_t s = e.step();
    if (s >= signal.size())
        return;
    const float value = signal[s];
    for (std::size_t i = 0; i < indices.size() && i < weights.size(); ++i)
        if (slab.contains(planes[i]))
            e.E()[indices[i]] += weights[i] * value;
}
