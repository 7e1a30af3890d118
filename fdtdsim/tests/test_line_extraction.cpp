// The three-plane line extraction of line ports, on synthetic probe values
// of lines with known impedance, propagation constant and waves.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "lineextraction.h"
#include "lineports.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kC0 = 299792458.0;

struct Line {
    Complex z0, gamma, a, b;  // waves at the centre plane
};

Complex voltageAt(const Line& l, double u) { return l.a * std::exp(-l.gamma * u) + l.b * std::exp(l.gamma * u); }
Complex currentAt(const Line& l, double u)
{
    return (l.a * std::exp(-l.gamma * u) - l.b * std::exp(l.gamma * u)) / l.z0;
}

LineSample probe(const Line& l, double d)
{
    return {{voltageAt(l, -d), voltageAt(l, 0), voltageAt(l, d)}, {currentAt(l, -d / 2), currentAt(l, d / 2)}};
}

double rel(Complex got, Complex want) { return std::abs(got - want) / std::abs(want); }

TEST(LineExtraction, RecoversKnownLines)
{
    struct Case {
        const char* name;
        Line line;
        double d;
    };
    const double beta = 2 * kPi * 5e9 * std::sqrt(3.3) / kC0;
    const Case cases[] = {
        {"matched lossless", {50.0, Complex(0, beta), 1.0, 0.0}, 0.5e-3},
        {"reflected, lossy", {50.0, Complex(2.5, beta), Complex(0.8, -0.3), Complex(-0.2, 0.35)}, 0.5e-3},
        {"complex Z0, strong reflection", {Complex(72, -4), Complex(0.7, 300), 1.0, Complex(0.1, 0.88)}, 1e-3},
        {"backward wave only", {Complex(35, 1), Complex(1.0, 200), 0.0, Complex(0.4, 0.2)}, 1e-3},
        // Noise on a nearly lossless line can make alpha slightly negative.
        {"slightly negative alpha", {50.0, Complex(-0.05, 200), 1.0, 0.1}, 1e-3},
        {"spacing near half a wavelength", {50.0, Complex(0.2, 2.8 / 1e-3), 1.0, 0.3}, 1e-3},
    };
    for (const auto& c : cases) {
        const LineMeasurement m = measureLine(probe(c.line, c.d), c.d);
        EXPECT_LT(rel(m.z0, c.line.z0), 1e-9) << c.name;
        EXPECT_LT(rel(m.gamma, c.line.gamma), 1e-9) << c.name << " " << m.gamma;
        EXPECT_LT(std::abs(m.forward - c.line.a), 1e-9) << c.name;
        EXPECT_LT(std::abs(m.backward - c.line.b), 1e-9) << c.name;
        EXPECT_LT(m.residual, 1e-9) << c.name;
    }
}

