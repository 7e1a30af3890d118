// Joint synthesis of width and spacing of a coupled line pair: Newton steps on
// the two mode impedances with the slopes taken from 0.1 % changes of S and W.
#pragma once

#include <cmath>

#include "linemodel.h"

namespace coupledsynthesis {

// Changes W and S until analyze() gives the wanted even and odd impedances
// (at most 101 passes). Steps are limited to half or one and a half times the
// value; a step that is not a number (flat slopes) leaves the value as it is.
inline void solve(LineModel &line, double &W, double &S, double ZEw, double ZOw)
{
    auto limited = [](double value, double step) {
        if (std::isnan(step))
            return value;
        if (step < -0.5 * value)
            return 1.5 * value;
        if (step > 0.5 * value)
            return 0.5 * value;
        return value - step;
    };
    for (int i = 0; i < 101; ++i) {
        line.analyze();
        const double ze = line.zEven, zo = line.zOdd;
        const double dE = ze - ZEw, dO = zo - ZOw;
        if (std::sqrt(dE * dE + dO * dO) < 1e-5)
            break;

        const double s0 = S;
        S *= 1.001;
        line.analyze();
        S = s0;
        const double aS = line.zEven - ze, bS = line.zOdd - zo;

        const double w0 = W;
        W *= 1.001;
        line.analyze();
        W = w0;
        const double aW = line.zEven - ze, bW = line.zOdd - zo;

        const double D = aS * bW - aW * bS;
        const double k = 0.001 / D;
        const double stepS = k * S * (bW * dE - aW * dO);
        const double stepW = k * W * (aS * dO - bS * dE);
        S = limited(S, stepS);
        W = limited(W, stepW);
    }
}

} // namespace coupledsynthesis
