// The cross sections of the closed-form line types in the definition language, so that
// the boundary element solver can check or replace their results. Text only: each
// model writes its geometry with these pieces (its crossSection()).
#pragma once

#include <QString>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace crosssectiontext {

// The dielectric and conductor of a line, as the definition writes them.
struct Materials {
    double epsR, tanD, rho;
};

// A conductor of a planar line: the x interval it covers and its kind word.
struct Strip {
    double a, b;
    const char *kind;
};

// Why a geometry has no cross section.
inline QString badGeometry() { return "the geometry has a zero, negative or inconsistent dimension"; }

// All values positive and finite.
bool positive(std::initializer_list<double> values);

// Open planar lines: the air reaches 40 substrate heights (or 12 line widths) beyond the
// conductors on every side. The open border has no flux through it; at 10 heights that
// still raised the microstrip's impedance by 0.4 %, at 40 by less than 0.1 %.
inline double planarSpan(double H, double span, double widen) { return std::max(40 * H, 12 * span) * widen; }

// Strips on a substrate of height H (microstrip and coplanar kinds): air above it, and below
// it either a ground plane or more air. X is the half width of the domain, top the height of air.
QString planar(const Materials &m, double H, double T, const std::vector<Strip> &strips, bool backside, double X,
               double top, double feature);

// Strips of thickness T with their lower faces at y0, in one dielectric between ground
// planes at 0 and H (stripline kinds).
QString embedded(const Materials &m, double H, double y0, double T, const std::vector<Strip> &strips, double X,
                 double feature);

// A coaxial line of inner and outer diameter dIn < dOut.
QString coax(const Materials &m, double dIn, double dOut, QString *error);

// Two insulated wires whose insulations touch, in a medium of permittivity epsREnv.
QString wirePair(const Materials &m, double dIn, double dOut, double epsREnv, double widen, QString *error);

} // namespace crosssectiontext
