// Dispersive media: each pole's single-edge response against the analytic
// one, long runs that stay bounded, the wideband Debye fit against its
// closed form, and the input lines.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "dispersive.h"
#include "dispersivehook.h"
#include "exitcodes.h"
#include "hookgroup.h"
#include "parser.h"
#include "setup_support.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

const DispersiveHook* findHook(const FdtdEngine& e)
{
    for (const auto& h : e.hooks())
        if (const auto* group = dynamic_cast<const HookGroup*>(h.get()))
            for (const auto& inner : group->hooks)
                if (const auto* d = dynamic_cast<const DispersiveHook*>(inner.get()))
                    return d;
    return nullptr;
}

// A closed 6 mm box of 1 mm cells filled with the medium of `line`.
std::unique_ptr<Simulation> filledBox(const std::string& line, const std::string& boundary = "0 0 0 0 0 0")
{
    const std::string mesh = uniformMesh(7, 1e-3);
    Parsed p = parseText(fileHead(mesh, mesh, mesh, boundary) + line + "\nCube 0,0,0 6e-3,6e-3,6e-3\n/\n");
    EXPECT_EQ(p.code, 0);
    VerboseLevel quiet(-1);
    testing::internal::CaptureStdout();
    const int status = p.sim->setup();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    return std::move(p.sim);
}

// V(t) / V0 of an edge of capacitance epsInf whose one branch (R, L, C per
// unit) starts uncharged: L q'' + R q' + q / Ceq = 1 with 1/Ceq = 1/C +
// 1/epsInf, and V = 1 - q / epsInf.
double analyticVoltage(double epsInf, const BranchPole& b, double t)
{
    const double invCeq = 1 / b.C + 1 / epsInf, qInf = 1 / invCeq;
    double q;
    if (b.L == 0) {
        q = qInf * (1 - std::exp(-t * invCeq / b.R));
    } else {
        const double alpha = b.R / (2 * b.L), wr2 = invCeq / b.L, wd = std::sqrt(wr2 - alpha * alpha);
        q = qInf * (1 - std::exp(-alpha * t) * (std::cos(wd * t) + alpha / wd * std::sin(wd * t)));
    }
    return 1 - q / epsInf;
}

struct PoleCase {
    const char* line;
    double epsInf;
};

// With H held at zero the edge is its capacitance and the branch alone:
// one initial voltage is the impulse of the current that charged it.
TEST(Dispersive, EachPoleFollowsItsAnalyticSingleEdgeResponse)
{
    const PoleCase cases[] = {
        {"Debye 2 3,1e-10", 2},
        {"Lorentz 1.5 2,1e9,2e8", 1.5},
        {"Drude 1 1e9,3e8", 1},
    };
    for (const PoleCase& c : cases) {
        auto sim = filledBox(c.line);
        ASSERT_TRUE(sim) << c.line;
        FdtdEngine& e = *sim->engine;
        const DispersiveHook* hook = findHook(e);
        ASSERT_NE(hook, nullptr) << c.line;
        const auto* medium = dynamic_cast<const MatDispersive*>(sim->geometry.materials.back());
        ASSERT_NE(medium, nullptr);
        ASSERT_EQ(medium->branches().size(), 1u);
        const BranchPole b = medium->branches()[0];
        // No H update: Da and Db zero everywhere.
        const FactorTables& f = e.factors();
        for (std::size_t i = 0; i < std::size_t(f.tuplesA) * 12; ++i)
            f.Da()[i] = 0.0f;
        for (std::size_t i = 0; i < std::size_t(f.tuplesB) * 12; ++i)
            f.Db()[i] = 0.0f;
        const std::size_t edge = e.index(3, 3, 3, 0);
        e.E()[edge] = 1.0f;
        double worst = 0;
        const int steps = 3000;
        for (int n = 1; n <= steps; ++n) {
            e.runSteps(1);
            worst = std::max(worst, std::fabs(e.E()[edge] - analyticVoltage(c.epsInf, b, n * e.dt())));
        }
        EXPECT_LT(worst, 2e-3) << c.line;
        // The response has moved well away from its start.
        EXPECT_LT(analyticVoltage(c.epsInf, b, steps * e.dt()), 0.9) << c.line;
    }
}

