// comphost's own pieces: value parsing, the MNA solver and its S-parameters,
// record checks of the loader.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "broadband.h"
#include "ladderfit.h"
#include "loader.h"
#include "mna.h"
#include "output.h"
#include "plugin_fixture.h"
#include "units.h"

using namespace comphost;
using K = ElementKind;

namespace {

// Each text pairs with its value in base units. The micro sign is given both as the single Latin-1
// byte b5 and as UTF-8 c2 b5, and both must mean 1e-6. The literals are split before "F" because a
// hex escape takes in all hex digits that follow it, and F is one; H is not, so "\xb5H" needs no
// split.
TEST(HostUnits, PrefixesAndPlainNumbers)
{
    struct Case {
        const char *text;
        double value;
    } cases[] = {
        {"100 nF", 1e-7},        {"1 \xb5" "F", 1e-6},    {"1 \xc2\xb5" "F", 1e-6},
        {"1 \xc2\xb5H", 1e-6},   {"2.2\xb5" "F", 2.2e-6}, {"16V", 16.0},
        {"6.3V", 6.3},           {"16.85", 16.85},        {"0.1 pF", 1e-13},
        {"470nH", 4.7e-7},       {"1 F", 1.0},            {"3.3 mH", 3.3e-3},
        {"10 kOhm", 1e4},        {"1 GHz", 1e9},          {"2 MHz", 2e6},
        {"1e-9", 1e-9},          {"-1 nF", -1e-9},        {"  5 pF", 5e-12},
        {"0", 0.0},
    };
    // The tolerance is relative: "100 nF" may miss 1e-7 by 1e-19, while "0" leaves no margin and
    // must come out as exactly 0.
    for (const Case &c : cases)
        EXPECT_NEAR(parseNumber(c.text), c.value, std::fabs(c.value) * 1e-12) << c.text;
    // Without digits there is no value. NaN keeps that apart from a parsed 0, and a null pointer
    // has to give the same answer.
    EXPECT_TRUE(std::isnan(parseNumber("nF")));
    EXPECT_TRUE(std::isnan(parseNumber("")));
    EXPECT_TRUE(std::isnan(parseNumber(nullptr)));
}

// Instance node 0 sits at this host number: B + 0 and B + 1 are the ports, and the indices after
// them serve inner nodes and branch variables alike.
constexpr int B = 1; // node base
double w(double f) { return 2 * std::numbers::pi * f; }

// Here n counts all unknowns, branch variables included. A solver failure is recorded but does not
// stop the test, so the caller still compares whatever z holds.
Complex z(const std::vector<Element> &e, int n, double f)
{
    const PortImpedance p = portImpedance(e, n, B, f);
    EXPECT_TRUE(p.ok) << p.error;
    return p.z;
}

TEST(HostSolver, SeriesAndParallelElements)
{
    const double f = 1e8;
    // R + L (with its series entry) + C in series: port1 - n2 - n3(branch) ... port2
    const std::vector<Element> series = {
        {K::Resistor, B + 0, B + 2, -1, 10.0, 0.0, 0},
        {K::Inductor, B + 2, B + 3, B + 4, 1e-8, 0.0, 0},
        {K::Entry, B + 4, B + 4, -1, 2.5, 0.0, 0}, // series resistance of the inductor
        {K::Capacitor, B + 3, B + 1, -1, 1e-11, 0.0, 0},
    };
    // The real part is 10 + 2.5 Ohm. At 100 MHz the inductor gives +6.28 Ohm and the capacitor
    // -159.15 Ohm, so the imaginary part is about -152.87 Ohm.
    const Complex want = Complex(12.5, w(f) * 1e-8 - 1.0 / (w(f) * 1e-11));
    // Five unknowns: the two ports, inner nodes 2 and 3, and the inductor current at index 4.
    const Complex got = z(series, 5, f);
    EXPECT_NEAR(std::abs(got - want) / std::abs(want), 0.0, 1e-12);

    // R || C || L between the ports, plus a unit entry on an unused node.
    const std::vector<Element> parallel = {
        {K::Resistor, B + 0, B + 1, -1, 50.0, 0.0, 0},
        {K::Capacitor, B + 0, B + 1, -1, 1e-12, 0.0, 0},
        {K::Inductor, B + 0, B + 1, B + 2, 1e-9, 0.0, 0},
        {K::Entry, B + 3, B + 3, -1, 1.0, 0.0, 0},
    };
    // Admittances add in parallel: 0.02 S for R, +0.00063j for C and -1.5915j for L. Node 3 has no
    // part in this; its unit entry only keeps its matrix row from being empty.
    const Complex y = 1.0 / 50.0 + Complex(0, w(f) * 1e-12) + 1.0 / Complex(0, w(f) * 1e-9);
    EXPECT_NEAR(std::abs(z(parallel, 4, f) - 1.0 / y) / std::abs(1.0 / y), 0.0, 1e-12);
}

TEST(HostSolver, ReportsUnconnectedAndForeignNodes)
{
    // Port 2 (B + 1) has no element at all, so its row stays empty and the matrix cannot be
    // solved.
    const std::vector<Element> open = {{K::Resistor, B + 0, B + 2, -1, 10.0, 0.0, 0}};
    PortImpedance p = portImpedance(open, 3, B, 1e6);
    EXPECT_FALSE(p.ok);
    EXPECT_NE(p.error.find("singular"), std::string::npos);
    // With three nodes the valid offsets are 0 to 2, so B + 7 must be refused with its own message
    // instead of ending as a singular matrix.
    const std::vector<Element> foreign = {{K::Resistor, B + 0, B + 7, -1, 10.0, 0.0, 0}};
    p = portImpedance(foreign, 3, B, 1e6);
    EXPECT_FALSE(p.ok);
    EXPECT_NE(p.error.find("outside"), std::string::npos);
}

TEST(HostSolver, SeriesThroughSParameters)
{
    // A zero series impedance is a plain through line, compared exactly and not within a
    // tolerance.
    const FixtureS zero = seriesThrough(0.0, 50.0);
    EXPECT_EQ(zero.s21, Complex(1.0));
    EXPECT_EQ(zero.s11, Complex(0.0));
    const FixtureS r = seriesThrough(100.0, 50.0); // 100 Ohm series: S21 = 0.5
    EXPECT_NEAR(std::abs(r.s21 - 0.5), 0.0, 1e-15);
    // For a series element S11 = Z / (Z + 2 Z0) and S21 = 2 Z0 / (Z + 2 Z0), so the two add up to
    // 1 for a complex Z as well.
    const FixtureS c = seriesThrough(Complex(3, -40), 50.0);
    EXPECT_NEAR(std::abs(c.s11 + c.s21 - 1.0), 0.0, 1e-15);
}

TEST(HostSolver, ShuntToGroundSParameters)
{
    // 1e300 stands in for an open circuit while leaving room to double it without overflow.
    const FixtureS open = shuntToGround(1e300, 50.0); // no load on the line
    EXPECT_NEAR(std::abs(open.s21 - 1.0), 0.0, 1e-12);
    const FixtureS r = shuntToGround(25.0, 50.0); // 25 Ohm || 50 Ohm load: S21 = 0.5
    EXPECT_NEAR(std::abs(r.s21 - 0.5), 0.0, 1e-15);
    EXPECT_NEAR(std::abs(r.s11 + 0.5), 0.0, 1e-15);
    // A shunt element makes the line voltage common to both ports, hence S21 = 1 + S11; with 25
    // Ohm that is 0.5 = 1 - 0.5.
    const FixtureS c = shuntToGround(Complex(3, -40), 50.0);
    EXPECT_NEAR(std::abs(c.s21 - c.s11 - 1.0), 0.0, 1e-15);
}

// x >= 0 with the optimality conditions: zero gradient where x > 0, a
// gradient pointing into the constraint where x = 0.
TEST(HostLadderFit, NonNegativeLeastSquares)
{
    // Unconstrained the solution of this system is (2, -1, 0.5).
    const std::vector<double> a = {1, 1, 0, 0, 1, 1, 1, 0, 1, 1, 2, 1};
    // b equals a times (2, -1, 0.5) exactly, a being 4 rows of 3, so only the sign constraint
    // leaves a residual.
    const std::vector<double> b = {1, -0.5, 2.5, 0.5};
    const std::vector<double> x = nonNegativeLeastSquares(a, 4, 3, b);
    ASSERT_EQ(x.size(), 3u);
    // g collects a^T (b - a x), the downhill direction of the squared error. It must vanish for a
    // free variable and may not be positive for one held at 0, as raising that one would then
    // still improve the fit.
    std::vector<double> g(3, 0.0);
    for (int i = 0; i < 4; ++i) {
        double r = b[std::size_t(i)];
        for (int j = 0; j < 3; ++j)
            r -= a[std::size_t(i * 3 + j)] * x[std::size_t(j)];
        for (int j = 0; j < 3; ++j)
            g[std::size_t(j)] += a[std::size_t(i * 3 + j)] * r;
    }
    for (int j = 0; j < 3; ++j) {
        EXPECT_GE(x[std::size_t(j)], 0.0);
        if (x[std::size_t(j)] > 0)
            EXPECT_NEAR(g[std::size_t(j)], 0.0, 1e-12) << j;
        else
            EXPECT_LE(g[std::size_t(j)], 1e-12) << j;
    }
    // Clipping alone would give the wrong answer: solving again with x[1] = 0 yields (1.4, 0,
    // -0.1), so x[2] has to go to 0 too and the optimum is (4/3, 0, 0).
    EXPECT_EQ(x[1], 0.0);
}

// The ladder for a wideband inductor, checked with the host's own solver:
// passive, close to the model over the upper band and within its stated
// deviation below; a frequency-independent part gets no ladder.
TEST(HostLadderFit, BroadbandCircuitOfAWidebandInductor)
{
    Instance inst(testing_plugins::loadPlugin("coil06"));
    inst.set("L", "100 nH");
    BroadbandCircuit c;
    std::string error;
    ASSERT_TRUE(broadbandCircuit(inst, kBandStart, kBandStop, c, error)) << error;
    ASSERT_EQ(c.ladders.size(), 1u);
    const SeriesLadder &l = c.ladders.begin()->second;
    EXPECT_GT(l.l0, 0.0);
    EXPECT_GE(l.r0, 0.0);
    EXPECT_GE(l.sections.size(), 3u);
    for (const auto &s : l.sections) {
        EXPECT_GT(s.r, 0.0);
        EXPECT_GT(s.l, 0.0);
    }
    EXPECT_LE(c.closeFrom, 50e6);
    EXPECT_LT(c.worstMagnitude, 0.15);
    EXPECT_LT(c.worstQ, 0.05);
    RecordingNetlist net;
    for (double f : logFrequencies(kBandStart, kBandStop, 37)) {
        ASSERT_TRUE(inst.build(f, net));
        // The model is rebuilt at each f for the exact value, whereas the fitted circuit c stays
        // the same over the whole band.
        const PortImpedance exact = portImpedance(net.elements(), inst.plugin().nodeCount(), inst.nodeBase(), f);
        const PortImpedance fitted = ladderPortImpedance(c, inst.plugin().nodeCount(), inst.nodeBase(), f);
        ASSERT_TRUE(exact.ok && fitted.ok);
        // From closeFrom upwards kClose applies; below it the fit only has to keep to the worst
        // deviations it reported itself. The added 1e-12 absorbs rounding.
        const double limitZ = f >= c.closeFrom ? kClose : c.worstMagnitude;
        const double limitQ = f >= c.closeFrom ? kClose : c.worstQ;
        EXPECT_LE(magnitudeDeviation(fitted.z, exact.z), limitZ + 1e-12) << f;
        EXPECT_LE(qDeviation(fitted.z, exact.z), limitQ + 1e-12) << f;
    }

    Instance fixed(testing_plugins::loadPlugin("mlcc01"));
    // c still holds the coil's ladder here, so the call must also clear old results for the map to
    // end up empty.
    ASSERT_TRUE(broadbandCircuit(fixed, kBandStart, kBandStop, c, error)) << error;
    EXPECT_TRUE(c.ladders.empty());
}

TEST(HostSweep, LogarithmicFrequencies)
{
    const auto f = logFrequencies(1e6, 1e9, 4);
    ASSERT_EQ(f.size(), 4u);
    EXPECT_DOUBLE_EQ(f[0], 1e6);
    EXPECT_NEAR(f[1], 1e7, 1e-3);
    EXPECT_NEAR(f[2], 1e8, 1e-2);
    // The end point is compared exactly: it must be the given stop frequency, not a rounded power.
    // The single-point call below has no step to divide the range by.
    EXPECT_EQ(f[3], 1e9);
    EXPECT_EQ(logFrequencies(5e6, 5e6, 1), std::vector<double>{5e6});
}

TEST(HostTexts, OptionsAndDisplay)
{
    EXPECT_EQ(bracketOptions("rated voltage [6.3V, 10V, 16V]"),
              (std::vector<std::string>{"6.3V", "10V", "16V"}));
    EXPECT_TRUE(bracketOptions("capacitance{1 pF}").empty());
    EXPECT_EQ(displayText("1 \xb5" "F"), "1 \xc2\xb5" "F"); // Latin-1 shown as UTF-8
    // Text that is already UTF-8 must pass unchanged; treating its bytes as Latin-1 would encode
    // them twice.
    EXPECT_EQ(displayText("1 \xc2\xb5H, 20 \xc2\xb0" "C"), "1 \xc2\xb5H, 20 \xc2\xb0" "C");
}

TEST(HostLoader, RefusesWhatIsNoPlugin)
{
    Plugin missing;
    EXPECT_FALSE(missing.open("/nonexistent/mlcc99.so"));
    EXPECT_FALSE(missing.error().empty());
    // The library's place differs between systems. A path that fails without a compInfo message is
    // passed over, the first refusal that names compInfo ends the test as passed, and if neither
    // path gets that far the test is skipped.
    for (const char *lib : {"/lib/x86_64-linux-gnu/libm.so.6", "/usr/lib/x86_64-linux-gnu/libm.so.6"}) {
        Plugin notPlugin; // a library without a record
        if (notPlugin.open(lib))
            FAIL() << "accepted " << lib;
        if (notPlugin.error().find("compInfo") != std::string::npos)
            return;
    }
    GTEST_SKIP() << "no libm found to try";
}

} // namespace
