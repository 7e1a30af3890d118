// Single strip on a substrate over a ground plane, air above.
#pragma once

#include "transmissionline.h"

class Microstrip : public TransmissionLine
{
public:
    explicit Microstrip(RowView *view);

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

    // Frequency dispersion of Kirschning and Jansen; also used by the coupled microstrip.
    // Returns the dispersed permittivity, scales z by the dispersed impedance ratio and
    // gives the impedance exponent R17 when asked.
    static double dispersion(double er, double u, double fn, double epsStatic, double &z, double *r17 = nullptr);
    // Hammerstad's air impedance of a strip of normalised width x.
    static double airImpedance(double x);
    // Effective permittivity of an infinitely thin strip of normalised width u.
    static double thinStripPermittivity(double u, double er);

    double width = 0, substrateHeight = 0, thickness = 0;
    double epsEffStatic = 0; // after the thickness correction, before roughness and dispersion
};