// The same single edge: what the branch takes from the field counts with
// the field. Where the pole ends charged (Debye, Lorentz) the edge settles
// at V = epsInf / epsStatic of its start, and so does the pole's
// capacitor: the measure, eps0 V^2 for the field and its energy's share
// for the pole, ends at V^2 (1 + deps) of the start, the field's part
// alone at V^2. Energy is not made: the measure stays below epsInf times
// its start (the field's part counts a dielectric's energy over epsInf).
TEST(Dispersive, TheRunsEnergyCountsWhatThePolesHold)
{
    const struct {
        const char* line;
        double epsInf, settles; // of the start; 0: to nothing
    } cases[] = {
        {"Debye 2 3,1e-10", 2, 0.16 * 4},
        {"Lorentz 1.5 2,1e9,2e8", 1.5, 1.5 / 3.5 * 1.5 / 3.5 * 3},
        {"Drude 1 1e9,3e8", 1, 0},
    };
    for (const auto& c : cases) {
        auto sim = filledBox(c.line);
        ASSERT_TRUE(sim) << c.line;
        FdtdEngine& e = *sim->engine;
        const FactorTables& f = e.factors();
        for (std::size_t i = 0; i < std::size_t(f.tuplesA) * 12; ++i)
            f.Da()[i] = 0.0f;
        for (std::size_t i = 0; i < std::size_t(f.tuplesB) * 12; ++i)
            f.Db()[i] = 0.0f;
        e.E()[e.index(3, 3, 3, 0)] = 1.0f;
        const double start = e.runStepsWithEnergy(0);
        double last = start, most = start;
        for (int n = 0; n < 20000; ++n) {
            last = e.runStepsWithEnergy(1);
            most = std::max(most, last);
        }
        EXPECT_LT(most, c.epsInf * start * (1 + 1e-6)) << c.line;
        EXPECT_NEAR(last / start, c.settles, 0.01) << c.line;
    }
}

// A closed lossless box with the medium, stiff poles (a Debye tau far
// below the step, a plasma frequency near the Courant limit, undamped
// poles): 10^5 steps leave the field energy bounded by its start.
TEST(Dispersive, LongRunsStayBoundedAtTheGridsStep)
{
    const char* lines[] = {
        "Debye 1 5,1e-14 1,1e-11",
        "Lorentz 1 3,2e10,0 1,5e10,0",
        "Drude 1 1e11,0 2e10,1e9",
    };
    for (const char* line : lines) {
        auto sim = filledBox(line);
        ASSERT_TRUE(sim) << line;
        FdtdEngine& e = *sim->engine;
        e.E()[e.index(3, 3, 3, 0)] = 1.0f;
        e.E()[e.index(2, 3, 4, 2)] = -0.5f;
        const double start = e.runStepsWithEnergy(1);
        double energy = 0;
        for (int batch = 0; batch < 100; ++batch)
            energy = e.runStepsWithEnergy(1000);
        EXPECT_TRUE(std::isfinite(energy)) << line;
        EXPECT_LT(energy, 4 * start) << line;
    }
}

// The z slabs of several threads share the edges without gaps or overlap,
// and a restart (the next excitation of -a) starts the branches afresh:
// the same field bytes each time.
TEST(Dispersive, ThreadsAndRestartsGiveTheSameField)
{
    const std::string mesh = uniformMesh(9, 1e-3);
    const std::string text = fileHead(mesh, mesh, mesh, "2 2 2 2 2 2") +
                             "Lorentz 1.5 2,2e10,1e9\nCube 1e-3,1e-3,1e-3 7e-3,7e-3,7e-3\n/\n"
                             "Electric 1 6 50 x 4e-3,4e-3,2e-3 4e-3,4e-3,6e-3\n";
    expectSameFieldAtThreadsAndRestart(text);
}

