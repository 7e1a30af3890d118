// Sweeps of a few capacitor parts through comphost's solver: the modelled
// parts behave like real chip capacitors of their size.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "output.h"
#include "plugin_fixture.h"

using namespace comphost;
using testing_plugins::loadPlugin;

namespace {

struct Part {
    const char *stem, *max, *c;
    double farads;
    double srfLo, srfHi; // self-resonance range of such a part
    double esrLo, esrHi; // ESR at resonance
};

struct Resonance {
    int crossings = 0; // sign changes of Im Z
    double srf = 0, esr = 0, minAbs = 1e300;
};

std::vector<SweepPoint> sweepPart(const Part &p, double f1, double f2, int n)
{
    Instance inst(loadPlugin(p.stem));
    if (p.max)
        inst.set("max", p.max);
    inst.set("C", p.c);
    std::vector<SweepPoint> pts;
    std::string error;
    EXPECT_TRUE(sweep(inst, logFrequencies(f1, f2, n), pts, error)) << error;
    return pts;
}

Resonance resonance(const std::vector<SweepPoint> &pts)
{
    Resonance r;
    for (std::size_t i = 1; i < pts.size(); ++i) {
        if ((pts[i - 1].z.imag() < 0) != (pts[i].z.imag() < 0)) {
            ++r.crossings;
            r.srf = pts[i].frequency;
        }
        if (std::abs(pts[i].z) < r.minAbs) {
            r.minAbs = std::abs(pts[i].z);
            r.esr = pts[i].z.real();
        }
    }
    return r;
}

const Part kParts[] = {
    {"mlcc01", "25V", "1 nF", 1e-9, 150e6, 500e6, 0.05, 0.5},     // 0402 X7R-like
    {"mlcc01", "16V", "100 nF", 100e-9, 15e6, 60e6, 0.01, 0.1},
    {"mlcc01", "6.3V", "1 \xb5" "F", 1e-6, 4e6, 20e6, 0.003, 0.05},
    {"mlcc02", "16V", "10 nF", 10e-9, 60e6, 250e6, 0.02, 0.3},    // 0201
    {"mlcc07", "6.3V", "10 nF", 10e-9, 100e6, 400e6, 0.02, 0.5},  // 008004
    {"mlcc03", nullptr, "10 pF", 10e-12, 2e9, 6e9, 0.1, 1.5},     // 0201 C0G
    {"mlcc08", nullptr, "100 pF", 100e-12, 0.6e9, 1.6e9, 0.05, 0.6}, // 0402 C0G
    {"mlcc11", nullptr, "1.0 nF", 1e-9, 150e6, 400e6, 0.02, 0.3}, // 0603 C0G
};

TEST(CapacitorPhysics, CapacitiveBelowOneSelfResonanceWithPlausibleEsr)
{
    for (const Part &p : kParts) {
        SCOPED_TRACE(std::string(p.stem) + " " + p.c);
        const double f0 = 1.0 / (2 * std::numbers::pi * std::sqrt(0.4e-9 * p.farads));
        const auto pts = sweepPart(p, f0 / 1000, std::min(3 * f0, 2.5e10), 600);
        // Well below resonance the part is its catalogue capacitance.
        for (const SweepPoint &s : pts) {
            if (s.frequency > f0 / 30)
                break;
            const double ideal = 1.0 / (2 * std::numbers::pi * s.frequency * p.farads);
            // HK dielectrics lose a few percent of capacitance per decade.
            EXPECT_NEAR(std::abs(s.z) / ideal, 1.0, p.max ? 0.15 : 0.03) << s.frequency;
            EXPECT_LT(std::arg(s.z) * 180 / std::numbers::pi, -80.0) << s.frequency;
        }
        const Resonance r = resonance(pts);
        EXPECT_EQ(r.crossings, 1);
        EXPECT_GT(r.srf, p.srfLo);
        EXPECT_LT(r.srf, p.srfHi);
        EXPECT_GT(r.esr, p.esrLo);
        EXPECT_LT(r.esr, p.esrHi);
        EXPECT_GT(pts.back().z.imag(), 0.0) << "inductive above resonance";
    }
}

double srfOf(const Part &p)
{
    return resonance(sweepPart(p, 1e5, 3e10, 1500)).srf;
}

TEST(CapacitorPhysics, ResonanceFallsWithCapacitanceAndPackageSize)
{
    const double srf1n = srfOf({"mlcc01", "16V", "1.0 nF", 0, 0, 0, 0, 0});
    const double srf10n = srfOf({"mlcc01", "16V", "10 nF", 0, 0, 0, 0, 0});
    const double srf100n = srfOf({"mlcc01", "16V", "100 nF", 0, 0, 0, 0, 0});
    EXPECT_GT(srf1n, srf10n);
    EXPECT_GT(srf10n, srf100n);
    // 100 pF C0G in 0201, 0402 and 0603
    const double s0201 = srfOf({"mlcc03", nullptr, "100 pF", 0, 0, 0, 0, 0});
    const double s0402 = srfOf({"mlcc08", nullptr, "100 pF", 0, 0, 0, 0, 0});
    const double s0603 = srfOf({"mlcc11", nullptr, "100 pF", 0, 0, 0, 0, 0});
    EXPECT_GT(s0201, s0402);
    EXPECT_GT(s0402, s0603);
}

// The dielectric loss of the HK parts: a loss angle of the order of a few
// percent that stays nearly flat over the audio to RF range.
TEST(CapacitorPhysics, HighDielectricLossAngle)
{
    const auto pts = sweepPart({"mlcc01", "16V", "100 nF", 0, 0, 0, 0, 0}, 1e3, 1e6, 4);
    for (const SweepPoint &s : pts) {
        const double tanDelta = -s.z.real() / s.z.imag();
        EXPECT_GT(tanDelta, 0.005) << s.frequency;
        EXPECT_LT(tanDelta, 0.06) << s.frequency;
    }
}

} // namespace
