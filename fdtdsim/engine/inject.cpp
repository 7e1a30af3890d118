// Soft source: the pulse sample of the current step, weighted by the edge
// length, is added to every excited edge.
#include "engine.h"
#include "excitation.h"

void Excitation::inject()
{
    const uint32_t s = engine->step;
    if (s >= length || s >= signal.size())
        return;
    const float value = signal[s];
    float* E = engine->E;
    for (uint32_t i = 0; i < count; ++i)
        E[indices[i]] += weights[i] * value;
}
