// RLGC values, the pair's port orders and its mixed-mode matrix: as functions and
// through linecalc-cli, against the closed forms of the even and odd mode lines and
// against scikit-rf's se2gmm.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

#include "clirunner.h"
#include "linesweep.h"
#include "mixedmode.h"
#include "rlgc.h"
#include "touchstoneread.h"

using namespace lineexport;
using namespace exporttest;

namespace {

Section pair(double f = 2.3e9)
{
    Section s;
    s.frequency = f;
    s.length = 0.037;
    s.coupled = true;
    s.mode[0] = {61.3, 7.1, 0.9, 0.05};
    s.mode[1] = {37.9, 5.8, 1.6, 0.04};
    return s;
}

void expectNear(const Matrix &a, const Matrix &b, double tolerance, const char *what)
{
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < a.size(); ++j)
            EXPECT_LT(std::abs(a[i][j] - b[i][j]), tolerance) << what << " S" << i + 1 << j + 1;
}

} // namespace

TEST(Rlgc, RebuildsImpedanceAndPropagation)
{
    // Low loss: a sqrt of (R' + jwL')(G' + jwC') gives alpha and beta back, and the
    // impedance within the loss ratio; the lossless values exactly.
    struct Case {
        Mode mode;
        double f;
    };
    const std::vector<Case> cases = {{{50, 6.5, 1.0, 0.05}, 1e9},
                                     {{75, 1.0, 0.02, 0}, 1e8},
                                     {{12.5, 2.1, 0.3, 0.6}, 3e10},
                                     {{100, 4, 0, 0}, 5e6}};
    for (const Case &c : cases) {
        const Rlgc x = rlgc(c.mode);
        const double w = 2 * pi * c.f;
        const Complex z(x.r, w * x.l), y(x.g, w * x.c);
        const Complex gamma = std::sqrt(z * y), zc = std::sqrt(z / y);
        const Complex want = c.mode.gamma(c.f);
        // The split is exact to first order in alpha / beta.
        const double q = std::pow(want.real() / want.imag(), 2) + 1e-14;
        EXPECT_NEAR(gamma.real(), want.real(), q * want.real());
        EXPECT_NEAR(gamma.imag(), want.imag(), q * want.imag());
        EXPECT_NEAR(std::abs(zc), c.mode.z0, q * c.mode.z0);
        EXPECT_NEAR(std::sqrt(x.l / x.c), c.mode.z0, 1e-12 * c.mode.z0);
        EXPECT_NEAR(x.l * x.c * c0 * c0, c.mode.epsEff, 1e-12 * c.mode.epsEff);
        // Conductor loss in R', dielectric loss in G'.
        EXPECT_DOUBLE_EQ(x.r / (2 * c.mode.z0), c.mode.alphaC);
        EXPECT_DOUBLE_EQ(x.g * c.mode.z0 / 2, c.mode.alphaD);
    }
    // No line (a model that gave no result): no values, and the text says so.
    const Rlgc none = rlgc({0, 6.5, 0, 0});
    EXPECT_TRUE(std::isnan(none.r) && std::isnan(none.l) && std::isnan(none.g) && std::isnan(none.c));
    Section s;
    s.mode[0] = {std::numeric_limits<double>::quiet_NaN(), 2, 0, 0};
    EXPECT_EQ(rlgcText(s), "R': no line\nL': no line\nG': no line\nC': no line\n");
}

