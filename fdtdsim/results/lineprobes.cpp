/*
 * Adds each measured sample to a running Fourier sum, one term per frequency, with voltage and
 * current taken at their own engine times.
 */
#include "lineprobes.h"

#include <cmath>

#include "engine.h"

namespace {

void accumulate(std::vector<std::complex<double>>& spectrum, const std::vector<double>& frequencies, double t,
                double v)
{
    for (std::size_t i = 0; i < frequencies.size() && i < spectrum.size(); ++i) {
        const double cycles = frequencies[i] * t;
        // At 1000.25 cycles only the 0.25 counts, a phase of -pi/2.
        const double phase = -6.283185307179586 * (cycles - std::floor(cycles));
        spectrum[i] += std::polar(v, phase);
    }
}

} // namespace

void LineVoltageProbe::sample() { accumulate(spectrum, frequencies, engine->timeOf(false), measure()); }

void LineCurrentProbe::sample() { accumulate(spectrum, frequencies, engine->timeOf(true), measure()); }
