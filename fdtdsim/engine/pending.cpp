// Placeholders for time-stepping operations that are not built yet, so that
// fdtdsim links. Each definition leaves this file when the real one lands.
#include <cstdio>

#include "engine.h"
#include "excitation.h"
#include "farfield.h"
#include "probes.h"
#include "resultwriter.h"
#include "simulation.h"

// Far field: a later issue.
void FieldProbe::sample() {}
void FieldProbe::finish() {}
bool RadiationSetup::addFace(const uint32_t*, const double* const*, const std::complex<float>*,
                             const std::complex<float>*)
{
    return false;
}
void RadiationSetup::computePattern() {}
