// The presenter of physics::CoupledMicrostrip: its rows, results and schematic.
#pragma once

#include "physics/coupledmicrostrip.h"
#include "transmissionline.h"

// Width and spacing are both unknowns here, found together from two impedances, so synthesize does
// not ask the view which dimension to solve for.
class CoupledMicrostrip : public TransmissionLine, public physics::CoupledMicrostrip
{
public:
    explicit CoupledMicrostrip(RowView *view);

    QString pictureResource() const override;
    void setupGui() override;
    QString createSchematic(bool withCircuit) override;
    void readParameters() override;
    bool synthesize() override;
    void values(ValueList &out) const override;
};
