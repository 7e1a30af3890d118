// Strip in a homogeneous dielectric between two ground planes, not necessarily centred.
#pragma once

#include "transmissionline.h"

class Stripline : public TransmissionLine
{
public:
    explicit Stripline(RowView *view);

    QString pictureResource() const override;
    void setupGui() override;
    QString createSchematic(bool withCircuit) override;
    void readParameters() override;
    void analyze() override;
    bool synthesize() override;
    void showExtraResults() override;
    void values(ValueList &out) const override;
    bool hasCrossSection() const override { return true; }
    QString crossSection(double widen, QString *error) const override;
    double stripThickness() const override { return thickness; }

    // Impedance of a strip of width w and thickness t centred between planes b apart,
    // in a medium of relative permittivity er (Cohn/Wheeler closed forms).
    static double centredImpedance(double w, double t, double b, double er);

    double thickness = 0, substrateHeight = 0, topDistance = 0, width = 0;

private:
    // Symmetric stripline of plane spacing b: impedance and conductor loss.
    void symmetric(double b, double &z, double &alpha) const;
};
