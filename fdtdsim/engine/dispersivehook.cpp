#include "dispersivehook.h"

#include <algorithm>

#include "engine.h"

void DispersiveHook::addEdge(std::size_t index, uint32_t z, double scale, double share)
{
    index_.push_back(index);
    z_.push_back(z);
    scale_.push_back(scale);
    share_.push_back(share);
    old_.push_back(0.0);
    state_.resize(state_.size() + 2 * poles_.size(), 0.0);
}

std::size_t DispersiveHook::first(uint32_t z) const
{
    return std::size_t(std::lower_bound(z_.begin(), z_.end(), z) - z_.begin());
}

void DispersiveHook::beforeE(FdtdEngine& e, const Slab& slab)
{
    const float* E = e.E();
    for (std::size_t i = first(slab.begin), end = first(slab.end); i < end; ++i)
        old_[i] = E[index_[i]];
}

void DispersiveHook::afterE(FdtdEngine& e, const Slab& slab)
{
    float* E = e.E();
    const FactorTables& f = e.factors();
    const std::size_t P = poles_.size();
    for (std::size_t i = first(slab.begin), end = first(slab.end); i < end; ++i) {
        // Position, component and lane of the edge in the 4-lane layout.
        const std::size_t at = index_[i], q = at / 12, c = (at / 4) % 3, lane = at % 4;
        const double cb = f.Cb()[(std::size_t(f.indexB[q]) + c) * 4 + lane];
        const double* s = &state_[i * P * 2];
        double rest = 0.0;
        for (std::size_t k = 0; k < P; ++k)
            rest += poles_[k].b * s[2 * k] - poles_[k].c * s[2 * k + 1];
        float& v = E[at];
        v = float(v - cb * scale_[i] * rest);
    }
}

void DispersiveHook::beforeH(FdtdEngine& e, const Slab& slab)
{
    // After every hook's E work: the branches follow the edge's final
    // voltage, also where other media, boundaries or the source act on it.
    const float* E = e.E();
    const std::size_t P = poles_.size();
    for (std::size_t i = first(slab.begin), end = first(slab.end); i < end; ++i) {
        double* s = &state_[i * P * 2];
        const double mean = 0.5 * (double(E[index_[i]]) + old_[i]);
        for (std::size_t k = 0; k < P; ++k) {
            const DispersivePole& p = poles_[k];
            const double jMean = p.a * mean + p.b * s[2 * k] - p.c * s[2 * k + 1];
            s[2 * k] = 2.0 * jMean - s[2 * k];
            s[2 * k + 1] += dt_ * jMean;
        }
    }
}

void DispersiveHook::reset()
{
    std::fill(old_.begin(), old_.end(), 0.0);
    std::fill(state_.begin(), state_.end(), 0.0);
}

std::size_t DispersiveHook::stateBytes() const
{
    return index_.size() * (sizeof(std::size_t) + sizeof(uint32_t) + 3 * sizeof(double)) +
           state_.size() * sizeof(double) + poles_.size() * sizeof(DispersivePole);
}

double DispersiveHook::storedEnergy(const FdtdEngine&) const
{
    // Per unit scale a pole is a branch of L = b dt / (2a) and 1/C = c / a;
    // the edge's has L / scale and C scale, so it holds
    // scale (L j^2 + q^2 / C) / 2, which counts 2 / (A/l) times that:
    // eps0 share (L j^2 + q^2 / C).
    const std::size_t P = poles_.size();
    double sum = 0.0;
    for (std::size_t i = 0; i < index_.size(); ++i) {
        const double* s = &state_[i * P * 2];
        double w = 0.0;
        for (std::size_t k = 0; k < P; ++k) {
            const DispersivePole& p = poles_[k];
            if (p.a > 0)
                w += p.b * dt_ / (2 * p.a) * s[2 * k] * s[2 * k] + p.c / p.a * s[2 * k + 1] * s[2 * k + 1];
        }
        sum += 8.85418781762e-12 * share_[i] * w;
    }
    return sum;
}