// Two lines of one medium that meet on a face share its edges: the field
// is that of one line over both bodies (each part sees the final voltage).
TEST(Dispersive, MediaSharingEdgesActAsOne)
{
    const std::string mesh = uniformMesh(9, 1e-3);
    const std::string head = fileHead(mesh, mesh, mesh, "2 2 2 2 2 2");
    const std::string port = "Electric 1 6 50 x 4e-3,4e-3,1e-3 4e-3,4e-3,7e-3\n";
    const std::string one = head + "Debye 1 3,3e-11\nCube 1e-3,1e-3,1e-3 7e-3,7e-3,7e-3\n/\n" + port;
    const std::string two = head + "Debye 1 3,3e-11\nCube 1e-3,1e-3,1e-3 4e-3,7e-3,7e-3\n/\n" +
                            "Debye 1 3,3e-11\nCube 4e-3,1e-3,1e-3 7e-3,7e-3,7e-3\n/\n" + port;
    std::vector<std::vector<float>> fields;
    for (const std::string* text : {&one, &two}) {
        Parsed p = parseText(*text);
        ASSERT_EQ(p.code, 0);
        VerboseLevel quiet(-1);
        testing::internal::CaptureStdout();
        ASSERT_EQ(p.sim->setup(), 0);
        testing::internal::GetCapturedStdout();
        p.engine().runSteps(300);
        fields.emplace_back(p.engine().E(), p.engine().E() + p.engine().positions() * 12);
    }
    float peak = 0, worst = 0;
    for (std::size_t i = 0; i < fields[0].size(); ++i) {
        peak = std::max(peak, std::fabs(fields[0][i]));
        worst = std::max(worst, std::fabs(fields[0][i] - fields[1][i]));
    }
    EXPECT_GT(peak, 0.0f);
    EXPECT_LT(worst, 1e-5f * peak);
}

// The closed form written out here: eps'(f0) = epsR, tan delta(f0) as given,
// and the fit within 0.5 % in eps' and 2 % in tan delta over the run's band.
TEST(Dispersive, DjordjevicSarkarFitMatchesItsClosedForm)
{
    struct Case {
        double epsR, tanDelta, f0, fa, fb, fLow, fHigh;
    } cases[] = {
        {4.3, 0.02, 1e9, 0.5e9, 20e9, 1e4, 1e12},
        {3.66, 0.004, 10e9, 1e9, 40e9, 1e4, 1e12},
        {4.4, 0.025, 1e6, 1e5, 1e8, 1e3, 1e11},
        {4.3, 0.02, 1e9, 1e4, 1e12, 1e4, 1e12}, // the whole model band
        {2.2, 0.001, 2e9, 2e9, 2e9, 1e4, 1e12}, // one frequency
    };
    for (const Case& c : cases) {
        const DjordjevicSarkar model(c.epsR, c.tanDelta, c.f0, c.fLow, c.fHigh);
        auto closed = [&](double f) {
            const double w = kTwoPi * f, w1 = kTwoPi * c.fLow, w2 = kTwoPi * c.fHigh;
            const std::complex<double> j(0, 1);
            return model.epsInf + model.deps / std::log(w2 / w1) * std::log((w2 + j * w) / (w1 + j * w));
        };
        const std::complex<double> at0 = closed(c.f0);
        EXPECT_NEAR(at0.real(), c.epsR, 1e-9 * c.epsR);
        EXPECT_NEAR(-at0.imag() / at0.real(), c.tanDelta, 1e-9);
        double epsInf = 0;
        const std::vector<DebyePole> poles = fitDebye(model, c.fa, c.fb, epsInf);
        ASSERT_FALSE(poles.empty());
        for (int i = 0; i <= 100; ++i) {
            const double f = c.fa * std::pow(c.fb / c.fa, i / 100.0);
            std::complex<double> fit = epsInf;
            for (const DebyePole& p : poles) {
                EXPECT_GT(p.deps, 0);
                fit += p.deps / (1.0 + std::complex<double>(0, kTwoPi * f * p.tau));
            }
            const std::complex<double> want = closed(f);
            EXPECT_NEAR(fit.real() / want.real(), 1, 0.005) << c.f0 << " at " << f;
            EXPECT_NEAR((fit.imag() / fit.real()) / (want.imag() / want.real()), 1, 0.02) << c.f0 << " at " << f;
        }
    }
}

