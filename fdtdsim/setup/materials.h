#pragma once
// Materials: what the material passes ask a material for at a sample point
// inside one of its shapes. Each material owns its shapes.
#include <memory>
#include <vector>

#include "model.h"

class GeoObject;
class SetupExtension;

// Vacuum constants used throughout the set-up.
constexpr double kEps0 = 8.85418781762e-12;
constexpr double kMu0 = 1.256637062e-6;

class MatMaterial {
public:
    MatMaterial() = default;
    virtual ~MatMaterial();
    MatMaterial(const MatMaterial&) = delete;
    MatMaterial& operator=(const MatMaterial&) = delete;

    // Edge values of the dielectric pass (averaged over the sample points
    // around an edge); a metal is never asked for them.
    virtual double epsR() const { return 1.0; }
    virtual double sigma() const { return 0.0; }  // S/m
    virtual double muR() const { return 1.0; }
    virtual double sigmaM() const { return 0.0; } // magnetic loss, ohms per metre
    // A metal's shapes belong to the metal pass: edges whose middle they
    // hold become perfect conductors or resistive sheets.
    virtual bool isMetal() const { return false; }
    // Dispersive behaviour: the extension whose hook adds the medium's
    // per-step work (the materials' registry line installs it); null for a
    // medium the factors describe alone.
    virtual std::unique_ptr<SetupExtension> createExtension() const;

    std::vector<GeoObject*> shapes; // owned, input order
};

class MatDielectric : public MatMaterial {
public:
    MatDielectric() = default;
    // The values of a Dielectric line at the output frequencies (never
    // empty); echoed at verbose level 1.
    MatDielectric(const DielectricValues& values, const std::vector<double>& frequencies);

    double epsR() const override { return epsR_; }
    double sigma() const override { return sigma_; }
    double muR() const override { return muR_; }
    double sigmaM() const override { return sigmaM_; }

private:
    double epsR_ = 1.0;
    double sigma_ = 0.0;  // the loss tangent at the band centre
    double muR_ = 1.0;
    double sigmaM_ = 0.0;
};

class MatMetal : public MatMaterial {
public:
    MatMetal() = default;
    // The values of a Metal line; echoed at verbose level 1.
    MatMetal(const MetalValues& values, const std::vector<double>& frequencies);

    bool isMetal() const override { return true; }
    // Ohms per square at the band centre, when the line gives a
    // resistivity and a thickness; otherwise it leaves the shared value.
    bool givesSheetResistance() const { return givesSheetResistance_; }
    double sheetResistance() const { return sheetResistance_; }

private:
    bool givesSheetResistance_ = false;
    double sheetResistance_ = 0.0;
};

// The material of a material line; a metal that gives a sheet resistance
// makes it the one of every metal sheet (sheetResistance).
std::unique_ptr<MatMaterial> makeMaterial(const MaterialSection& section, const std::vector<double>& frequencies,
                                          double& sheetResistance);
