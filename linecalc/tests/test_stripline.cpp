// Stripline: analysis against an independent transcription of Cohn's and
// Wheeler's formulas (reference_lines.py), against the exact zero-thickness
// conformal-mapping impedance, synthesis, schematic and guards.
#include <gtest/gtest.h>

#include <cmath>

#include "modelharness.h"
#include "stripline.h"

using namespace harness;

namespace {

void load(Stripline &s, double W, double H, double h, double T, double er, double f)
{
    s.width = W;
    s.substrateHeight = H;
    s.topDistance = h;
    s.thickness = T;
    s.epsR = er;
    s.frequency = f;
    s.tanD = 2e-4;
    s.rho = 1.72e-8;
    s.muR = 0.999994;
    s.length = 0.1;
}

} // namespace

TEST(StriplineAnalysis, MatchesReferenceTranscription)
{
    struct Case {
        const char *name;
        double W, H, h, T, er, f;
        double z0, alphaC, alphaD, angle; // reference_lines.py
    } cases[] = {
        {"centred wide strip", 1e-3, 2e-3, 1e-3 - 10e-6, 20e-6, 2.2, 1e9, 65.69551661809004, 0.06322125826220505,
         0.0031086405361970084, 178.11198274737376},
        {"off-centre narrow strip", 0.3e-3, 2e-3, 0.5e-3, 20e-6, 4.5, 5e9, 69.41572011319118, 0.37231443754939797,
         0.022229793410071537, 1273.6733418448296},
        {"thin alumina", 2e-3, 1e-3, 0.49e-3, 20e-6, 9.8, 1e9, 11.946278194459843, 0.18323636278915198,
         0.006561032715143899, 375.9194838250047},
        {"RO4003 off centre", 5e-3, 3e-3, 1e-3, 50e-6, 3.38, 2e9, 21.651177718164703, 0.05733497844685551,
         0.007706328382158134, 441.54009183954093},
        // the gap above is a wide partial line (W/(b−T) = 0.83), the one below a narrow one (0.09)
        {"near the top plane", 0.5e-3, 3e-3, 0.3e-3, 20e-6, 2.2, 1e9, 69.95054459707968, 0.11032969965568694,
         0.0031086405361970084, 178.11198274737376},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bench<Stripline> b;
        Stripline &s = *b.model;
        load(s, c.W, c.H, c.h, c.T, c.er, c.f);
        s.analyze();
        EXPECT_LT(relErr(s.z0, c.z0), 1e-9);
        EXPECT_LT(relErr(s.alphaC, c.alphaC), 1e-9);
        EXPECT_LT(relErr(s.alphaD, c.alphaD), 1e-9);
        EXPECT_LT(relErr(s.angle, c.angle), 1e-9);
        EXPECT_EQ(s.epsEff, c.er);
    }
}

// A centred strip of zero thickness has the exact impedance 30π/√εr · K(k)/K(k'),
// k = sech(πW/2b) (Cohn 1954; K by the arithmetic-geometric mean in Python).
// The closed forms are quoted to about 1 % of it, in both branches.
TEST(StriplineAnalysis, ZeroThicknessAgreesWithConformalMapping)
{
    struct Case {
        double Wb, er, exact;
    } cases[] = {{0.5, 1.0, 100.50197866893103},
                 {1.0, 2.2, 44.091908136628},
                 {0.2, 1.0, 153.13521261270776},
                 {0.1, 4.5, 91.62251956190688}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Wb);
        Bench<Stripline> b;
        Stripline &s = *b.model;
        load(s, c.Wb * 2e-3, 2e-3, 1e-3, 0, c.er, 1e9);
        s.analyze();
        EXPECT_LT(relErr(s.z0, c.exact), 0.01);
        // Centred: both partial lines are S(H).
        EXPECT_DOUBLE_EQ(s.z0, Stripline::centredImpedance(s.width, 0, 2e-3, c.er));
        // Zero thickness: the loss terms are infinite, shown as computed.
        EXPECT_TRUE(std::isinf(s.alphaC));
    }
}

