// The presenter of physics::CoaxialCable: its rows, results and schematic.
#pragma once

#include "physics/coaxialcable.h"
#include "transmissionline.h"

// TransmissionLine brings the view and the row helpers, physics::CoaxialCable the dimensions and
// formulas. Being both, the object can pass itself to the solver as *this.
class CoaxialCable : public TransmissionLine, public physics::CoaxialCable
{
public:
    explicit CoaxialCable(RowView *view);

    QString pictureResource() const override { return QStringLiteral(":/pictures/coax.png"); }
    void setupGui() override;
    QString createSchematic(bool withCircuit) override;
    void readParameters() override;
    bool synthesize() override;
    void showExtraResults() override;
    void values(ValueList &out) const override;
};
