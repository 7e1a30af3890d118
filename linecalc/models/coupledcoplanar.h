// The presenter of physics::CoupledCoplanar: its rows, results and schematic.
#pragma once

#include "physics/coupledcoplanar.h"
#include "transmissionline.h"

class CoupledCoplanar : public TransmissionLine, public physics::CoupledCoplanar
{
public:
    CoupledCoplanar(bool withBackside, RowView *view);

    QString pictureResource() const override;
    void setupGui() override;
    void readParameters() override;
    bool synthesize() override;
    void values(ValueList &out) const override;
};