TEST(LineExtraction, NoisyMicrostripOverTheBand)
{
    // A 50 ohm line with eps_eff 3.3 and a little loss, reflected by 30 %,
    // probed one millimetre apart; probe values with 1e-7 relative noise.
    // The extraction divides by (beta d)^2, so the noise is amplified at
    // low frequencies (beta d = 0.038 at 1 GHz).
    std::mt19937 rng(27);
    std::normal_distribution<double> noise(0.0, 1e-7);
    const double d = 1e-3;
    std::vector<Complex> v[3], i[2];
    std::vector<Line> lines;
    std::vector<double> freqs;
    for (double f = 1e9; f <= 10e9 + 1; f += 0.5e9) {
        const Line l{Complex(50, -0.05 * f / 1e9), Complex(0.3 * std::sqrt(f / 1e9), 2 * kPi * f * std::sqrt(3.3) / kC0),
                     std::polar(1.0, f / 1e9), std::polar(0.3, -2 * f / 1e9)};
        const LineSample s = probe(l, d);
        for (int k = 0; k < 3; ++k)
            v[k].push_back(s.v[k] * Complex(1 + noise(rng), noise(rng)));
        for (int k = 0; k < 2; ++k)
            i[k].push_back(s.i[k] * Complex(1 + noise(rng), noise(rng)));
        lines.push_back(l);
        freqs.push_back(f);
    }
    const auto m = measureLine(v, i, d);
    ASSERT_EQ(m.size(), lines.size());
    for (std::size_t f = 0; f < m.size(); ++f) {
        // Ten times the noise, amplified by 1 / (beta d)^2.
        const double bd = lines[f].gamma.imag() * d, tol = 1e-6 / (bd * bd);
        EXPECT_LT(rel(m[f].gamma, lines[f].gamma), tol) << freqs[f];
        EXPECT_LT(rel(m[f].z0, lines[f].z0), tol) << freqs[f];
        EXPECT_LT(std::abs(m[f].forward - lines[f].a), tol) << freqs[f];
        EXPECT_LT(std::abs(m[f].backward - lines[f].b), tol) << freqs[f];
    }
    const LineChecks c = checkLine(freqs, m);
    EXPECT_EQ(c.skipped, 0u);
    EXPECT_LT(c.residual, 1e-3);
    EXPECT_NEAR(c.z0Min, std::abs(lines.back().z0), 0.01);
    EXPECT_NEAR(c.z0Max, 50.0, 0.01);
    EXPECT_TRUE(formatLineChecks(2, c).warning.empty());
}

TEST(LineExtraction, EvanescentFieldAtTheProbesIsFlagged)
{
    // A feed's evanescent field decaying over two millimetres, 5 % of the
    // wave at the centre plane, with its own (reactive) wave impedance.
    const double d = 1e-3, kappa = 500.0;
    Line l{50.0, Complex(0.5, 180), 1.0, 0.2};
    LineSample s = probe(l, d);
    const double us[3] = {-d, 0, d};
    for (int k = 0; k < 3; ++k)
        s.v[k] += 0.05 * std::exp(-kappa * us[k]);
    for (int k = 0; k < 2; ++k)
        s.i[k] += 0.05 * std::exp(-kappa * (k ? d / 2 : -d / 2)) / Complex(0, -300);
    const LineMeasurement m = measureLine(s, d);
    const LineChecks c = checkLine({4e9}, {m});
    EXPECT_GT(c.residual, kLineResidualLimit);
    EXPECT_DOUBLE_EQ(c.residualAt, 4e9);
    const LineReport r = formatLineChecks(3, c);
    EXPECT_EQ(r.warning.rfind("WARNING: Line port 3: the probes disagree", 0), 0u) << r.warning;
    EXPECT_NE(r.info.find("Line port 3: |Z0|"), std::string::npos);
}

TEST(LineExtraction, ShiftedAndRenormalisedWavesGiveTheLoadReflection)
{
    // A load ZL sits 7 mm beyond the centre plane of a lossy 60 ohm line.
    const Complex z0 = 60.0, gamma(1.5, 220), zl(30, 25);
    const double s = 7e-3;
    const Complex gl = (zl - z0) / (zl + z0);
    // Waves at the centre plane that give gl at the load.
    const LineWaves centre{1.0, gl * std::exp(-2.0 * gamma * s)};
    const LineWaves atLoad = shiftWaves(centre, gamma, s);
    EXPECT_LT(std::abs(atLoad.backward / atLoad.forward - gl), 1e-12);
    // Moving there and back is the identity.
    const LineWaves back = shiftWaves(atLoad, gamma, -s);
    EXPECT_LT(std::abs(back.forward - centre.forward) + std::abs(back.backward - centre.backward), 1e-12);
    const LineVI vi = voltageCurrent(atLoad, z0);
    EXPECT_LT(std::abs(vi.v / vi.i - zl), 1e-9);
    // Renormalised to 50 ohm the load reflects as it would on a 50 ohm line;
    // to the line's own Z0 the waves are the line's, scaled.
    const LineWaves r50 = renormaliseWaves(vi, 50.0);
    EXPECT_LT(std::abs(r50.backward / r50.forward - (zl - 50.0) / (zl + 50.0)), 1e-12);
    const LineWaves rz0 = renormaliseWaves(vi, z0);
    EXPECT_LT(std::abs(rz0.backward / rz0.forward - gl), 1e-12);
    EXPECT_LT(std::abs(rz0.forward - atLoad.forward / std::sqrt(60.0)), 1e-12);
}