TEST(StriplineAnalysis, OffCentreIsParallelOfTwoHalves)
{
    Bench<Stripline> b;
    Stripline &s = *b.model;
    load(s, 0.8e-3, 2e-3, 0.4e-3, 30e-6, 3.0, 1e9);
    s.analyze();
    const double Z1 = Stripline::centredImpedance(0.8e-3, 30e-6, 2 * (2e-3 - 0.4e-3) - 30e-6, 3.0);
    const double Z2 = Stripline::centredImpedance(0.8e-3, 30e-6, 2 * 0.4e-3 + 30e-6, 3.0);
    EXPECT_NEAR(s.z0, 2 / (1 / Z1 + 1 / Z2), 1e-12);
    // Moving the strip towards a plane lowers the impedance.
    const double centred = (load(s, 0.8e-3, 2e-3, 1e-3 - 15e-6, 30e-6, 3.0, 1e9), s.analyze(), s.z0);
    EXPECT_LT(2 / (1 / Z1 + 1 / Z2), centred);
}

// The narrow and wide branches describe one strip: a sweep in W across the switch at
// W = 0.35 (b − T) must neither step in loss (it stepped by 9 %, and once by 2.7x) nor
// let Z0 rise while W grows. FR-4 striplines of 50 Ω sit right there.
TEST(StriplineAnalysis, ContinuousAndMonotonicAcrossBranchSwitch)
{
    Bench<Stripline> b;
    Stripline &s = *b.model;
    const struct {
        double H, h, T;
    } boards[] = {{1.6e-3, 0.5e-3, 35e-6}, {1.6e-3, (1.6e-3 - 17e-6) / 2, 17e-6}, {0.5e-3, 0.2e-3, 35e-6}};
    for (const auto &g : boards) {
        // Each half switches where W = 0.35 (b − T), b being 2(H − h) − T below and 2h + T above.
        for (const double b0 : {2 * (g.H - g.h) - g.T, 2 * g.h + g.T}) {
            SCOPED_TRACE(testing::Message() << g.H << " " << g.h << " " << b0);
            const double Ws = 0.35 * (b0 - g.T);
            double lastZ = 0, lastAlpha = 0, largestStep = 0;
            constexpr int n = 2000; // W from 0.85 Ws to 1.15 Ws: steps of 0.015 %
            for (int i = 0; i <= n; ++i) {
                load(s, Ws * (0.85 + 0.3 * i / n), g.H, g.h, g.T, 4.4, 1e9);
                s.analyze();
                if (i > 0) {
                    ASSERT_LT(s.z0, lastZ) << "Z0 rises with W at W = " << s.width;
                    largestStep = std::max(largestStep, relErr(s.alphaC, lastAlpha));
                }
                lastZ = s.z0;
                lastAlpha = s.alphaC;
            }
            // The smooth change over one step is below 0.1 %; the old switch stepped by 9 %.
            EXPECT_LT(largestStep, 0.002);
        }
    }
    // Narrow centred strip (Wheeler's incremental inductance on Cohn's round-wire form).
    load(s, 0.15e-3, 1.6e-3, (1.6e-3 - 35e-6) / 2, 35e-6, 4.4, 1e9);
    s.analyze();
    EXPECT_NEAR(s.alphaC, 0.19, 0.01);
}

TEST(StriplineRows, FirstStartShowsReferenceResults)
{
    Bench<Stripline> b;
    b.calculate();
    EXPECT_EQ(b.view.pictureTitle, "Stripline");
    EXPECT_EQ(b.view.parameters[8].name, "h");
    EXPECT_EQ(b.view.parameters[8].toolTip, "Distance between Strip and Top Metal");
    EXPECT_EQ(b.param(8), "0.5");
    EXPECT_EQ(b.rf(0), "20.078");   // reference 20.078038675330696
    EXPECT_EQ(b.rf(1), "375.919");
    EXPECT_EQ(b.result(1), "9.8");
    EXPECT_EQ(b.result(2), "0.188444 dB");
    EXPECT_EQ(b.result(3), "0.00569884 dB");
    EXPECT_EQ(b.result(4), "0 Hz ... 26.8 GHz"); // fA = c0/√εr/(2W + πH/2)
    EXPECT_FALSE(b.view.results[5].visible);
    EXPECT_FALSE(b.view.results[6].visible);
}

TEST(StriplineSynthesis, RoundTripsTheImpedance)
{
    struct Case {
        const char *er, *H, *h, *T;
        double z;
    } cases[] = {{"2.2", "2", "0.99", "20", 50}, {"4.5", "1.6", "0.4", "35", 35},
                 {"9.8", "1", "0.49", "20", 20}, {"3.38", "3", "1", "0", 80}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.z);
        Bench<Stripline> b;
        b.set(1, c.er).set(7, c.H).set(8, c.h).set(6, c.T).calculate();
        b.synthesize(0, QString::number(c.z));
        Stripline &s = *b.model;
        s.analyze();
        EXPECT_NEAR(s.z0, c.z, 1e-5);
        EXPECT_EQ(b.param(10), QString::number(s.width * 1e3, 'g', 6));
    }
}

