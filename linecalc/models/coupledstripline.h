// Two equal strips in a homogeneous dielectric between two ground planes:
// even and odd modes, strips not necessarily centred.
#pragma once

#include "transmissionline.h"

class CoupledStripline : public TransmissionLine
{
public:
    explicit CoupledStripline(RowView *view);

    QString pictureResource() const override;
    void setupGui() override;
    QString createSchematic(bool withCircuit) override;
    void readParameters() override;
    void analyze() override;
    bool synthesize() override;
    void values(ValueList &out) const override;
    bool hasCrossSection() const override { return true; }
    QString crossSection(double widen, QString *error) const override;
    double stripThickness() const override { return thickness; }

    // Even and odd impedance of two strips of width w, gap s and thickness t
    // centred between planes b apart (Cohn's coupled strips with thickness correction).
    // farWeight blends the close-spacing odd form (0) into the wide one (1); negative: from s/t.
    static void centredPair(double w, double s, double t, double b, double er, double &ze, double &zo,
                            double farWeight = -1);
    // Weight of the wide-spacing odd form: 0 up to S = 4T, 1 from S = 5T on.
    static double oddFarWeight(double s, double t);

    double width = 0, spacing = 0, substrateHeight = 0, topDistance = 0, thickness = 0;
};
