// The R-L and R-C networks of the SPICE ladder: how closely they follow a skin loss
// that grows as sqrt(f) and a dielectric loss that grows as f, beside a constant
// reactance, over bands of a few decades.
#include <gtest/gtest.h>

#include <cmath>

#include "ladderfit.h"
#include "spicenetlist.h"

using namespace lineexport;

namespace {

struct Worst {
    double real = 0, imag = 0;
};

Worst deviation(const FosterFit &fit, const std::vector<double> &f, const std::vector<Complex> &target)
{
    Worst w;
    for (size_t i = 0; i < f.size(); ++i) {
        const Complex v = evaluate(fit, f[i]);
        w.real = std::max(w.real, std::fabs(v.real() / target[i].real() - 1));
        w.imag = std::max(w.imag, std::fabs(v.imag() / target[i].imag() - 1));
    }
    return w;
}

} // namespace

TEST(LadderFit, FollowsSkinAndDielectricLossOverTheBand)
{
    struct Case {
        const char *what;
        double from, to;
        double constant, rootCoefficient, linearCoefficient, slope;
    };
    const std::vector<Case> cases = {
        {"skin loss, 3 decades", 1e6, 1e9, 0, 1e-4, 0, 3e-7},
        {"skin loss with a DC part, 4 decades", 1e5, 1e9, 0.05, 1e-4, 0, 3e-7},
        {"skin loss, low Q", 1e5, 1e8, 0, 1e-3, 0, 3e-7},
        {"dielectric loss tan 0.02", 1e8, 5e9, 0, 0, 2 * pi * 1e-10 * 0.02, 1e-10},
        {"dielectric loss tan 2e-4, 3 decades", 1e6, 1e9, 0, 0, 2 * pi * 1e-10 * 2e-4, 1e-10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<double> f = spiceSampleFrequencies(c.from, c.to);
        std::vector<Complex> target;
        for (const double x : f)
            target.emplace_back(c.constant + c.rootCoefficient * std::sqrt(x) + c.linearCoefficient * x,
                                2 * pi * x * c.slope);
        // Weighted as the ladder of a line of 2 wavelengths at the top.
        std::vector<double> weight;
        for (const double x : f)
            weight.push_back(2 * pi * x / c.to);
        const FosterFit fit = fitFoster(f, target, weight);
        // Every network element is non-negative.
        EXPECT_GE(fit.constant, 0);
        EXPECT_GT(fit.slope, 0);
        for (const auto &t : fit.terms)
            EXPECT_GT(t.weight, 0);
        // Between the samples too.
        std::vector<double> dense;
        std::vector<Complex> denseTarget;
        for (int i = 0; i <= 200; ++i) {
            const double x = c.from * std::pow(c.to / c.from, i / 200.0);
            dense.push_back(x);
            denseTarget.emplace_back(c.constant + c.rootCoefficient * std::sqrt(x) + c.linearCoefficient * x,
                                     2 * pi * x * c.slope);
        }
        const Worst w = deviation(fit, dense, denseTarget);
        std::printf("%-40s terms %zu: loss within %.4f, reactance within %.5f\n", c.what, fit.terms.size(), w.real,
                    w.imag);
        EXPECT_LE(w.real, 0.02);
        EXPECT_LE(w.imag, 0.002);
    }
}
