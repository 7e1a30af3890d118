// Columns of the S-matrix from port spectra, and the reciprocity and
// passivity checks printed after a run that excites every port.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "smatrix.h"
#include "sparameters.h"

namespace {

using C = std::complex<double>;

// Port waves of a 2-port with impedance matrix zn, driven at port k by a
// unit incident wave with the other port matched: the port voltages and the
// current as the probes see it (flowing out of the structure into the port).
void spectraOf(const C zn[2][2], const double r[2], std::size_t k, Spectrum v[2], Spectrum& current, C s[2][2])
{
    // S = (z - 1)(z + 1)^-1 with z normalised to the port resistances.
    C n[2][2];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            n[i][j] = zn[i][j] / std::sqrt(r[i] * r[j]);
    const C e = n[0][0] + 1.0, f = n[0][1], g = n[1][0], h = n[1][1] + 1.0, det = e * h - f * g;
    const C inv[2][2] = {{h / det, -f / det}, {-g / det, e / det}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            s[i][j] = (n[i][0] - (i == 0 ? 1.0 : 0.0)) * inv[0][j] + (n[i][1] - (i == 1 ? 1.0 : 0.0)) * inv[1][j];
    for (int j = 0; j < 2; ++j) {
        const C a = j == int(k) ? 1.0 : 0.0, b = s[j][k];
        v[j] = {std::sqrt(r[j]) * (a + b)};
        if (j == int(k))
            current = {-(a - b) / std::sqrt(r[j])};
    }
}

TEST(SMatrix, ColumnsReproduceTheNetwork)
{
    const C zn[2][2] = {{C(40, 15), C(22, -8)}, {C(22, -8), C(65, 4)}};
    for (const auto& r : {std::array<double, 2>{50, 50}, std::array<double, 2>{50, 75}}) {
        for (std::size_t k = 0; k < 2; ++k) {
            Spectrum v[2], current;
            C s[2][2];
            spectraOf(zn, r.data(), k, v, current, s);
            const auto column = scatteringColumn(k, {r[0], r[1]}, {&v[0], &v[1]}, current, 1);
            for (std::size_t j = 0; j < 2; ++j)
                EXPECT_LT(std::abs(column[j] - s[j][k]), 1e-12) << "S" << j + 1 << k + 1 << " at " << r[1];
        }
    }
}

TEST(SMatrix, FirstColumnKeepsTheDatasetArithmetic)
{
    // Signed impedances (a reversed port has a negative one) and several
    // frequencies: bit for bit the port-1 formula of the dataset.
    const std::vector<double> z = {-50, 75, -33};
    const Spectrum v0 = {C(0.3, -0.1), C(1e-3, 2e-4)}, v1 = {C(-0.2, 0.05), C(7e-4, -1e-4)},
                   v2 = {C(0.01, 0.02), C(0, 0)}, current = {C(2e-3, 1e-3), C(-4e-5, 3e-6)};
    const auto column = scatteringColumn(0, z, {&v0, &v1, &v2}, current, 2);
    const std::vector<double> w = waveFactors(z);
    const Spectrum* v[3] = {&v0, &v1, &v2};
    for (std::size_t f = 0; f < 2; ++f) {
        const C a = v0[f] - 50.0 * current[f], b = v0[f] + 50.0 * current[f];
        EXPECT_EQ(column[f], datasetDivide(b, a)) << f;
        for (std::size_t j = 1; j < 3; ++j)
            EXPECT_EQ(column[j * 2 + f], datasetDivide((*v[j])[f], a) * w[j]) << j << " " << f;
    }
}

TEST(SMatrix, LargestSingularValue)
{
    struct Case {
        const char* what;
        std::vector<C> m;
        std::size_t P;
        double expected;
    } cases[] = {
        {"diagonal", {C(0.3, 0), 0, 0, C(0, 0.9)}, 2, 0.9},
        {"lossless thru", {0, C(0.6, 0.8), C(0.6, 0.8), 0}, 2, 1.0},
        {"scaled permutation", {0, 0, C(0.5, 0), C(0, 0.8), 0, 0, 0, C(-0.2, 0), 0}, 3, 0.8},
        {"one port", {C(0.3, -0.4)}, 1, 0.5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(largestSingularValue(c.m, c.P), c.expected, 1e-12) << c.what;

    // A general 2 x 2 against the closed form from the Frobenius norm and
    // the determinant.
    const std::vector<C> m = {C(0.2, 0.3), C(-0.5, 0.1), C(0.7, -0.2), C(0.1, 0.4)};
    double frob = 0;
    for (const C& x : m)
        frob += std::norm(x);
    const double det = std::abs(m[0] * m[3] - m[1] * m[2]);
    const double expected = std::sqrt((frob + std::sqrt(frob * frob - 4 * det * det)) / 2);
    EXPECT_NEAR(largestSingularValue(m, 2), expected, 1e-12);
}

TEST(SMatrix, SummaryOverTheBand)
{
    // Three frequencies of a 2-port; columns one after another.
    const std::vector<double> f = {1e9, 2e9, 3e9};
    const double nan = std::nan("");
    // S11, S21 (column 1), S12, S22 (column 2) at each frequency.
    const C s11[] = {C(0.1, 0), C(0.2, 0), C(nan, 0)};
    const C s21[] = {C(0.9, 0), C(0.0, 1.05), C(0.5, 0)};
    const C s12[] = {C(0.9, 0.01), C(0.0, 1.0), C(0.5, 0)};
    const C s22[] = {C(0.1, 0), C(0.2, 0), C(0.1, 0)};
    std::vector<C> s;
    for (const C* col : {s11, s21, s12, s22})
        s.insert(s.end(), col, col + 3);
    const SMatrixSummary sm = summariseSMatrix(f, 2, s);
    EXPECT_NEAR(sm.reciprocity, 0.05, 1e-12);
    EXPECT_EQ(sm.reciprocityAt, 2e9);
    EXPECT_EQ(sm.skipped, 1u);
    const std::vector<C> at2 = {s11[1], s12[1], s21[1], s22[1]};
    EXPECT_DOUBLE_EQ(sm.singular, largestSingularValue(at2, 2));
    EXPECT_EQ(sm.singularAt, 2e9);
    EXPECT_GT(sm.singular, 1.0);
    const std::string line = formatSummary(sm, f.size());
    EXPECT_NE(line.find("0.05 at 2 GHz"), std::string::npos) << line;
    EXPECT_NE(line.find("(above 1 by 0.069)"), std::string::npos) << line;
    EXPECT_NE(line.find("1 frequencies skipped"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

} // namespace
