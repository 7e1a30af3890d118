#pragma once
// Materials (lossy dielectric, metal); each owns its shapes.
#include <vector>

#include "model.h"

class GeoObject;
class FdtdEngine;

// Vacuum constants used throughout the set-up.
constexpr double kEps0 = 8.85418781762e-12;
constexpr double kMu0 = 1.256637062e-6;

class MatMaterial {
public:
    explicit MatMaterial(int kind) : kind(kind) {}
    virtual ~MatMaterial();
    MatMaterial(const MatMaterial&) = delete;
    MatMaterial& operator=(const MatMaterial&) = delete;

    int kind;                       // 1 dielectric, 2 metal (a bit mask)
    std::vector<GeoObject*> shapes; // owned, input order
};

class MatDielectric : public MatMaterial {
public:
    MatDielectric() : MatMaterial(1) {}
    // The values of a Dielectric line at the output frequencies (never
    // empty); echoed at verbose level 1.
    MatDielectric(const DielectricValues& values, const std::vector<double>& frequencies);

    double epsR = 1.0;
    double muR = 1.0;
    double sigma = 0.0;  // S/m, the loss tangent at the band centre
    double sigmaM = 0.0;
};

class MatMetal : public MatMaterial {
public:
    MatMetal() : MatMaterial(2) {}
    // The values of a Metal line; sets the engine's shared sheet resistance.
    MatMetal(const MetalValues& values, const std::vector<double>& frequencies, FdtdEngine& engine);
};
