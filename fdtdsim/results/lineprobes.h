#pragma once
// The probes of a line port. The extraction divides by (beta d)^2, so it
// needs spectra far more precise than the ratios of the lumped ports: these
// take the measured value and the phase in double precision, the phase
// reduced to one period before the cosine.
#include "probes.h"

class LineVoltageProbe : public VoltageProbe {
public:
    using VoltageProbe::VoltageProbe;
    void sample() override;
};

class LineCurrentProbe : public CurrentProbe {
public:
    using CurrentProbe::CurrentProbe;
    void sample() override;
};
