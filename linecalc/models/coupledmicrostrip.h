// Two equal parallel strips on a substrate over a ground plane: even and odd modes.
#pragma once

#include "transmissionline.h"

class CoupledMicrostrip : public TransmissionLine
{
public:
    explicit CoupledMicrostrip(RowView *view);

    QString pictureResource() const override;
    void setupGui() override;
    QString createSchematic(bool withCircuit) override;
    void readParameters() override;
    void analyze() override;
    bool synthesize() override;
    void values(ValueList &out) const override;

    double width = 0, spacing = 0, substrateHeight = 0, thickness = 0;
};
