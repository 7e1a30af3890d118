// The presenter of physics::Coplanar: its rows, results and schematic.
#pragma once

#include "physics/coplanar.h"
#include "transmissionline.h"

// One class serves both kinds of line. The constructor hands withBackside to the physics base, and
// the overrides read hasBackside instead of taking a flag of their own.
class Coplanar : public TransmissionLine, public physics::Coplanar
{
public:
    Coplanar(bool withBackside, RowView *view);

    QString pictureResource() const override;
    void setupGui() override;
    QString createSchematic(bool withCircuit) override;
    void readParameters() override;
    bool synthesize() override;
    void showExtraResults() override;
    void values(ValueList &out) const override;
};
