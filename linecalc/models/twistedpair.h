// Twisted pair cable: two insulated round conductors twisted around each other.
#pragma once

#include "transmissionline.h"

class TwistedPair : public TransmissionLine
{
public:
    explicit TwistedPair(RowView *view);

    QString pictureResource() const override { return QStringLiteral(":/pictures/twisted-pair.png"); }
    void setupGui() override;
    QString createSchematic(bool withCircuit) override;
    void readParameters() override;
    void analyze() override;
    bool synthesize() override;
    void values(ValueList &out) const override;
    bool hasCrossSection() const override { return true; }
    QString crossSection(double widen, QString *error) const override;
    void analyzeAsCrossSection(double fRef) override;

    double dIn = 0, dOut = 0, twists = 0, epsREnv = 0;
};