TEST(LineExtraction, DegenerateProbesGiveNotANumber)
{
    const Line l{50.0, Complex(0, 200), 1.0, 0.0};
    LineSample noCentre = probe(l, 1e-3);
    noCentre.v[1] = 0.0;
    LineSample noCurrent = probe(l, 1e-3);
    noCurrent.i[0] = noCurrent.i[1] = 0.0;
    const LineSample none{};
    struct Case {
        const char* name;
        LineSample s;
        double d;
    } cases[] = {{"no centre voltage", noCentre, 1e-3},
                 {"no current", noCurrent, 1e-3},
                 {"all zero", none, 1e-3},
                 {"zero spacing", probe(l, 1e-3), 0.0}};
    std::vector<LineMeasurement> all;
    for (const auto& c : cases) {
        const LineMeasurement m = measureLine(c.s, c.d);
        EXPECT_TRUE(std::isnan(m.z0.real()) && std::isnan(m.gamma.real())) << c.name;
        all.push_back(m);
    }
    all.push_back(measureLine(probe(l, 1e-3), 1e-3));
    const LineChecks c = checkLine({1e9, 2e9, 3e9, 4e9, 5e9}, all);
    EXPECT_EQ(c.skipped, 4u);
    EXPECT_NEAR(c.z0Min, 50.0, 1e-9);
    EXPECT_NEAR(c.z0Spread, 0.0, 1e-12);
    const LineWaves bad = renormaliseWaves({1.0, 0.02}, 0.0);
    EXPECT_TRUE(std::isnan(bad.forward.real()));
}

TEST(LineExtraction, EveryExcitationGivesTheWholeMatrix)
{
    // A non-reciprocal 3-port; each run drives one port, and the others
    // send a little back (their feeds do not match).
    const std::size_t P = 3, F = 2;
    const Complex S[2][3][3] = {{{{0.1, 0.05}, {0.7, -0.2}, {0.05, 0.0}},
                                 {{0.6, 0.3}, {-0.2, 0.1}, {0.1, 0.1}},
                                 {{0.0, 0.1}, {0.2, -0.4}, {0.3, 0.0}}},
                                {{{0.2, 0.0}, {0.0, 0.5}, {0.1, -0.1}},
                                 {{0.4, 0.4}, {0.1, 0.0}, {0.0, 0.2}},
                                 {{-0.3, 0.1}, {0.1, 0.1}, {0.05, 0.05}}}};
    std::vector<PortWaves> runs(P);
    for (std::size_t k = 0; k < P; ++k) {
        runs[k].a.assign(P * F, 0.0);
        runs[k].b.assign(P * F, 0.0);
        for (std::size_t f = 0; f < F; ++f) {
            for (std::size_t j = 0; j < P; ++j)
                runs[k].a[j * F + f] = j == k ? Complex(1.0, 0.5) : Complex(0.03 * (j + 1), -0.02 * k);
            for (std::size_t j = 0; j < P; ++j)
                for (std::size_t i = 0; i < P; ++i)
                    runs[k].b[j * F + f] += S[f][j][i] * runs[k].a[i * F + f];
        }
    }
    const auto s = scatteringFromWaves(runs, P, F);
    for (std::size_t f = 0; f < F; ++f)
        for (std::size_t k = 0; k < P; ++k)
            for (std::size_t j = 0; j < P; ++j)
                EXPECT_LT(std::abs(s[(k * P + j) * F + f] - S[f][j][k]), 1e-12) << "S" << j + 1 << k + 1 << " f" << f;
    // Two runs that drive the same way leave the matrix undetermined.
    runs[1] = runs[0];
    EXPECT_TRUE(std::isnan(scatteringFromWaves(runs, P, F)[0].real()));
}

}  // namespace
