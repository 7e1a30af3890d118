// Port probes: placement on the grid, the instantaneous voltage or current
// and its running DFT at every output frequency.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine.h"
#include "probes.h"

Probe::Probe(FdtdEngine* engine) : engine(engine) {}

Probe::~Probe() = default;

// halfStep decides the rounding: a probe of E snaps its corners to mesh nodes, a probe of H to
// cells. It must therefore be set before this is called.
bool Probe::setPosition(const double first[3], const double second[3])
{
    if (verbose > 0)
        std::printf("VoltProbe %d %g,%g,%g %g,%g,%g\n", number, first[0], first[1], first[2], second[0],
                    second[1], second[2]);
    for (unsigned c = 0; c < 3; ++c) {
        lo[c] = halfStep ? engine->cellOf(c, first[c]) : engine->nearestNode(c, first[c]);
        hi[c] = halfStep ? engine->cellOf(c, second[c]) : engine->nearestNode(c, second[c]);
    }
    return true;
}

// Keeps a reference to the frequency list, so the list must outlive the probe. The spectrum takes
// its length from the list at this moment.
VoltageProbe::VoltageProbe(FdtdEngine* engine, const std::vector<double>& frequencies)
    : Probe(engine), frequencies(frequencies), spectrum(frequencies.size())
{
}

VoltageProbe::~VoltageProbe() = default;

void VoltageProbe::reset() { std::fill(spectrum.begin(), spectrum.end(), std::complex<double>(0.0)); }

CurrentProbe::CurrentProbe(FdtdEngine* engine, const std::vector<double>& frequencies)
    : VoltageProbe(engine, frequencies)
{
    // Makes sample() use the time of the H field, half a step away from that of E.
    halfStep = 1;
}

namespace {

// Centre of cell i; the last cell repeats the one before it.
double cellCentre(const FdtdEngine& e, unsigned axis, unsigned i)
{
    const double* l = e.line(axis).data();
    if (i + 1 < e.nodes(axis))
        return (l[i] + l[i + 1]) / 2;
    return l[i] + (l[i] - l[i - 1]) / 2;
}

} // namespace

bool CurrentProbe::setPosition(const double first[3], const double second[3])
{
    if (verbose > 0)
        std::printf("CurrProbe %d %g,%g,%g %g,%g,%g\n", number, first[0], first[1], first[2], second[0],
                    second[1], second[2]);
    // Signed work copies: the loop may reach out past the outermost cells,
    // which is refused instead of wrapping around.
    long l[3], h[3];
    for (unsigned c = 0; c < 3; ++c) {
        l[c] = engine->cellOf(c, first[c]);
        h[c] = engine->cellOf(c, second[c]);
    }
    for (unsigned c = 0; c < 3; ++c) {
        if (h[c] > l[c]) {
            if (cellCentre(*engine, c, (unsigned)l[c]) > first[c])
                --l[c];
            if (second[c] > cellCentre(*engine, c, (unsigned)h[c]))
                ++h[c];
        }
    }
    for (unsigned c = 0; c < 3; ++c) {
        if ((int)c == axis || first[c] != second[c])
            continue;
        if (cellCentre(*engine, c, (unsigned)l[c]) > first[c])
            --l[c];
        // l may be -1 by now, which would turn into a huge index in the unsigned cast.
        if (l[c] >= 0 && first[c] > cellCentre(*engine, c, (unsigned)l[c]))
            ++h[c];
    }
    for (unsigned c = 0; c < 3; ++c) {
        // After a refusal lo and hi must not be used, as axes before the failing one may already
        // be stored.
        if (l[c] < 0 || h[c] > (long)engine->nodes(c) - 1)
            return false;
        lo[c] = (uint32_t)l[c];
        hi[c] = (uint32_t)h[c];
    }
    return true;
}

void VoltageProbe::sample()
{
    const double t = engine->timeOf(halfStep != 0);
    const double w = t * -6.283185307179586;
    const float v = float(measure());
    // Both lengths are checked, because the referenced list could have changed since the spectrum
    // was sized.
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
        // Edge i joins nodes i and i + 1, so hi is left out: from 3 to 6 the edges are 3, 4 and 5.
        // The values are edge voltages already and need no length; an axis without extent adds
        // nothing.
        for (p[c] = lo[c]; p[c] < hi[c]; ++p[c])
            sum += e.probeE(p[0], p[1], p[2], c);
    }
    return sum;
}

double CurrentProbe::measure() const
{
    const FdtdEngine& e = *engine;
    auto h = [&](unsigned x, unsigned y, unsigned z, unsigned c) { return e.probeH(x, y, z, c); };
    double sum = 0.0;
    // Right-handed circulation about the axis: for z, Hx at low y and Hy at high x count +, the
    // opposite sides -. Sides start at lo + 1 because the nodes between the centres of cells lo
    // and hi are lo + 1 to hi. The stored values already include the dual length.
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
    // An axis that was never set (-1) yields a current of 0.
    default:
        break;
    }
    return sum;
}
