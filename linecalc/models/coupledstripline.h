// The presenter of physics::CoupledStripline: its rows, results and schematic.
#pragma once

#include "physics/coupledstripline.h"
#include "transmissionline.h"

// Joins the presenter base with the coupled stripline calculation, so that one object holds the
// displayed rows and the dimensions and results of the line.
class CoupledStripline : public TransmissionLine, public physics::CoupledStripline
{
public:
    explicit CoupledStripline(RowView *view);

    QString pictureResource() const override;
    void setupGui() override;
    QString createSchematic(bool withCircuit) override;
    void readParameters() override;
    bool synthesize() override;
    void values(ValueList &out) const override;
};
