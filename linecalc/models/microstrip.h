// The microstrip's presenter: its rows, results and schematic over physics::Microstrip.
#pragma once

#include "physics/microstrip.h"
#include "transmissionline.h"

// Puts the presenter's rows and the microstrip calculation into one object, so that the overrides
// write dimensions straight into the physics members and read results from them.
class Microstrip : public TransmissionLine, public physics::Microstrip
{
public:
    explicit Microstrip(RowView *view);

    QString pictureResource() const override;
    void setupGui() override;
    QString createSchematic(bool withCircuit) override;
    void readParameters() override;
    bool synthesize() override;
    void showExtraResults() override;
    void values(ValueList &out) const override;
};
