// Metal with a frequency-dependent surface impedance: the passive fit
// against the closed form, one edge's response against the fitted and the
// closed-form impedance, which edges of a body carry the branch, long runs,
// and the input line.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "dispersivehook.h"
#include "exitcodes.h"
#include "hookgroup.h"
#include "parser.h"
#include "setup_support.h"
#include "surfaceimpedance.h"

namespace {

constexpr double kPi = 3.141592653589793;

const DispersiveHook* findHook(const FdtdEngine& e)
{
    for (const auto& h : e.hooks())
        if (const auto* group = dynamic_cast<const HookGroup*>(h.get()))
            for (const auto& inner : group->hooks)
                if (const auto* d = dynamic_cast<const DispersiveHook*>(inner.get()))
                    return d;
    return nullptr;
}

std::unique_ptr<Simulation> setUp(const std::string& text, unsigned threads = 1)
{
    Parsed p = parseText(text, threads);
    EXPECT_EQ(p.code, 0);
    if (p.code)
        return nullptr;
    VerboseLevel quiet(-1);
    testing::internal::CaptureStdout();
    const int status = p.sim->setup();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    return status ? nullptr : std::move(p.sim);
}

// (1 + j) sqrt(w mu0 / (2 sigma)) with linecalc's roughness factor
// 1 + ln(1 + 0.4 roughness / delta), written out for the check.
std::complex<double> closedForm(double rho, double roughness, double f)
{
    const double rs = std::sqrt(2 * kPi * f * kMu0 * rho / 2);
    const double delta = std::sqrt(rho / (kPi * f * kMu0));
    return (1.0 + std::log(1.0 + 0.4 * roughness / delta)) * std::complex<double>(rs, rs);
}

TEST(SurfaceImpedance, ModelFollowsTheSkinEffectAndTheThinSheetLimit)
{
    // Thick: the closed form at every frequency.
    const SurfaceImpedanceModel thick{1.72e-8, 0, 2e-6};
    for (double f : {1e6, 1e9, 3e10}) {
        const std::complex<double> z = thick.impedance(f), want = closedForm(1.72e-8, 2e-6, f);
        EXPECT_NEAR(z.real() / want.real(), 1, 1e-12) << f;
        EXPECT_NEAR(z.imag() / want.imag(), 1, 1e-12) << f;
    }
    // 2 um of copper: rho / t where the skin depth is far larger, the thick
    // metal's Zs where it is far smaller.
    const SurfaceImpedanceModel thin{1.72e-8, 2e-6, 0};
    EXPECT_NEAR(thin.impedance(1e3).real() / (1.72e-8 / 2e-6), 1, 1e-3);
    EXPECT_NEAR(thin.impedance(1e3).imag() / (1.72e-8 / 2e-6), 0, 1e-3);
    const std::complex<double> high = thin.impedance(1e12), want = closedForm(1.72e-8, 0, 1e12);
    EXPECT_NEAR(std::abs(high - want) / std::abs(want), 0, 1e-9);
}

// The chain of positive R || L sections against the closed form over each
// band: the resistance within 1 %, the reactance too without roughness;
// and its admittance branches give back 1 / Z.
TEST(SurfaceImpedance, PassiveFitMatchesTheClosedFormOverItsBand)
{
    struct Case {
        double rho, thickness, roughness, fa, fb;
    } cases[] = {
        {1.72e-8, 0, 0, 0.5e9, 20e9},     // copper, microstrip band
        {1.72e-8, 35e-6, 1e-6, 0.5e9, 20e9},
        {1.72e-8, 0, 3e-6, 1e9, 40e9},    // very rough
        {1.72e-8, 2e-6, 0, 1e8, 1e10},    // thinner than the skin depth below 1 GHz
        {2.44e-8, 0, 0, 1e6, 1e11},       // gold over five decades
        {1e-5, 0, 0, 1e9, 1e9},           // one frequency, a poor conductor
        {1.72e-8, 1e-9, 0, 1e9, 1e10},    // a resistive film: rho / t, almost no reactance
        {1.72e-8, 5.6e-6, 0, 1, 1e10},    // across the knee from rho / t to the skin effect: the
                                          // hardest shape for the chain (0.85 % off at worst)
    };
    for (const Case& c : cases) {
        const SurfaceImpedanceModel model{c.rho, c.thickness, c.roughness};
        const SurfaceImpedanceFit fit = fitSurfaceImpedance(model, c.fa, c.fb);
        ASSERT_FALSE(fit.r.empty());
        EXPECT_GE(fit.R0, 0);
        for (double r : fit.r)
            EXPECT_GT(r, 0);
        const std::vector<SeriesRL> branches = admittanceBranches(fit);
        for (const SeriesRL& b : branches) {
            EXPECT_GE(b.R, 0);
            EXPECT_GE(b.L, 0);
        }
        for (int i = 0; i <= 60; ++i) {
            const double f = c.fb > c.fa ? c.fa * std::pow(c.fb / c.fa, i / 60.0) : c.fa;
            const std::complex<double> got = fit.impedance(f);
            std::complex<double> want = closedForm(c.rho, c.roughness, f);
            if (c.thickness > 0)
                want = model.impedance(f);
            EXPECT_NEAR(got.real() / want.real(), 1, 0.01) << c.rho << " " << c.roughness << " at " << f;
            if (c.roughness == 0) {
                EXPECT_NEAR((got.imag() - want.imag()) / std::abs(want), 0, 0.01) << c.rho << " at " << f;
            }
            std::complex<double> Y = 0;
            const std::complex<double> s(0, 2 * kPi * f);
            for (const SeriesRL& b : branches)
                Y += 1.0 / (b.R + s * b.L);
            EXPECT_NEAR(std::abs(Y * got - 1.0), 0, 1e-6) << f;
        }
    }
}

// One sheet edge in vacuum with H held at zero: the edge's
// capacitance discharges through its branch alone. The spectrum of the
// recorded voltage gives the branch's admittance I / V, which must be the
// fit's at the trapezoidal rule's frequency, and the closed form's within
// the fit's tolerance.
TEST(SurfaceImpedance, OneEdgeFollowsTheSurfaceImpedance)
{
    const std::string mesh = uniformMesh(7, 1e-3);
    // A resistivity that makes the branch's conductance comparable with w C
    // of the vacuum edge, so that both show in the response.
    const double rho = 1e4;
    auto sim = setUp(fileHead(mesh, mesh, mesh, "0 0 0 0 0 0", "Freq 2 1e9 1e10 10") +
                     "SurfaceImpedance 1e4 0 0\nPolygon 3e-3 2 0,0 6e-3,0 6e-3,6e-3 0,6e-3\n/\n");
    ASSERT_TRUE(sim);
    FdtdEngine& e = *sim->engine;
    ASSERT_NE(findHook(e), nullptr);
    const auto* metal = dynamic_cast<const MatSurfaceImpedance*>(sim->geometry.materials.back());
    ASSERT_NE(metal, nullptr);
    const FactorTables& t = e.factors();
    for (std::size_t i = 0; i < std::size_t(t.tuplesA) * 12; ++i)
        t.Da()[i] = 0.0f;
    for (std::size_t i = 0; i < std::size_t(t.tuplesB) * 12; ++i)
        t.Db()[i] = 0.0f;
    const std::size_t edge = e.index(3, 3, 3, 0);
    e.E()[edge] = 1.0f;
    std::vector<double> v{1.0};
    const int steps = 40000;
    for (int n = 0; n < steps; ++n) {
        e.runSteps(1);
        v.push_back(e.E()[edge]);
    }
    ASSERT_LT(std::fabs(v.back()), 1e-6);
    const double dt = double(float(e.dt())), C = kEps0 * 1e-3; // eps0 A / l
    for (double f : {1e9, 3e9, 1e10}) {
        const double w = 2 * kPi * f;
        std::complex<double> I = 0, V = 0;
        for (int n = 0; n < steps; ++n) {
            const std::complex<double> phase = std::polar(1.0, -w * (n + 0.5) * dt);
            I += -C * (v[n + 1] - v[n]) / dt * phase;
            V += 0.5 * (v[n + 1] + v[n]) * phase;
        }
        const std::complex<double> Z = V / I; // ohms per square: w / l = 1
        const double warped = 2 / dt * std::tan(w * dt / 2) / (2 * kPi);
        const std::complex<double> fitted = metal->fit().impedance(warped);
        EXPECT_NEAR(std::abs(Z - fitted) / std::abs(fitted), 0, 2e-3) << f;
        const std::complex<double> closed = closedForm(rho, 0, f);
        EXPECT_NEAR(Z.real() / closed.real(), 1, 0.015) << f;
        EXPECT_NEAR(Z.imag() / closed.imag(), 1, 0.015) << f;
    }
}

// A 2 mm cube on a 1 mm grid: its 48 surface edges carry the branch, the 6
// inside it stay perfect conductors, and the 36 magnetic edges inside are
// held at 0; the same cube as Metal is a perfect conductor throughout.
TEST(SurfaceImpedance, ABodyCarriesTheBranchOnItsSurfaceEdgesOnly)
{
    const std::string mesh = uniformMesh(7, 1e-3);
    const std::string body = "\nCube 2e-3,2e-3,2e-3 4e-3,4e-3,4e-3\n/\n";
    auto sim = setUp(fileHead(mesh, mesh, mesh) + "SurfaceImpedance 1.72e-8 0 0" + body);
    ASSERT_TRUE(sim);
    const FdtdEngine& e = *sim->engine;
    const DispersiveHook* hook = findHook(e);
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(hook->edges(), 48u);
    for (std::size_t i = 0; i < hook->edges(); ++i)
        EXPECT_NEAR(hook->scale(i), 1.0, 1e-9); // width / length on the uniform grid
    const FactorTables& f = e.factors();
    auto cb = [&](uint32_t x, uint32_t y, uint32_t z, unsigned c) {
        const std::size_t at = e.index(x, y, z, c), q = at / 12, lane = at % 4;
        return f.Cb()[(std::size_t(f.indexB[q]) + c) * 4 + lane];
    };
    auto db = [&](uint32_t x, uint32_t y, uint32_t z, unsigned c) {
        const std::size_t at = e.index(x, y, z, c), q = at / 12, lane = at % 4;
        return f.Db()[(std::size_t(f.indexB[q]) + c) * 4 + lane];
    };
    EXPECT_EQ(cb(2, 3, 3, 0), 0.0f); // inside
    EXPECT_EQ(cb(3, 3, 3, 1), 0.0f);
    EXPECT_NE(cb(2, 2, 3, 0), 0.0f); // on a face
    EXPECT_NE(cb(2, 2, 2, 0), 0.0f); // on a corner line
    EXPECT_EQ(db(3, 2, 2, 0), 0.0f); // magnetic edge inside the body
    EXPECT_EQ(db(2, 3, 3, 1), 0.0f);
    EXPECT_NE(db(3, 1, 2, 0), 0.0f); // just outside
    EXPECT_NE(db(3, 4, 3, 0), 0.0f);

    auto pec = setUp(fileHead(mesh, mesh, mesh) + "Metal 1.72e-8 0 0" + body);
    ASSERT_TRUE(pec);
    EXPECT_EQ(findHook(*pec->engine), nullptr);
}

// A closed box with a copper body and a sheet of a poor conductor (stiff and
// slow branches side by side): 10^5 steps leave the energy bounded.
TEST(SurfaceImpedance, LongRunsStayBounded)
{
    const std::string mesh = uniformMesh(9, 1e-3);
    auto sim = setUp(fileHead(mesh, mesh, mesh, "0 0 0 0 0 0", "Freq 2 5e8 2e10 10") +
                     "SurfaceImpedance 1.72e-8 0 1e-6\nCube 2e-3,2e-3,2e-3 4e-3,5e-3,4e-3\n/\n"
                     "SurfaceImpedance 1e-4 1e-6 0\nPolygon 6e-3 2 1e-3,1e-3 7e-3,1e-3 7e-3,7e-3 1e-3,7e-3\n/\n");
    ASSERT_TRUE(sim);
    FdtdEngine& e = *sim->engine;
    e.E()[e.index(5, 5, 5, 0)] = 1.0f;
    e.E()[e.index(4, 4, 6, 1)] = -0.5f;
    e.E()[e.index(3, 6, 3, 2)] = 0.7f;
    const double start = e.runStepsWithEnergy(1);
    double energy = 0;
    for (int batch = 0; batch < 100; ++batch)
        energy = e.runStepsWithEnergy(1000);
    EXPECT_TRUE(std::isfinite(energy));
    EXPECT_LT(energy, 4 * start);
}

// Threads and a restart give the same field bytes.
TEST(SurfaceImpedance, ThreadsAndRestartsGiveTheSameField)
{
    const std::string mesh = uniformMesh(9, 1e-3);
    const std::string text = fileHead(mesh, mesh, mesh, "2 2 2 2 2 2") +
                             "SurfaceImpedance 1.72e-8 0 1e-6\nCube 2e-3,2e-3,1e-3 6e-3,6e-3,3e-3\n/\n"
                             "Electric 1 6 50 x 4e-3,4e-3,3e-3 4e-3,4e-3,6e-3\n";
    expectSameFieldAtThreadsAndRestart(text);
}

TEST(SurfaceImpedance, LineRoundTripsAndBadValuesAreRefused)
{
    const std::string mesh = uniformMesh(5, 1e-3);
    {
        std::string text = fileHead(mesh, mesh, mesh) + "SurfaceImpedance 1.72e-08 3.5e-05 1e-06\nCube 0,0,0 0.001,0.002,0.003\n/\n";
        Model m;
        ASSERT_EQ(parse(m, text.data()), 0);
        ASSERT_EQ(m.items.size(), 1u);
        const auto& values = std::get<MetalValues>(std::get<MaterialSection>(m.items[0]).values);
        EXPECT_TRUE(values.surfaceImpedance);
        const std::string written = writeInput(m);
        EXPECT_NE(written.find("SurfaceImpedance 1.72e-08 3.5e-05 1e-06\nCube"), std::string::npos) << written;
        Model again;
        std::string w = written;
        ASSERT_EQ(parse(again, w.data()), 0);
        EXPECT_EQ(again, m);
    }
    const std::vector<LineRefusal> cases = {
        {"SurfaceImpedance 0 0 0", kBadSurfaceImpedance, "the SurfaceImpedance resistivity is 0"},
        {"SurfaceImpedance -1e-8 0 0", kBadMetal, "the SurfaceImpedance resistivity -1e-08 is negative"},
        {"SurfaceImpedance 1e-8 0 inf", kBadMetal, "the SurfaceImpedance roughness inf is negative or not finite"},
        {"SurfaceImpedance 1e-8 x 0", -104, "THICKNESS of the SurfaceImpedance line"},
    };
    expectLineRefusals(mesh, cases);
}

// No physical metal and band has been found whose fit misses the 1 %
// (the worst, across the knee above, is 0.85 %); a band whose angular
// frequencies square beyond the range of a double leaves the fit empty,
// and that must be refused before the run.
TEST(SurfaceImpedance, AFitOutsideItsToleranceIsRefused)
{
    const std::string mesh = uniformMesh(5, 1e-3);
    for (const char* freq : {"Freq 2 1e160 1e161 3", "Freq 2 1e-200 1e9 3"}) {
        testing::internal::CaptureStderr();
        Parsed p = parseText(fileHead(mesh, mesh, mesh, "0 0 0 0 0 0", freq) +
                                 "SurfaceImpedance 1.72e-8 0 0\nCube 0,0,0 0.001,0.002,0.003\n/\n"
                                 "Electric 1 6 50 x 0.002,0.002,0.001 0.002,0.002,0.003\n",
                             1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(p.code, kBadSurfaceImpedance) << freq;
        EXPECT_NE(err.find("ERROR: Line 7: the surface impedance fit misses its tolerance"), std::string::npos)
            << freq << ": " << err;
    }
    // The same metal over a plain band is taken.
    Parsed p = parseText(fileHead(mesh, mesh, mesh) +
                         "SurfaceImpedance 1.72e-8 0 0\nCube 0,0,0 0.001,0.002,0.003\n/\n"
                         "Electric 1 6 50 x 0.002,0.002,0.001 0.002,0.002,0.003\n");
    EXPECT_EQ(p.code, 0);
}

} // namespace
