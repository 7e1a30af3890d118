// Coplanar waveguide: centre strip between two ground planes on a substrate,
// with or without a ground metal under the substrate.
#pragma once

#include "transmissionline.h"

class Coplanar : public TransmissionLine
{
public:
    Coplanar(bool withBackside, RowView *view);

    QString pictureResource() const override;
    void setupGui() override;
    QString createSchematic(bool withCircuit) override;
    void readParameters() override;
    void analyze() override;
    bool synthesize() override;
    void showExtraResults() override;
    void values(ValueList &out) const override;

    // Impedance, sqrt of the effective permittivity (in epsEff) and dielectric loss of the current geometry.
    void computeLine();

    double thickness = 0, substrateHeight = 0, width = 0, gap = 0;
    const bool hasBackside;
};
