// What every line type is in physics: the SI inputs all lines share, the results of a
// single line or of a coupled pair, and the numeric helpers several types use. The
// physics classes of the types (physics/) derive from it; they know no rows, no
// widgets and no file text, so the window, the CLI, Python and tests compute alike.
#pragma once

#include <QString>

namespace phys {
constexpr double c0 = 299792458.0;
constexpr double mu0 = 1.2566370614e-6;
constexpr double pi = 3.141592653589793;
constexpr double eta0 = 376.73031346958504;
constexpr double eta0Over2Pi = 59.9584916012437;
constexpr double piOverC0 = 1.0479225109758408e-8;
} // namespace phys

class LineModel
{
public:
    virtual ~LineModel() = default;

    // Computes the results from the inputs (members of this class and of the type).
    virtual void analyze() = 0;

    // The skin depth of the conductor at the frequency, from rho and muR.
    void updateSkinDepth();

    // The line's cross section for the field solver, in the definition language; widen > 1
    // widens an open domain. Empty, with error set, for a geometry that cannot be written.
    virtual bool hasCrossSection() const { return false; }
    virtual QString crossSection(double widen, QString *error) const;
    // Thickness of the strips the field solution's conductor loss is scaled for (0: thick conductors).
    virtual double stripThickness() const { return 0; }
    // Factor on the solved impedance for what the cross section does not hold (a magnetic insulation).
    virtual double solvedImpedanceFactor() const { return 1; }
    // The closed form as the field solver sees the line: analyze() quasi-static at fRef (and,
    // for a twisted pair, untwisted). The members set aside are restored, the results stay.
    virtual void analyzeAsCrossSection(double fRef);

    static double ellipticKRatio(double k);
    // Effective surface resistance [Ohm] of a conductor of this thickness [m].
    double conductorSurfaceResistance(double thickness) const;
    // Factor of the conductor loss for the surface roughness, 1 + ln(1 + 0.4 roughness / skin depth).
    double roughnessFactor() const;

    // Inputs: frequency [Hz], substrate eps_r and tan delta, conductor resistivity [Ohm m]
    // and mu_r, RMS roughness [m], length [m].
    double frequency = 0, epsR = 0, tanD = 0, rho = 0, muR = 0, roughness = 0, length = 0;
    double skinDepth = 0; // [m]
    // Single line: impedance [Ohm], effective permittivity, losses [Np/m] (conductor before
    // the roughness factor), electrical length [degree].
    double z0 = 0, epsEff = 0, alphaD = 0, alphaC = 0, angle = 0;
    // Coupled pair: the same per mode.
    double zEven = 0, zOdd = 0, epsEffEven = 0, epsEffOdd = 0, alphaDEven = 0, alphaDOdd = 0,
           alphaCEven = 0, alphaCOdd = 0, angleEven = 0, angleOdd = 0;
};

namespace synthesis {

// The secant search of the single lines: changes W until analyze() gives the wanted z0
// (at most 101 passes; a W below 1e-12 m starts from 1 um). True when it got within
// 1e-5 Ohm before the last pass.
bool width(LineModel &line, double &W, double wantedZ0);

} // namespace synthesis
