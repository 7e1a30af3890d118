// Dielectric and metal values of the model and the values the grid needs.
#include "materials.h"

#include <cmath>
#include <cstdio>

#include "extension.h"
#include "verbose.h"
#include "geometry.h"

MatMaterial::~MatMaterial()
{
    // Deleting through the pointer needs the full GeoObject type, which the header only
    // forward-declares, so the destructor is defined here.
    for (GeoObject* s : shapes)
        delete s;
}

std::unique_ptr<SetupExtension> MatMaterial::createExtension() const
{
    return nullptr;
}

namespace {

// First plus last output frequency: twice the band centre.
double bandSum(const std::vector<double>& frequencies)
{
    return frequencies.front() + frequencies.back();
}

} // namespace

MatDielectric::MatDielectric(const DielectricValues& values, const std::vector<double>& frequencies)
    : epsR_(values.epsR)
{
    // The sum of the end frequencies is twice the centre, so pi times it is the angular frequency.
    // For 1 to 3 GHz that is 2 pi times 2 GHz.
    sigma_ = bandSum(frequencies) * 3.141592653589793 * kEps0 * epsR_ * values.tanDelta;
    if (verbose >= 1)
        std::printf("Dielectric %g %g\n", epsR_, sigma_);
}

MatMetal::MatMetal(const MetalValues& values, const std::vector<double>& frequencies)
{
    const double rho = values.resistivity, roughness = values.roughness;
    double t = values.thickness;
    // Without both values the sheet resistance flag stays false and makeMaterial leaves the shared
    // value as it was.
    if (rho > 0 && t > 0) {
        // Skin depth at the band centre; a thicker sheet carries current only
        // within it.
        const double skin = std::sqrt(rho / (1.9739208811039306e-6 * bandSum(frequencies)));
        if (t > skin)
            t = skin;
        const double ratio = roughness / skin;
        // The arctangent stays below pi/2, so k runs from 1 for a smooth surface towards 2 for a
        // very rough one.
        const double k = 1 + 0.6366197723675814 * std::atan(1.4 * ratio * ratio);
        sheetResistance_ = k * rho / t;
        givesSheetResistance_ = true;
        if (verbose >= 1)
            std::printf("Metal %g %g %g\n", k * rho, t, roughness);
    } else if (verbose >= 1) {
        std::printf("Metal %g %g %g\n", rho, t, roughness);
    }
}

std::unique_ptr<MatMaterial> makeMaterial(const MaterialSection& section, const std::vector<double>& frequencies,
                                          double& sheetResistance)
{
    if (const auto* d = std::get_if<DielectricValues>(&section.values))
        return std::make_unique<MatDielectric>(*d, frequencies);
    auto metal = std::make_unique<MatMetal>(std::get<MetalValues>(section.values), frequencies);
    // The caller's value is overwritten, so the last metal built with both resistivity and
    // thickness decides for all sheets.
    if (metal->givesSheetResistance())
        sheetResistance = metal->sheetResistance();
    return metal;
}
