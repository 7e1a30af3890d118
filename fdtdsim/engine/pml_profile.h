#pragma once
// Grading and recursive-convolution coefficients of a convolutional PML
// (complex-frequency-shifted stretching s = kappa + sigma / (alpha + j w eps0)).
//
// The layer is graded by depth in metres, so a non-uniform mesh gets the
// same profile as a uniform one of the same thickness. Depth 0 is the inner
// face of the layer (no stretching, no loss), depth 1 the outer wall:
//   sigma = sigmaMax * depth^order
//   kappa = 1 + (kappaMax - 1) * depth^order
//   alpha = alphaMax * (1 - depth)
// The auxiliary fields follow psi <- b psi + c * (difference along the
// normal), with b = exp(-(sigma / kappa + alpha) dt / eps0) and
// c = sigma / (sigma kappa + kappa^2 alpha) * (b - 1).
#include <string>
#include <vector>

struct PmlGrading {
    unsigned cells = 8;        // layer thickness in cells
    unsigned order = 3;        // polynomial grading order of sigma and kappa
    double kappaMax = 2.0;     // coordinate stretching at the outer wall
    // S/m, frequency shift at the inner face; alpha / (2 pi eps0) = 18 MHz
    // keeps the pulses' low frequencies (a Gaussian reaches down to 0 Hz)
    // absorbed, which a larger shift would let through to the wall.
    double alphaMax = 1e-3;
    // sigmaMax = sigmaFactor * (order + 1) / (eta0 * mean cell size of the layer)
    double sigmaFactor = 0.8;
};

// Empty when the grading is usable, else why not.
std::string checkPmlGrading(const PmlGrading& grading);

struct PmlGraded {
    double sigma, kappa, alpha;
};
// Values at a relative depth (clamped to 0 ... 1) for a layer of the given
// thickness in metres.
PmlGraded pmlGradedAt(const PmlGrading& grading, double thickness, double depth);

struct PmlCoefficient {
    float b = 0.0f;        // memory decay of psi per step
    float c = 0.0f;        // weight of the new difference in psi
    float kappaInv = 1.0f; // 1 / kappa applied to the difference
};
PmlCoefficient pmlCoefficient(const PmlGraded& value, double dt);

// Coefficients of one layer along one axis. Positions are node indices of
// that axis: E components tangential to the face sit on the nodes, H
// components on the cell middles. The outermost node (the electric wall) has
// no entry.
struct PmlProfile {
    bool high = false;        // layer at the upper end of the axis
    unsigned firstNode = 0;   // eNodes[i] belongs to node firstNode + i
    unsigned firstCell = 0;   // hCells[i] belongs to cell firstCell + i
    std::vector<PmlCoefficient> eNodes;
    std::vector<PmlCoefficient> hCells;
    double thickness = 0.0;   // metres
};

// Builds the layer of `grading.cells` cells at the low or high end of an axis
// with node coordinates lines[0 ... n-1]. Empty text on success, else why the
// axis cannot take the layer (too few nodes, no positive thickness).
std::string buildPmlProfile(const double* lines, unsigned n, bool high, const PmlGrading& grading, double dt,
                            PmlProfile& out);

// Amplitude reflection of the continuous graded layer for a plane wave at
// normal incidence, backed by the electric wall: exp(-2 eta0 * integral of
// sigma over the thickness) = exp(-2 eta0 sigmaMax d / (order + 1)).
double pmlTheoreticalReflection(const PmlGrading& grading, double thickness);
