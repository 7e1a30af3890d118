// Placeholders for the far-field operations, which are not built yet, so
// that fdtdsim links. Each definition leaves this file when the real one
// lands; the file goes when it is empty.
#include "farfield.h"

void FieldProbe::sample() {}
void FieldProbe::finish() {}
bool RadiationSetup::addFace(const uint32_t*, const double* const*, const std::complex<float>*,
                             const std::complex<float>*)
{
    return false;
}
void RadiationSetup::computePattern() {}
