// Dielectric and metal parameter lines and the values the grid needs.
#include "materials.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine.h"
#include "geometry.h"
#include "resultwriter.h"

MatMaterial::~MatMaterial()
{
    for (GeoObject* s : shapes)
        delete s;
}

namespace {

// One real followed by exactly the byte `after`; null otherwise.
char* readReal(char* p, double& value, char after)
{
    char* end;
    value = std::strtod(p, &end);
    if (end == p || *end != after)
        return nullptr;
    return end + 1;
}

// First plus last output frequency: twice the band centre. The parser
// refuses an empty list before any material is read.
double bandSum(const ResultWriter* results)
{
    return results->frequencies.front() + results->frequencies.back();
}

} // namespace

char* MatDielectric::parseParams(char* p, FdtdEngine*, const ResultWriter* results)
{
    double tanDelta;
    if (!(p = readReal(p, epsR, ' ')) || !(p = readReal(p, tanDelta, '\n')))
        return nullptr;
    sigma = bandSum(results) * 3.141592653589793 * kEps0 * epsR * tanDelta;
    if (verbose >= 1)
        std::printf("Dielectric %g %g\n", epsR, sigma);
    return p;
}

char* MatMetal::parseParams(char* p, FdtdEngine* engine, const ResultWriter* results)
{
    double rho, t, roughness;
    if (!(p = readReal(p, rho, ' ')) || !(p = readReal(p, t, ' ')) || !(p = readReal(p, roughness, '\n')))
        return nullptr;
    if (rho > 0 && t > 0) {
        // Skin depth at the band centre; a thicker sheet carries current only
        // within it.
        const double skin = std::sqrt(rho / (1.9739208811039306e-6 * bandSum(results)));
        if (t > skin)
            t = skin;
        const double ratio = roughness / skin;
        const double k = 1 + 0.6366197723675814 * std::atan(1.4 * ratio * ratio);
        engine->sheetResistance = k * rho / t;
        if (verbose >= 1)
            std::printf("Metal %g %g %g\n", k * rho, t, roughness);
    } else if (verbose >= 1) {
        std::printf("Metal %g %g %g\n", rho, t, roughness);
    }
    return p;
}
