// Round coaxial line: solid inner conductor, tubular outer conductor,
// homogeneous insulator in between.
#pragma once

#include <cmath>

#include "transmissionline.h"

class CoaxialCable : public TransmissionLine
{
public:
    explicit CoaxialCable(RowView *view);

    QString pictureResource() const override { return QStringLiteral(":/pictures/coax.png"); }
    void setupGui() override;
    QString createSchematic(bool withCircuit) override;
    void readParameters() override;
    void analyze() override;
    bool synthesize() override;
    void showExtraResults() override;
    void values(ValueList &out) const override;
    bool hasCrossSection() const override { return true; }
    QString crossSection(double widen, QString *error) const override;
    // The solver's conductors are non-magnetic; an insulation with mu_r scales the
    // impedance by sqrt(mu_r) (the capacitances stay).
    double solvedImpedanceFactor() const override { return muRIns > 0 ? std::sqrt(muRIns) : 1.0; }

    double dIn = 0, dOut = 0, muRIns = 0;
};
