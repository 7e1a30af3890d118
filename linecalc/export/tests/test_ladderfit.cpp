// The R-L and R-C networks of the SPICE ladder: how closely they follow a skin loss
// that grows as sqrt(f) and a dielectric loss that grows as f, beside a constant
// reactance, over bands of a few decades, weighted as in a line two wavelengths long
// at the top of the band.
#include <gtest/gtest.h>

#include <cmath>

#include "ladderfit.h"
#include "spicenetlist.h"

using namespace lineexport;

namespace {

// The largest weighted deviation |fit - target| / |target| * weight, and the largest
// relative deviation of the loss (real part) over the top decade.
struct Worst {
    double weighted = 0, loss = 0;
};

} // namespace

TEST(LadderFit, FollowsSkinAndDielectricLossOverTheBand)
{
    struct Case {
        const char *what;
        double from, to;
        double constant, rootCoefficient, linearCoefficient, slope;
        double bound; // of the weighted deviation
    };
    const std::vector<Case> cases = {
        // What is left of a skin loss is the inductance that comes with a resistance
        // rising as sqrt(f) (about R / omega), which a real conductor has too.
        {"skin loss, 3 decades", 1e6, 1e9, 0, 1e-4, 0, 3e-7, 4e-3},
        {"skin loss with a DC part, 4 decades", 1e5, 1e9, 0.05, 1e-4, 0, 3e-7, 4e-3},
        // A loss tangent that stays constant beside a constant permittivity is no causal
        // network; the one fitted trades a little of both.
        {"dielectric loss tan 0.005", 1e8, 5e9, 0, 0, 2 * pi * 1e-10 * 0.005, 1e-10, 1e-2},
        {"dielectric loss tan 2e-4, 3 decades", 1e6, 1e9, 0, 0, 2 * pi * 1e-10 * 2e-4, 1e-10, 1e-3},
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
        Worst w;
        for (int i = 0; i <= 200; ++i) {
            const double x = c.from * std::pow(c.to / c.from, i / 200.0);
            const Complex t(c.constant + c.rootCoefficient * std::sqrt(x) + c.linearCoefficient * x, 2 * pi * x * c.slope);
            const Complex v = evaluate(fit, x);
            w.weighted = std::max(w.weighted, std::abs(v - t) / std::abs(t) * 2 * pi * x / c.to);
            if (x >= c.to / 10)
                w.loss = std::max(w.loss, std::fabs(v.real() / t.real() - 1));
        }
        std::printf("%-40s terms %zu: weighted %.5f, loss in the top decade within %.4f\n", c.what, fit.terms.size(),
                    w.weighted, w.loss);
        // 4e-3 of gamma l: a quarter degree, 0.035 dB.
        EXPECT_LE(w.weighted, c.bound);
        EXPECT_LE(w.loss, 0.03);
    }
}