TEST(StriplineGuards, UnusableGeometryShowsZeroImpedance)
{
    struct Case {
        const char *what;
        int row;
        const char *text;
    } cases[] = {{"h beyond H", 8, "1.5"}, {"h equal H", 8, "1"},    {"zero height", 7, "0"},
                 {"zero width", 10, "0"}, {"negative h", 8, "-0.5"}, {"huge width", 10, "1e308"},
                 {"text height", 7, "x"}, {"zero permittivity", 1, "0"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bench<Stripline> b;
        b.set(c.row, c.text).calculate();
        EXPECT_FALSE(std::isnan(b.model->z0));
        EXPECT_FALSE(std::isnan(b.model->angle));
        EXPECT_FALSE(b.rf(0).contains("nan"));
        for (int r = 1; r < 5; ++r)
            EXPECT_FALSE(b.result(r).contains("nan")) << r << " " << b.result(r).toStdString();
    }
    for (const auto &[row, text] : {std::pair{8, "1.5"}, std::pair{1, "0"}}) {
        Bench<Stripline> b;
        b.set(row, text).calculate();
        EXPECT_EQ(b.rf(0), "0");
        EXPECT_EQ(b.rf(1), "0");
        EXPECT_EQ(b.result(2), "0 dB");
    }
}

TEST(StriplineSchematic, CentredStripWithCircuit)
{
    Bench<Stripline> b;
    b.set(7, "2").set(8, "0.99").set(10, "1.5").calculate();
    EXPECT_EQ(b.model->createSchematic(true),
              QString::fromUtf8("<Brevanta Schematic 6.0>\n<Components>\n"
                                ".SP SP1 1 80 280 0 9 0 \"log\"1\"0.1 GHz\"1\"10 GHz\"1\"201\"1\"no\"0\"1\"0\"2\"0\n"
                                "Pac P1 1 90 150 -74 -26 0 \"1\"1\"50\"1\n"
                                "Pac P2 1 270 150 18 -26 0 \"2\"1\"50\"1\n"
                                "GND * 1 90 180 0 0 0\n"
                                "GND * 1 270 180 0 0 0\n"
                                "SLIN TL1 1 180 100 -26 25 0 \"Subst1\"1\"1.5mm\"1\"100mm\"1\"26.85\"0\n"
                                "SUBST Subst1 1 380 120 -30 24 0 \"9.8\"1\"2mm\"1\"20\u00b5m\"1\"0.0002\"1\"1.72e-08\"1"
                                "\"0.1\u00b5m\"1\n"
                                "</Components>\n<Wires>\n"
                                "90 100 150 100\n90 100 90 120\n210 100 270 100\n270 100 270 120\n"
                                "</Wires>\n"));
    EXPECT_EQ(b.model->createSchematic(false),
              QString::fromUtf8("<Brevanta Schematic 6.0>\n<Components>\n"
                                "SLIN TL1 1 180 100 -26 25 0 \"Subst1\"1\"1.5mm\"1\"100mm\"1\"26.85\"0\n"
                                "SUBST Subst1 1 380 120 -30 24 0 \"9.8\"1\"2mm\"1\"20\u00b5m\"1\"0.0002\"1\"1.72e-08\"1"
                                "\"0.1\u00b5m\"1\n"
                                "</Components>\n<Wires>\n</Wires>\n"));
}

TEST(StriplineSchematic, RefusedWhenNotCentred)
{
    const QString message = "No Schematic for unsymmetric striplines available.\nPlease set H = 2*h";
    struct Case {
        const char *H, *h, *T;
        bool refused;
    } cases[] = {
        {"2", "0.99", "20", false}, // H − 2h = T: the upper face of a centred strip
        {"2", "1", "0", false},     // centred, zero thickness
        {"2", "0.98", "20", true},  // 40 µm off, more than 1.2·T
        {"2", "0.989", "20", false}, // 22 µm off, within 1.2·T
        {"2", "0.5", "20", true},
        {"2", "1.2", "100", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.h) + " " + c.T);
        Bench<Stripline> b;
        b.set(7, c.H).set(8, c.h).set(6, c.T).calculate();
        const QString doc = b.model->createSchematic(false);
        if (c.refused)
            EXPECT_EQ(doc, message);
        else
            EXPECT_TRUE(doc.startsWith("<Brevanta Schematic 6.0>\n"));
    }
}