// Each kind reads, writes back the same text, and carries its shapes.
TEST(Dispersive, LinesRoundTripThroughTheModel)
{
    const std::string mesh = uniformMesh(5, 1e-3);
    const char* lines[] = {
        "Debye 2 1.5,1e-10 0.5,1e-11",
        "Lorentz 1 2,1e+09,2e+08",
        "Drude 1 2e+15,1e+13 1e+14,0",
        "DjordjevicSarkar 4.3 0.02 1e+09",
        "DjordjevicSarkar 4.3 0.02 1e+09 1000 1e+13",
        "DrudeMetal 1 5.8e+07,4e+13",
    };
    for (const char* line : lines) {
        std::string text = fileHead(mesh, mesh, mesh) + line + "\nCube 0,0,0 0.001,0.002,0.003\n/\n";
        Model m;
        std::string copy = text;
        ASSERT_EQ(parse(m, copy.data()), 0) << line;
        ASSERT_EQ(m.items.size(), 1u);
        const auto* section = std::get_if<DispersiveSection>(&m.items[0]);
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->shapes.size(), 1u);
        const std::string written = writeInput(m);
        EXPECT_NE(written.find(std::string(line) + "\nCube"), std::string::npos) << written;
        Model again;
        std::string w = written;
        ASSERT_EQ(parse(again, w.data()), 0);
        EXPECT_EQ(again, m);
    }
}

TEST(Dispersive, BadLinesAreRefusedWithTheirLine)
{
    const std::string mesh = uniformMesh(5, 1e-3);
    const std::vector<LineRefusal> cases = {
        {"Debye 2", kBadDispersiveLine, "the line has no pole"},
        {"Debye 2 1.5", kBadDispersiveLine, "\"1.5\" stands where it cannot"},
        {"Debye 2 1.5,1e-10,3", kBadDispersiveLine, "stands where it cannot"},
        {"Lorentz 2 1.5,1e9", kBadDispersiveLine, "stands where it cannot"},
        {"Debye 2 1.5,abc", kBadDispersiveLine, "is no number"},
        {"Debye 2  1.5,1e-10", kBadDispersiveLine, "two blanks in a row"},
        {"Debye 2 1.5,1e-10 ", kBadDispersiveLine, "a blank ends the line"},
        {"DjordjevicSarkar 4.3 0.02 1e9 1e3", kBadDispersiveLine, "wrong count of numbers"},
        {"Debye 0.5 1,1e-10", kBadDispersiveValue, "EPSINF 0.5 is below 1"},
        {"Debye 2 -1,1e-10", kBadDispersiveValue, "DEPS -1 is negative"},
        {"Debye 2 1,0", kBadDispersiveValue, "TAU 0 is not positive"},
        {"Lorentz 2 1,nan,1e8", kBadDispersiveValue, "F0 nan is not positive"},
        {"Lorentz 2 1,1e9,-1", kBadDispersiveValue, "DELTA -1 is negative"},
        {"Drude 1 0,1e9", kBadDispersiveValue, "FP 0 is not positive"},
        {"Drude 1 1e9,inf", kBadDispersiveValue, "GAMMA inf is negative"},
        {"DjordjevicSarkar 0.9 0.02 1e9", kBadDispersiveValue, "EPSR 0.9 is below 1"},
        {"DjordjevicSarkar 4 -0.02 1e9", kBadDispersiveValue, "TANDELTA -0.02 is negative"},
        {"DjordjevicSarkar 4 0.02 1e9 1e6 1e5", kBadDispersiveValue, "FHIGH 100000 is not above FLOW"},
        {"DrudeMetal 1 -5.8e7,4e13", kBadDispersiveValue, "SIGMA -5.8e+07 is not positive"},
        {"DrudeMetal 1 5.8e7,0", kBadDispersiveValue, "GAMMA 0 is not positive"},
        {"DrudeMetal 1 5.8e7", kBadDispersiveLine, "stands where it cannot"},
    };
    // A keyword alone is named as such.
    {
        std::string text = fileHead(mesh, mesh, mesh) + "Lorentz\nCube 0,0,0 0.001,0.002,0.003\n/\n";
        Model m;
        testing::internal::CaptureStderr();
        EXPECT_EQ(parse(m, text.data()), -102);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("ERROR: Line 7: the Lorentz line ends after its keyword"), std::string::npos) << err;
    }
    expectLineRefusals(mesh, cases);
}

