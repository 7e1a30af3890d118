// Sampling of the port probes: the instantaneous voltage or current and its
// running DFT at every output frequency.
#include <cmath>

#include "engine.h"
#include "probes.h"

void VoltageProbe::sample()
{
    const double t = engine->timeOf(halfStep != 0);
    const double w = t * -6.283185307179586;
    const float v = float(measure());
    for (std::size_t i = 0; i < frequencies.size() && i < spectrum.size(); ++i) {
        const float phase = float(frequencies[i] * w);
        const float re = float(std::cos(phase)) * v;
        const float im = float(std::sin(phase)) * v;
        spectrum[i] += std::complex<double>(double(re), double(im));
    }
}

double VoltageProbe::measure() const
{
    const FdtdEngine& e = *engine;
    double sum = 0.0;
    for (unsigned c = 0; c < 3; ++c) {
        unsigned p[3] = {lo[0], lo[1], lo[2]};
        for (p[c] = lo[c]; p[c] < hi[c]; ++p[c])
            sum += e.E[e.index(p[0], p[1], p[2], c)];
    }
    return sum;
}

double CurrentProbe::measure() const
{
    const FdtdEngine& e = *engine;
    const float* H = e.H;
    auto h = [&](unsigned x, unsigned y, unsigned z, unsigned c) { return H[e.index(x, y, z, c)]; };
    double sum = 0.0;
    switch (axis) {
    case 0:
        for (unsigned y = lo[1] + 1; y <= hi[1]; ++y)
            sum += h(hi[0], y, lo[2], 1) - h(lo[0], y, hi[2], 1);
        for (unsigned z = lo[2] + 1; z <= hi[2]; ++z)
            sum += h(hi[0], hi[1], z, 2) - h(lo[0], lo[1], z, 2);
        break;
    case 1:
        for (unsigned z = lo[2] + 1; z <= hi[2]; ++z)
            sum += h(lo[0], lo[1], z, 2) - h(hi[0], hi[1], z, 2);
        for (unsigned x = lo[0] + 1; x <= hi[0]; ++x)
            sum += h(x, hi[1], hi[2], 0) - h(x, lo[1], lo[2], 0);
        break;
    case 2:
        for (unsigned x = lo[0] + 1; x <= hi[0]; ++x)
            sum += h(x, lo[1], lo[2], 0) - h(x, hi[1], hi[2], 0);
        for (unsigned y = lo[1] + 1; y <= hi[1]; ++y)
            sum += h(hi[0], y, lo[2], 1) - h(lo[0], y, hi[2], 1);
        break;
    default:
        break;
    }
    return sum;
}