TEST(MixedMode, PortOrdersAndModesOfAPair)
{
    for (const double zref : {50.0, 75.0}) {
        const Section s = pair();
        // Ring order is the four-port linecalc has always written.
        linesweep::Point p;
        p.coupled = true;
        p.frequency = s.frequency;
        p.length = s.length;
        for (int m = 0; m < 2; ++m) {
            p.z[m] = s.mode[m].z0;
            p.epsEff[m] = s.mode[m].epsEff;
            p.alphaC[m] = s.mode[m].alphaC;
            p.alphaD[m] = s.mode[m].alphaD;
            p.angle[m] = std::sqrt(s.mode[m].epsEff) * s.length * 360 * s.frequency / c0;
        }
        const auto old = linesweep::fourPort(p, zref);
        Matrix oldRing(4, std::vector<Complex>(4));
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                oldRing[size_t(i)][size_t(j)] = old[size_t(i)][size_t(j)];
        const Matrix ring = sParameters(s, zref, PortOrder::Ring);
        expectNear(ring, oldRing, 1e-12, "ring");
        // Pairs: ring ports 1 4 2 3.
        const Matrix pairs = sParameters(s, zref, PortOrder::Pairs);
        const int fromRing[4] = {0, 3, 1, 2};
        Matrix permuted(4, std::vector<Complex>(4));
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                permuted[size_t(i)][size_t(j)] = ring[size_t(fromRing[i])][size_t(fromRing[j])];
        expectNear(pairs, permuted, 1e-15, "pairs");

        // Mixed mode of a symmetric pair: Sdd is the odd-mode line, Scc the even-mode line,
        // each between its own references (2 zref against 2 Zodd, zref/2 against Zeven/2), no
        // conversion between the modes.
        auto line = [&](int mode) {
            Section one;
            one.frequency = s.frequency;
            one.length = s.length;
            one.mode[0] = s.mode[mode];
            return sParameters(one, zref, PortOrder::Ring);
        };
        const Matrix mm = mixedMode(pairs), odd = line(1), even = line(0);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                EXPECT_LT(std::abs(mm[size_t(i)][size_t(j)] - odd[size_t(i)][size_t(j)]), 1e-12) << "Sdd" << i << j;
                EXPECT_LT(std::abs(mm[size_t(i + 2)][size_t(j + 2)] - even[size_t(i)][size_t(j)]), 1e-12)
                    << "Scc" << i << j;
                EXPECT_LT(std::abs(mm[size_t(i)][size_t(j + 2)]), 1e-15) << "Sdc";
                EXPECT_LT(std::abs(mm[size_t(i + 2)][size_t(j)]), 1e-15) << "Scd";
            }
    }
}