// A model band that does not hold the run's band leaves the fit outside
// its tolerance: refused at the set-up, with the line.
TEST(Dispersive, AFitOutsideItsToleranceIsRefused)
{
    const std::string mesh = uniformMesh(5, 1e-3);
    Model m;
    std::string text = fileHead(mesh, mesh, mesh) + "DjordjevicSarkar 4.3 0.02 1e4 1e3 1e5\nCube 0,0,0 1e-3,1e-3,1e-3\n/\n";
    ASSERT_EQ(parse(m, text.data()), 0);
    testing::internal::CaptureStderr();
    Simulation sim(1);
    VerboseLevel quiet(-1);
    const int status = prepare(m, sim);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, kBadWidebandFit);
    EXPECT_NE(err.find("ERROR: Line 7: the Djordjevic-Sarkar fit misses its tolerance"), std::string::npos) << err;
}

// The conductivity form of a Drude metal is the Drude pole of wp^2 = sigma
// gamma / eps0: sigma(w) = sigma / (1 + j w / gamma).
TEST(Dispersive, DrudeMetalHasItsConductivity)
{
    const double sigma = 5.8e7, gamma = 4e13;
    DispersiveSection metal;
    metal.kind = DispersiveSection::drudeMetal;
    metal.values = {1};
    metal.poles = {{sigma, gamma}};
    const auto medium = makeDispersive(metal, {1e9});
    ASSERT_TRUE(medium);
    ASSERT_EQ(medium->branches().size(), 1u);
    for (double f : {1e6, 1e10, 1e13}) {
        const double w = kTwoPi * f;
        const std::complex<double> eps = branchPermittivity(1, medium->branches(), f);
        // eps = eps_inf + sigma(w) / (j w eps0)
        const std::complex<double> got = (eps - 1.0) * std::complex<double>(0, w * kEps0);
        const std::complex<double> want = sigma / std::complex<double>(1, w / gamma);
        EXPECT_NEAR(std::abs(got / want - 1.0), 0, 1e-9) << f;
    }
}

// Only the edges the medium fills carry state; a half-filled edge carries
// half the branch.
TEST(Dispersive, OnlyFilledEdgesCarryTheBranches)
{
    const std::string mesh = uniformMesh(7, 1e-3);
    Parsed p = parseText(fileHead(mesh, mesh, mesh) + "Debye 2 3,1e-10\nCube 2e-3,2e-3,2e-3 4e-3,4e-3,4e-3\n/\n");
    ASSERT_EQ(p.code, 0);
    VerboseLevel quiet(-1);
    testing::internal::CaptureStdout();
    ASSERT_EQ(p.sim->setup(), 0);
    testing::internal::GetCapturedStdout();
    const DispersiveHook* hook = findHook(p.engine());
    ASSERT_NE(hook, nullptr);
    // x edges of the 2 mm cube: 2 along x, 3 x 3 node rows; the rows on its
    // faces are half (edges) or a quarter (corners) inside; likewise y, z.
    EXPECT_EQ(hook->edges(), 3u * 2u * 9u);
    // Shares of the x edges at y, z = 2 mm (corner row), y = 3, z = 2 (face
    // row) and y, z = 3 mm (inside): scale / (eps0 * area / length).
    const FdtdEngine& e = p.engine();
    auto share = [&](unsigned y, unsigned z) {
        const std::size_t want = e.index(2, y, z, 0);
        for (std::size_t i = 0; i < hook->edges(); ++i)
            if (hook->edgeIndex(i) == want)
                return hook->scale(i) / (kEps0 * 1e-3 * 1e-3 / 1e-3);
        return -1.0;
    };
    EXPECT_NEAR(share(2, 2), 0.25, 1e-6);
    EXPECT_NEAR(share(3, 2), 0.5, 1e-6);
    EXPECT_NEAR(share(3, 3), 1.0, 1e-6);
}

} // namespace
