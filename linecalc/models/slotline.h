// The presenter of physics::Slotline: its rows, results and schematic.
#pragma once

#include "physics/slotline.h"
#include "transmissionline.h"

// LineModel is a virtual base of TransmissionLine, so a physics base that also inherits it
// virtually shares one frequency, epsR and z0 with the row code.
class Slotline : public TransmissionLine, public physics::Slotline
{
public:
    explicit Slotline(RowView *view);

    QString pictureResource() const override { return QStringLiteral(":/pictures/slotline.png"); }
    void setupGui() override;
    void readParameters() override;
    bool synthesize() override;
    void showExtraResults() override;
    void values(ValueList &out) const override;
};
