// The presenter of physics::RectWaveguide: its rows, results and schematic.
#pragma once

#include "physics/rectwaveguide.h"
#include "transmissionline.h"

// Connects the waveguide physics to the rows: readParameters fills the inherited dimensions, and
// synthesize writes the side it finds to its row and the members, or returns false.
class RectWaveguide : public TransmissionLine, public physics::RectWaveguide
{
public:
    explicit RectWaveguide(RowView *view);

    QString pictureResource() const override { return QStringLiteral(":/pictures/waveguide.png"); }
    void setupGui() override;
    void readParameters() override;
    bool synthesize() override;
    void showExtraResults() override;
    void values(ValueList &out) const override;
    QString resultMessage() const override;
};
