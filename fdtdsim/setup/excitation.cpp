// Excitation pulse kinds, the excited edges of port 1 and the sampled signal.
#include "excitation.h"

#include <cmath>
#include <cstdio>

#include "engine.h"
#include "exitcodes.h"

bool Excitation::setKind(char kind, double fStart, double fStop)
{
    fMax = fStop;
    switch (kind) {
    case '0': // Gaussian
        fMax = 1.8 * fStop;
        fCenter = 0.0;
        bandwidth = 1.8 * fStop;
        return true;
    case '1': // modulated Gaussian around fStop / 2
        fMax = 1.5 * fStop;
        fCenter = 0.5 * fStop;
        bandwidth = fStop;
        return true;
    case '2': // modulated Gaussian filling the band
        fCenter = (fStart + fStop) / 2;
        bandwidth = (fStop - fStart) / 2;
        return true;
    case '3': // monocycle
        fCenter = 0.5 * fStop;
        bandwidth = 0.0;
        return true;
    default:
        return false;
    }
}

namespace {

// e^x as 2^(x log2 e) in extended precision.
long double expExtended(long double x)
{
    return std::exp2l(x * 1.4426950408889634073599246810019L);
}

} // namespace

int Excitation::generate(double dt)
{
    if (axis < 0) {
        std::fprintf(stderr, "WARNING: No excitation.\n");
        std::fflush(stderr);
        length = 0xffffffffu;
        return 0;
    }
    weights.clear();
    indices.clear();
    count = 0;
    // The edges along `along` in the box b; false when the box has none.
    const auto addBox = [&](const double* b, int along, float sign) {
        unsigned i1[3], i2[3];
        for (unsigned k = 0; k < 3; ++k) {
            i1[k] = engine->nearestNode(k, b[k]);
            i2[k] = engine->nearestNode(k, b[3 + k]);
            if (i1[k] > i2[k]) {
                const unsigned t = i1[k];
                i1[k] = i2[k];
                i2[k] = t;
            }
        }
        // Without a whole edge along the axis there is nothing to drive (and
        // the upper index would wrap below node 0).
        if (i1[along] == i2[along])
            return false;
        i2[along] -= 1;
        const uint32_t n = (i2[0] - i1[0] + 1) * (i2[1] - i1[1] + 1) * (i2[2] - i1[2] + 1);
        count += n;
        weights.reserve(weights.size() + n);
        indices.reserve(indices.size() + n);
        for (unsigned z = i1[2]; z <= i2[2]; ++z)
            for (unsigned y = i1[1]; y <= i2[1]; ++y)
                for (unsigned x = i1[0]; x <= i2[0]; ++x) {
                    // Across ranks each keeps the edges of its stored planes.
                    if (!engine->stores(z))
                        continue;
                    const unsigned node[3] = {x, y, z};
                    const float w = (float)engine->primaryLength((unsigned)along, (int)node[along]);
                    weights.push_back(sign < 0 ? -w : w);
                    indices.push_back((uint32_t)engine->index(x, y, z, (unsigned)along));
                }
        return true;
    };
    if (parts.empty()) {
        if (!addBox(box, axis, 1.0f)) {
            std::fprintf(stderr, "ERROR: Port 1 is shorter than one cell along its axis; it excites no edge.\n");
            return kPortWithoutEdge;
        }
    } else {
        for (const Part& part : parts)
            if (!addBox(part.box, part.axis, part.sign)) {
                std::fprintf(stderr,
                             "ERROR: A part of the driven line port's feed is shorter than one cell along its "
                             "axis; it excites no edge.\n");
                return kPortWithoutEdge;
            }
    }

    // A band at or near zero frequency gives no finite pulse; refuse it
    // rather than convert an infinite step count.
    const double nyquist = 0.5 / (fMax * dt);
    const double a = bandwidth * 0.6981317007977318; // 2 pi / 9
    const double steps = bandwidth > 0 ? std::ceil(2.0 / (a * dt)) : std::ceil(3.0 / (fCenter * dt));
    if (!(nyquist >= 0 && nyquist < 4294967296.0) || !(steps >= 1 && steps < 4294967295.0)) {
        std::fprintf(stderr, "ERROR: The Freq band gives no usable excitation pulse at this time step.\n");
        return kBadPulse;
    }
    nyquistSteps = (uint32_t)nyquist;
    length = (uint32_t)steps;
    signal.clear();
    signal.resize(length);
    if (bandwidth > 0) {
        const double omega = 6.283185307179586 / a * fCenter;
        for (uint32_t k = 0; k < length; ++k) {
            const double t = k * dt * a - 1;
            signal[k] = (float)(expExtended(-9.0L * t * t) * std::cos(omega * t));
        }
    } else {
        for (uint32_t k = 0; k < length; ++k) {
            const double t = k * dt * fCenter - 1.5;
            signal[k] = (float)(7.7L * t * expExtended(-11.0L * t * t));
        }
    }
    return 0;
}
