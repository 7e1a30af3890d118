// Slot in a metal layer on a substrate; quasi-TE closed-form curve fits.
#pragma once

#include "transmissionline.h"

class Slotline : public TransmissionLine
{
public:
    explicit Slotline(RowView *view);

    QString pictureResource() const override { return QStringLiteral(":/pictures/slotline.png"); }
    void setupGui() override;
    void readParameters() override;
    void analyze() override;
    bool synthesize() override;
    void showExtraResults() override;
    void values(ValueList &out) const override;

    // Impedance and effective permittivity of the current geometry.
    void computeSlotline();

    double thickness = 0, substrateHeight = 0, slotWidth = 0;
};
