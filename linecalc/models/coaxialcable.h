// Round coaxial line: solid inner conductor, tubular outer conductor,
// homogeneous insulator in between.
#pragma once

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

    double dIn = 0, dOut = 0, muRIns = 0;
};