TEST(MixedMode, TouchstoneFilesOfTheCli)
{
    QTemporaryDir dir;
    const QStringList line = {"coupled-microstrip", "--sweep", "f=1GHz:5GHz:5"};
    // Ring order with --z0 50 is the file written without the option, byte for byte.
    ASSERT_EQ(cli(dir.path(), line + QStringList{"--touchstone", "plain.s4p"}).status, 0);
    ASSERT_EQ(cli(dir.path(), line + QStringList{"--touchstone", "ring.s4p", "--port-order", "ring", "--z0", "50"}).status, 0);
    EXPECT_EQ(readAll(dir.filePath("ring.s4p")), readAll(dir.filePath("plain.s4p")));
    EXPECT_FALSE(readAll(dir.filePath("plain.s4p")).isEmpty());

    const CliRun r = cli(dir.path(), line + QStringList{"--touchstone", "pairs.s4p", "--port-order", "pairs", "--z0",
                                                        "75", "--mixed-mode", "mixed.s4p"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The standard output is the sweep's, as without the files.
    EXPECT_EQ(r.out, cli(dir.path(), line).out);
    touchstoneread::File ring, pairs, mixed, ring75;
    ASSERT_EQ(touchstoneread::parse(readAll(dir.filePath("plain.s4p")).toStdString(), 4, ring), "");
    ASSERT_EQ(touchstoneread::parse(readAll(dir.filePath("pairs.s4p")).toStdString(), 4, pairs), "");
    ASSERT_EQ(touchstoneread::parse(readAll(dir.filePath("mixed.s4p")).toStdString(), 4, mixed), "");
    EXPECT_EQ(pairs.reference, std::vector<double>(4, 75.0));
    ASSERT_EQ(cli(dir.path(), line + QStringList{"--touchstone", "ring75.s4p", "--z0", "75"}).status, 0);
    ASSERT_EQ(touchstoneread::parse(readAll(dir.filePath("ring75.s4p")).toStdString(), 4, ring75), "");
    EXPECT_EQ(ring75.reference, std::vector<double>(4, 75.0));
    ASSERT_EQ(pairs.frequency.size(), 5u);
    const int fromRing[4] = {0, 3, 1, 2};
    for (size_t k = 0; k < 5; ++k)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                // The same line in the other order; 75 ohms is another matrix than 50 ohms.
                EXPECT_LT(std::abs(pairs.matrix[k][size_t(i)][size_t(j)] -
                                   ring75.matrix[k][size_t(fromRing[i])][size_t(fromRing[j])]),
                          1e-11);
                if (i == j) {
                    EXPECT_GT(std::abs(ring75.matrix[k][size_t(i)][size_t(j)] - ring.matrix[k][size_t(i)][size_t(j)]),
                              1e-3);
                }
            }

    if (std::system("/usr/bin/python3 -c 'import skrf' 2>/dev/null") != 0)
        GTEST_SKIP() << "scikit-rf (Debian python3-scikit-rf) is not installed; the se2gmm check is skipped";
    const QString script = QString(LINECALC_SOURCE_DIR) + "/export/tests/check_mixedmode.py";
    const CliRun skrf = shell(dir.path(), "/usr/bin/python3 " + quoted(script) + " pairs.s4p mixed.s4p 75");
    EXPECT_EQ(skrf.status, 0) << skrf.out.toStdString() << skrf.err.toStdString();
}

TEST(Rlgc, CliTextJsonAndCsvOfBothModes)
{
    QTemporaryDir dir;
    // The model's own values (JSON), then R' = 2 alphaC Z0, G' = 2 alphaD / Z0 of each mode.
    const CliRun values = cli(dir.path(), {"coupled-stripline", "f=3GHz", "--json"});
    ASSERT_EQ(values.status, 0);
    const QJsonObject v = QJsonDocument::fromJson(values.out.toUtf8()).object()["values"].toObject();
    const CliRun j = cli(dir.path(), {"coupled-stripline", "f=3GHz", "--rlgc", "--json"});
    ASSERT_EQ(j.status, 0) << j.err.toStdString();
    const QJsonObject top = QJsonDocument::fromJson(j.out.toUtf8()).object();
    EXPECT_EQ(top["frequency"].toDouble(), 3e9);
    for (const char *mode : {"Even", "Odd"}) {
        SCOPED_TRACE(mode);
        const QJsonObject x = top["rlgc"].toObject()[QString(mode).toLower()].toObject();
        const double z = v[QString("z") + mode].toDouble(), eps = v[QString("epsEff") + mode].toDouble();
        EXPECT_DOUBLE_EQ(x["R"].toDouble(), 2 * v[QString("alphaC") + mode].toDouble() * z);
        EXPECT_DOUBLE_EQ(x["G"].toDouble(), 2 * v[QString("alphaD") + mode].toDouble() / z);
        EXPECT_NEAR(x["L"].toDouble(), z * std::sqrt(eps) / c0, 1e-15 * z);
        EXPECT_NEAR(x["C"].toDouble(), std::sqrt(eps) / c0 / z, 1e-24 / z);
    }
    const CliRun text = cli(dir.path(), {"microstrip", "--rlgc"});
    ASSERT_EQ(text.status, 0);
    const QStringList lines = text.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("R': ") && lines[0].endsWith(" Ohm/m")) << lines[0].toStdString();
    EXPECT_TRUE(lines[3].startsWith("C': ") && lines[3].endsWith(" F/m")) << lines[3].toStdString();

    // A waveguide below cut-off has no line constants: the model's message, status 1.
    const CliRun below = cli(dir.path(), {"waveguide", "f=1GHz", "--rlgc", "--json"});
    EXPECT_EQ(below.status, 1);
    EXPECT_TRUE(below.err.contains("cut-off")) << below.err.toStdString();
    const QJsonObject none = QJsonDocument::fromJson(below.out.toUtf8()).object();
    EXPECT_TRUE(none["rlgc"].toObject()["R"].isNull());
    EXPECT_TRUE(none["message"].toString().contains("cut-off"));

    // A sweep: one CSV line per point; R' grows with the skin loss, L' and C' stay.
    const CliRun csv = cli(dir.path(), {"coax", "--rlgc", "--sweep", "f=1GHz:4GHz:2"});
    ASSERT_EQ(csv.status, 0) << csv.err.toStdString();
    const QStringList rowsOut = csv.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rowsOut.size(), 3);
    EXPECT_EQ(rowsOut[0], "f [Hz],R [Ohm/m],L [H/m],G [S/m],C [F/m]");
    const QStringList a = rowsOut[1].split(','), b = rowsOut[2].split(',');
    EXPECT_NEAR(b[1].toDouble() / a[1].toDouble(), 2.0, 0.05); // sqrt(f), and a little roughness
    EXPECT_EQ(a[2], b[2]);
    EXPECT_NEAR(b[3].toDouble() / a[3].toDouble(), 4.0, 1e-6);
    const CliRun jsonSweep = cli(dir.path(), {"coupled-microstrip", "--rlgc", "--sweep", "W=1mm:2mm:3", "--json"});
    ASSERT_EQ(jsonSweep.status, 0);
    const QStringList objects = jsonSweep.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(objects.size(), 3);
    const QJsonObject last = QJsonDocument::fromJson(objects[2].toUtf8()).object();
    EXPECT_EQ(last["W"].toDouble(), 2e-3);
    EXPECT_GT(last["COdd [F/m]"].toDouble(), last["CEven [F/m]"].toDouble());
}

