// The presenter of physics::TwistedPair: its rows, results and schematic.
#pragma once

#include "physics/twistedpair.h"
#include "transmissionline.h"

// The search may change either diameter held in the physics base. showExtraResults() is not
// overridden, so the results end with the base's permittivity and loss rows.
class TwistedPair : public TransmissionLine, public physics::TwistedPair
{
public:
    explicit TwistedPair(RowView *view);

    QString pictureResource() const override { return QStringLiteral(":/pictures/twisted-pair.png"); }
    void setupGui() override;
    QString createSchematic(bool withCircuit) override;
    void readParameters() override;
    bool synthesize() override;
    void values(ValueList &out) const override;
};
