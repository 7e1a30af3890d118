// The S-parameter pictures: which entries they show, the curve data with its
// gaps, the Smith chart's grid, and the PNGs gnuplot draws from them.
#include "splot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace {

using C = std::complex<double>;

SParameters portOneColumn()
{
    // Here s is indexed by port, then frequency: S11 and S21 at three frequencies. The matrix
    // stays empty, and missing names the first entry that is not there.
    SParameters sp;
    sp.frequency = {1e9, 2e9, 3e9};
    sp.s = {{C(0.1, 0), C(0.2, 0), C(0.3, 0)}, {C(0.9, 0), C(0.8, 0), C(0.7, 0)}};
    sp.missing = "S12";
    return sp;
}

SParameters completeTwoPort()
{
    // Adds the second column. The matrix is indexed by frequency, row and column, so S12 = 0.6 +
    // 0.1i sits in row 0, and S22 runs from 0.05 - 0.2i to 0.15 - 0.2i.
    SParameters sp = portOneColumn();
    for (std::size_t k = 0; k < 3; ++k)
        sp.matrix.push_back({{sp.s[0][k], C(0.6, 0.1)}, {sp.s[1][k], C(0.05 * double(k + 1), -0.2)}});
    sp.impedance = {50, 50};
    sp.missing.clear();
    return sp;
}

// Reduces curves to labels such as S21 for row 2, column 1, so that selection and order compare in
// one go.
std::vector<std::string> names(const std::vector<SCurve>& curves)
{
    std::vector<std::string> out;
    for (const SCurve& c : curves)
        out.push_back("S" + std::to_string(c.row) + std::to_string(c.column));
    return out;
}

TEST(SPlot, ShowsEveryEntryPresentAndTheReflectionsAmongThem)
{
    using Names = std::vector<std::string>;
    EXPECT_EQ(names(presentEntries(portOneColumn())), (Names{"S11", "S21"}));
    EXPECT_EQ(names(reflections(portOneColumn())), (Names{"S11"}));
    const SParameters full = completeTwoPort();
    EXPECT_EQ(names(presentEntries(full)), (Names{"S11", "S21", "S12", "S22"}));
    EXPECT_EQ(names(reflections(full)), (Names{"S11", "S22"}));
    // S22 is found in the matrix alone, so its curve must be collected from there, one value per
    // frequency.
    const std::vector<SCurve> r = reflections(full);
    ASSERT_EQ(r[1].values.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(r[1].values[k], C(0.05 * double(k + 1), -0.2)) << k;
}

TEST(SPlot, CurvesHaveGapsWhereThereIsNoValueAndWhereThePhaseWraps)
{
    const std::vector<double> f = {1e9, 2e9, 3e9, 4e9, 5e9};
    // Worked through: 0.5 is -6.02 dB, points 2 and 3 leave an empty line each, and |-1 + 0.01i|
    // is slightly above 1, hence 0.0004 dB. The phase of 0 is taken as 0, so there just the NaN
    // makes a gap. The factor 1e-9 turns Hz into GHz on the axis.
    SCurve c{1, 1, {C(0.5, 0), C(0, 0), C(NAN, NAN), C(-1, 0.01), C(-1, -0.01)}};
    // |S| = 0 and NaN have no dB value.
    EXPECT_EQ(magnitudeData(c, f, 1e-9), "1 -6.020599913\n\n\n4 0.0004342727686\n5 0.0004342727686\n");
    // +179.4 to -179.4 degrees: a gap instead of a line across the plot.
    EXPECT_EQ(phaseData(c, f, 1e-9), "1 0\n2 0\n\n4 179.4270613\n\n5 -179.4270613\n");
    // The highest frequency picks the unit, and a limit belongs to the larger one: 1e9 is GHz,
    // 999e6 still MHz.
    struct {
        double highest;
        const char* unit;
    } units[] = {{10e9, "GHz"}, {1e9, "GHz"}, {999e6, "MHz"}, {5e3, "kHz"}, {50, "Hz"}};
    for (const auto& u : units)
        EXPECT_STREQ(frequencyUnit(u.highest).name, u.unit) << u.highest;
}

TEST(SPlot, SmithGridLiesOnItsCirclesInsideTheUnitCircle)
{
    std::istringstream in(smithGridData());
    // An empty text line ends one grid line and begins the next, so there is a first one from the
    // start and possibly empty ones at the end, dropped below.
    std::vector<std::vector<C>> lines(1);
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty()) {
            lines.emplace_back();
            continue;
        }
        double x, y;
        std::istringstream(text) >> x >> y;
        lines.back().emplace_back(x, y);
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    // 5 resistance circles, 10 reactance arcs, the real axis.
    ASSERT_EQ(lines.size(), 16u);
    // Resistance r lies on a circle around r/(1 + r) with radius 1/(1 + r): for r = 1, centre 0.5
    // and radius 0.5.
    const double r[] = {0.2, 0.5, 1.0, 2.0, 5.0};
    for (int i = 0; i < 5; ++i) {
        const C centre(r[i] / (1 + r[i]), 0.0);
        for (const C& g : lines[i])
            EXPECT_NEAR(std::abs(g - centre), 1 / (1 + r[i]), 1e-9) << "r = " << r[i];
    }
    const double x[] = {0.2, 0.5, 1.0, 2.0, 5.0};
    for (int i = 0; i < 10; ++i) {
        // Each reactance comes twice, positive then negative: i = 3 gives -0.5, with centre (1,
        // -2) and radius 2. The ten arcs follow the five circles, hence 5 + i.
        const double xi = x[i / 2] * (i % 2 ? -1.0 : 1.0);
        const C centre(1.0, 1.0 / xi);
        for (const C& g : lines[5 + i]) {
            EXPECT_NEAR(std::abs(g - centre), 1.0 / std::fabs(xi), 1e-9) << "x = " << xi;
            EXPECT_LE(std::abs(g), 1.0 + 1e-9) << "x = " << xi;
        }
        // From the rim to the open circuit.
        EXPECT_NEAR(std::abs(lines[5 + i].front()), 1.0, 1e-9);
        EXPECT_EQ(lines[5 + i].back(), C(1.0, 0.0));
    }
}

TEST(SPlot, GnuplotDrawsBothPictures)
{
    if (access("/usr/bin/gnuplot", X_OK) != 0)
        GTEST_SKIP() << "gnuplot not installed (Debian package gnuplot-nox)";
    char name[] = "/tmp/fdtd2ts_splot_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::filesystem::path dir = name;
    for (const SParameters& sp : {portOneColumn(), completeTwoPort()}) {
        const std::string plot = (dir / "s.png").string(), smith = (dir / "smith.png").string();
        EXPECT_EQ(plotSParameters(sp, "S-parameters of x.dat", plot), "");
        EXPECT_EQ(plotSmith(sp, "Reflection of x.dat", smith), "");
        for (const std::string& png : {plot, smith}) {
            // Binary mode keeps the bytes as they are for the signature check.
            std::ifstream in(png, std::ios::binary);
            const std::string head((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_GT(head.size(), 1000u) << png;
            EXPECT_EQ(head.substr(0, 4), "\x89PNG") << png;
            // Without this the second round could pass on the pictures of the first.
            std::filesystem::remove(png);
        }
    }
    std::filesystem::remove_all(dir);
}

} // namespace
