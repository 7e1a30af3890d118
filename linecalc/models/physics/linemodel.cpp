/*
 * Holds the numerics that the line models share: skin depth, loss factors, an elliptic integral
 * ratio and a width search built on analyze(). The search works only if its W refers to the member
 * that the line's analyze() reads, since analyze() takes no arguments. After a successful search
 * the line's results belong to the returned W.
 */
#include "linemodel.h"

#include <algorithm>
#include <cmath>

void LineModel::updateSkinDepth() { skinDepth = std::sqrt(rho / (frequency * phys::pi * muR * phys::mu0)); }

QString LineModel::crossSection(double, QString *error) const
{
    if (error)
        *error = "this line type has no cross section for the field solver";
    return QString();
}

void LineModel::analyzeAsCrossSection(double fRef)
{
    const double f = frequency;
    frequency = fRef;
    analyze();
    frequency = f;
}

double LineModel::roughnessFactor() const
{
    // A perfect conductor (zero skin depth) has no loss for roughness to scale: keep 0, not 0 * inf.
    return skinDepth > 0 ? 1.0 + std::log(1.0 + 0.4 * roughness / skinDepth) : 1.0;
}

double LineModel::ellipticKRatio(double k)
{
    // Each logarithm serves its own half of the range; both give 1 at k = 0.7071, so the switch
    // leaves no jump.
    if (k <= 0.7071067811865476) {
        const double k4 = std::pow(1.0 - k * k, 0.25);
        return phys::pi / std::log(2.0 * (1.0 + k4) / (1.0 - k4));
    }
    const double s = std::sqrt(k);
    return std::log(2.0 * (1.0 + s) / (1.0 - s)) / phys::pi;
}

double LineModel::conductorSurfaceResistance(double t) const
{
    if (rho < 1e-30)
        return 0.0;
    t = std::max(t, 1e-10);
    const double Rs = std::sqrt(frequency * phys::pi * muR * phys::mu0 * rho);
    const double x = Rs / rho * t;
    // At zero frequency the last formula would be 0/0; its thin-sheet limit is rho / t.
    if (x < 1e-12)
        return rho / t;
    return Rs / (1.0 - std::exp(-x));
}

namespace synthesis {

bool width(LineModel &line, double &W, double Zw)
{
    if (W < 1e-12)
        W = 1e-6;
    for (int i = 0; i < 101; ++i) {
        line.analyze();
        if (std::fabs(Zw - line.z0) < 1e-5)
            return i < 100;
        const double Z1 = line.z0;
        const double dW = 0.001 * W;
        W += dW;
        line.analyze();
        const double Z2 = line.z0;
        // Missing impedance divided by the measured slope; the limits below keep a move within
        // half of W, so W stays positive.
        const double step = (Zw - Z2) / ((Z1 - Z2) / dW);
        if (step < -0.5 * W)
            W = 1.5 * W;
        else if (step > 0.5 * W)
            W = 0.5 * W;
        else
            W = W - step;
        if (!std::isfinite(W) || W <= 0) // a NaN slope must not leave an unusable width
            W = 1e-6;
    }
    return false;
}

} // namespace synthesis