TEST(LineExports, RefusedCombinationsExitTwo)
{
    QTemporaryDir dir;
    const std::vector<QStringList> bad = {
        {"coax", "--mixed-mode", "m.s4p"},                          // no pair
        {"coax", "--touchstone", "c.s2p", "--port-order", "pairs"}, // no pair
        {"coupled-microstrip", "--port-order", "pairs"},            // no Touchstone or SPICE file
        {"coupled-microstrip", "--z0", "75"},                       // nothing to refer to it
        {"coax", "--touchstone", "c.s2p", "--z0", "0"},
        {"coax", "--touchstone", "c.s2p", "--z0", "-50"},
        {"coax", "--touchstone", "c.s2p", "--z0", "inf"},
        {"coax", "--touchstone", "c.s2p", "--z0", "fifty"},
        {"coax", "--touchstone", "c.s2p", "--port-order", "star"},
        {"coax", "--rlgc", "--schematic"},
        {"coax", "--spice", "c.cir", "--sweep", "din=1mm:2mm:3"}, // no frequency band
        {"coax", "--spice"},
    };
    for (const QStringList &args : bad) {
        const CliRun r = cli(dir.path(), args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    }
    // Nothing was written by the refused runs.
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.s2p", "*.s4p", "*.cir"}, QDir::Files).isEmpty());
}

TEST(LineExports, SpiceOfAnElectricallyLongLossyLineIsAModelMessage)
{
    QTemporaryDir dir;
    // 100 m of cable at 10 GHz: thousands of wavelengths.
    const CliRun r = cli(dir.path(), {"coax", "L=100m", "f=10GHz", "--spice", "long.cir"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("wavelengths long")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("long.cir")));
    // Without loss the same line is one T element.
    const CliRun t = cli(dir.path(), {"coax", "L=100m", "f=10GHz", "tand=0", "rho=0", "--spice", "long.cir"});
    EXPECT_EQ(t.status, 0) << t.err.toStdString();
    EXPECT_TRUE(readAll(dir.filePath("long.cir")).contains("\nT1 p1 0 p2 0 Z0="));
}
