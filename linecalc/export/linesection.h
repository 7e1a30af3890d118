// A line section as the exports see it: per mode the characteristic impedance,
// the effective permittivity (beta = omega sqrt(epsEff) / c0) and the losses, at
// one frequency. Plain numbers, so that every export is a function of them alone.
#pragma once

#include <complex>
#include <vector>

namespace lineexport {

using Complex = std::complex<double>;

constexpr double c0 = 299792458.0;
constexpr double pi = 3.141592653589793;

struct Mode {
    double z0 = 0;     // ohms
    double epsEff = 0; // beta = omega sqrt(epsEff) / c0
    double alphaC = 0; // conductor loss, Np/m (with the roughness factor)
    double alphaD = 0; // dielectric loss, Np/m
    // Propagation constant alpha + j beta per metre at frequency f.
    Complex gamma(double f) const;
    // False when the model gave no line (a zero or non-finite impedance, nothing propagating).
    bool valid() const;
};

struct Section {
    double frequency = 0; // Hz
    double length = 0;    // m
    bool coupled = false;
    Mode mode[2]; // single line: mode[0]; a pair: 0 even, 1 odd
    int modeCount() const { return coupled ? 2 : 1; }
};

// gamma l of a mode over the section.
Complex propagation(const Section &s, int mode);

} // namespace lineexport
