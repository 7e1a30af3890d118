// The presenter of physics::Stripline: its rows, results and schematic.
#pragma once

#include "physics/stripline.h"
#include "transmissionline.h"

// createSchematic() is not const because it reads the geometry rows into the physics members again
// before it tests the strip for symmetry.
class Stripline : public TransmissionLine, public physics::Stripline
{
public:
    explicit Stripline(RowView *view);

    QString pictureResource() const override;
    void setupGui() override;
    QString createSchematic(bool withCircuit) override;
    void readParameters() override;
    bool synthesize() override;
    void showExtraResults() override;
    void values(ValueList &out) const override;
};
