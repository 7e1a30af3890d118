// Coupled stripline: both modes against an independent transcription of Cohn's
// coupled strips (reference_lines.py), the zero-thickness limit against the exact
// conformal mapping, the close-spacing odd mode, synthesis, schematic and guards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "coupledstripline.h"
#include "modelharness.h"

using namespace harness;

namespace {

// Fills the model's members directly in SI units (metres, hertz, ohm metres) instead of through
// the text rows, so callers run analyze() themselves afterwards. H is the full distance between
// the ground planes and h the distance on one side of the strip, so a centred strip needs H = 2h +
// T. Loss tangent, resistivity, permeability and the 0.1 m length are the same for each caller;
// the reference losses and angles below depend on them, so changing one here invalidates those
// numbers.
void load(CoupledStripline &m, double W, double S, double H, double h, double T, double er, double f)
{
    m.width = W;
    m.spacing = S;
    m.substrateHeight = H;
    m.topDistance = h;
    m.thickness = T;
    m.epsR = er;
    m.frequency = f;
    m.tanD = 2e-4;
    m.rho = 1.72e-8;
    m.muR = 0.999994;
    m.length = 0.1;
}

} // namespace

TEST(CoupledStriplineAnalysis, MatchesReferenceTranscription)
{
    // Lengths are in metres. The first case is centred, as 2·0.99 mm + 20 µm = 2 mm; the second
    // leaves 0.4 mm on one side and 1.083 mm on the other. The two gap cases differ only in S, 100
    // µm against 80 µm at T = 20 µm: zO drops from 36.48 to 33.09 ohm and zE rises slightly, while
    // dielectric loss and angle stay equal because they do not depend on the cross-section.
    struct Case {
        const char *name;
        double W, S, H, h, T, er, f;
        double zE, zO, aCE, aCO, aD, angle;
    } cases[] = {
        {"centred", 1e-3, 0.5e-3, 2e-3, 0.99e-3, 20e-6, 2.2, 1e9, 75.23065798032836, 54.499651588727275,
         0.058503390062260685, 0.07247696782955217, 0.0031086405361970076, 178.11198274737376},
        {"off centre", 0.5e-3, 0.2e-3, 1.5e-3, 0.4e-3, 17e-6, 4.5, 3e9, 59.984843569012305, 36.96665086870616,
         0.2726283260009023, 0.3440069855328266, 0.013337876046042923, 764.2040051068976},
        {"gap of exactly 5T", 0.8e-3, 0.1e-3, 2e-3, 0.99e-3, 20e-6, 3.0, 1e9, 81.58144012646557, 36.48271483403826,
         0.06550489901245507, 0.1506115237000354, 0.0036301100628106215, 207.9899857670188},
        {"gap below 5T", 0.8e-3, 0.08e-3, 2e-3, 0.99e-3, 20e-6, 3.0, 1e9, 82.17574202126684, 33.0875250136509,
         0.06506516732885713, 0.29461432538988896, 0.0036301100628106215, 207.9899857670188},
        {"zero thickness", 1e-3, 0.5e-3, 1e-3, 0.5e-3, 0, 9.8, 1e9, 21.782026451402988, 19.853417452718507,
         3800.999158376649, 3670.6460124161267, 0.006561032715143899, 375.9194838250047},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bench<CoupledStripline> b;
        CoupledStripline &m = *b.model;
        load(m, c.W, c.S, c.H, c.h, c.T, c.er, c.f);
        m.analyze();
        EXPECT_LT(relErr(m.zEven, c.zE), 1e-9);
        EXPECT_LT(relErr(m.zOdd, c.zO), 1e-9);
        // Conductor loss is derived from the difference between impedances of slightly different
        // strips, which costs digits, hence a wider tolerance than for the impedances.
        EXPECT_LT(relErr(m.alphaCEven, c.aCE), 1e-8);
        EXPECT_LT(relErr(m.alphaCOdd, c.aCO), 1e-8);
        EXPECT_LT(relErr(m.alphaDEven, c.aD), 1e-12);
        // The strips lie in one uniform dielectric, so both modes travel at the same speed.
        // Dielectric loss and angle must therefore be identical, not just close, and both
        // effective permittivities equal er.
        EXPECT_EQ(m.alphaDOdd, m.alphaDEven);
        // The angle in degrees is 360·f·length·√er/c. For the centred case that is 120.083·√2.2 =
        // 178.112.
        EXPECT_LT(relErr(m.angleEven, c.angle), 1e-12);
        EXPECT_EQ(m.angleOdd, m.angleEven);
        EXPECT_EQ(m.epsEffEven, c.er);
        EXPECT_EQ(m.epsEffOdd, c.er);
    }
}

// Zero-thickness centred strips: Cohn's exact (30π/√εr)·K(k')/K(k) with
// ke = tanh(πW/2b)·tanh(π(W+S)/2b), ko = tanh(πW/2b)·coth(π(W+S)/2b), K by AGM in Python.
TEST(CoupledStriplineAnalysis, ZeroThicknessAgreesWithConformalMapping)
{
    // For the first case tanh(πW/2b) = 0.6558 and tanh(π(W+S)/2b) = 0.8268, so ke = 0.542 and ko =
    // 0.793. These lie on either side of 0.707, where K(k')/K(k) is 1, so zE comes out above
    // 30π/√er = 63.5 ohm and zO below it.
    struct Case {
        double W, S, b, er, zE, zO;
    } cases[] = {{1e-3, 0.5e-3, 2e-3, 2.2, 77.43025365967648, 56.35016510659774},
                 {0.5e-3, 0.2e-3, 1e-3, 4.5, 55.233317582680066, 37.787266800737875},
                 {0.2e-3, 1e-3, 2e-3, 1.0, 212.89225570163, 175.68213041097}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.W);
        Bench<CoupledStripline> b;
        CoupledStripline &m = *b.model;
        load(m, c.W, c.S, c.b, c.b / 2, 0, c.er, 1e9);
        m.analyze();
        // One percent, not the 1e-9 used against the transcription: the mapping is a different
        // formula from the one the model evaluates, so only approximate agreement can be expected.
        EXPECT_LT(relErr(m.zEven, c.zE), 0.01);
        EXPECT_LT(relErr(m.zOdd, c.zO), 0.01);
    }
}

// The odd mode of closely spaced thick strips: positive, and continuous where the
// close-spacing form takes over below S = 5·T.
TEST(CoupledStriplineAnalysis, OddModeContinuousAcrossFiveThicknesses)
{
    struct Case {
        double W, T, b, er;
    } cases[] = {{1e-3, 20e-6, 2e-3, 1.0},    {1e-3, 20e-6, 1e-3, 9.8},   {0.3e-3, 20e-6, 1e-3, 4.5},
                 {1e-3, 100e-6, 2e-3, 2.2},   {2e-3, 35e-6, 1.6e-3, 4.5}, {1e-3, 200e-6, 1e-3, 1.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + " " + std::to_string(c.T));
        double zeAbove, zoAbove, zeBelow, zoBelow;
        // The arguments are W, S, T, plate distance and er; the even and odd impedances come back
        // through the last two. Moving S by one part in 1e9 to each side of 5·T selects the two
        // odd-mode forms while the true change of impedance stays far below the 1e-6 tolerance, so
        // a larger difference would be a jump between the forms.
        CoupledStripline::centredPair(c.W, 5 * c.T * (1 + 1e-9), c.T, c.b, c.er, zeAbove, zoAbove);
        CoupledStripline::centredPair(c.W, 5 * c.T * (1 - 1e-9), c.T, c.b, c.er, zeBelow, zoBelow);
        EXPECT_GT(zoBelow, 0);
        EXPECT_LT(relErr(zoBelow, zoAbove), 1e-6);
        EXPECT_LT(relErr(zeBelow, zeAbove), 1e-6); // the even mode has one form only
        // Closer strips couple more strongly: the odd impedance keeps falling.
        double ze, zo;
        CoupledStripline::centredPair(c.W, 2 * c.T, c.T, c.b, c.er, ze, zo);
        EXPECT_GT(zo, 0);
        EXPECT_LT(zo, zoBelow);
    }
    // Through the whole model as well, just below and above S = 5·T at the first-start rows.
    Bench<CoupledStripline> below, above;
    // The strips are 20 µm thick at first start, so 5·T is 0.1 mm and these two gaps lie on either
    // side of it. The tolerance is wider than above because the gap itself changes by 2 percent,
    // which moves zOdd by a real amount.
    below.set(11, "0.099").calculate();
    above.set(11, "0.101").calculate();
    EXPECT_GT(below.model->zOdd, 0);
    EXPECT_LT(relErr(below.model->zOdd, above.model->zOdd), 0.01);
}

// A sweep of the gap through the change of odd-mode form (35 µm strips): Zodd moves
// in small steps, and the odd conductor loss stays between its values on either side
// (a switch between forms inside the receded-strip difference made it spike tenfold).
TEST(CoupledStriplineAnalysis, GapSweepHasNoJumpOrLossSpike)
{
    Bench<CoupledStripline> b;
    CoupledStripline &m = *b.model;
    const double T = 35e-6, H = 1.6e-3;
    double zPrev = 0, lossMax = 0;
    // The first position centres the strips, (1.6 - 0.035)/2 = 0.7825 mm; the second puts them off
    // centre.
    for (const double h : {(H - T) / 2, 0.4e-3}) {
        SCOPED_TRACE(h);
        for (int i = 0; i <= 300; ++i) {
            // Steps of T/100, or 0.35 µm, from 105 to 210 µm. The change of form at 5·T = 175 µm
            // falls at i = 200, well inside the sweep.
            const double S = 3 * T + i * (3 * T) / 300; // 3T .. 6T
            load(m, 0.5e-3, S, H, h, T, 4.4, 1e9);
            m.analyze();
            // At i = 0, zPrev is either unset or still holds the widest gap of the previous
            // position, so there is no neighbour to compare with.
            if (i > 0) {
                EXPECT_LT(relErr(m.zOdd, zPrev), 0.01) << S;
            }
            zPrev = m.zOdd;
            lossMax = std::max(lossMax, m.alphaCOdd);
        }
        // Both ends are analysed again to get the bounds for the loss. The close value has to be
        // copied out first, because the next load and analysis overwrite it in the same model.
        load(m, 0.5e-3, 3 * T, H, h, T, 4.4, 1e9);
        m.analyze();
        const double atClose = m.alphaCOdd;
        load(m, 0.5e-3, 6 * T, H, h, T, 4.4, 1e9);
        m.analyze();
        EXPECT_LE(lossMax, 1.001 * std::max(atClose, m.alphaCOdd));
        // The second position needs its own maximum; otherwise the peak of the first would be
        // carried into its check.
        lossMax = 0;
    }
}

TEST(CoupledStriplineAnalysis, CentredHalvesAreEqual)
{
    Bench<CoupledStripline> b;
    CoupledStripline &m = *b.model;
    // With equal distances on both sides, the general analysis must reduce to a single centred
    // pair whose plate distance is H.
    load(m, 0.7e-3, 0.3e-3, 2e-3, 0.99e-3, 20e-6, 3.0, 1e9); // H = 2h + T
    m.analyze();
    double ze, zo;
    CoupledStripline::centredPair(0.7e-3, 0.3e-3, 20e-6, 2e-3, 3.0, ze, zo);
    EXPECT_NEAR(m.zEven, ze, 1e-9 * ze);
    EXPECT_NEAR(m.zOdd, zo, 1e-9 * zo);
}

TEST(CoupledStriplineRows, SetupAndFirstStart)
{
    Bench<CoupledStripline> b;
    b.calculate();
    const HeadlessRowView &v = b.view;
    EXPECT_EQ(v.pictureTitle, "Coupled Stripline Line");
    EXPECT_EQ(v.picture, ":/pictures/coupled-stripline.png");
    EXPECT_TRUE(b.model->isCoupled());
    EXPECT_EQ(v.parameters[8].name, "h");
    EXPECT_EQ(b.param(8), "0.5");
    EXPECT_EQ(b.param(11), "0.5");
    // The spacing sits in row 11 here, not in row 12 as for the coupled coplanar line, and row 12
    // stays hidden.
    EXPECT_FALSE(v.parameters[12].fieldVisible);
    EXPECT_EQ(v.rf[0].name, "Z_even = 2*Z_common");
    EXPECT_EQ(v.results[3].name, "Conductor Losses even: ");
    EXPECT_EQ(b.result(1), "9.8");
    EXPECT_EQ(b.result(2), "9.8");
    EXPECT_EQ(b.rf(2), b.rf(3));
}

TEST(CoupledStriplineSynthesis, FindsWidthAndSpacingTogether)
{
    struct Case {
        const char *er, *H, *h, *T;
        double zE, zO;
    } cases[] = {{"2.2", "2", "0.99", "20", 60, 40}, {"4.5", "1.5", "0.4", "17", 55, 45},
                 {"9.8", "1", "0.5", "20", 25, 18}, {"3.0", "3", "1.49", "0", 70, 30}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.er) + " " + std::to_string(c.zE));
        Bench<CoupledStripline> b;
        b.set(1, c.er).set(7, c.H).set(8, c.h).set(6, c.T).calculate();
        // Both impedances must be in place before the search starts, since width and spacing are
        // solved jointly: the even target is only written, then synthesize() enters the odd one
        // and runs.
        b.view.setRfText(0, QString::number(c.zE));
        b.synthesize(1, QString::number(c.zO));
        CoupledStripline &m = *b.model;
        // Analyses the members as the search left them, at full precision. The rows hold six
        // significant digits, and that rounding alone could exceed the 1e-5 ohm allowed here.
        m.analyze();
        EXPECT_NEAR(m.zEven, c.zE, 1e-5);
        EXPECT_NEAR(m.zOdd, c.zO, 1e-5);
        EXPECT_EQ(b.param(10), QString::number(m.width * 1e3, 'g', 6));
        EXPECT_EQ(b.param(11), QString::number(m.spacing * 1e3, 'g', 6));
    }
}

TEST(CoupledStriplineSynthesis, RefusedWhenEvenNotAboveOdd)
{
    // An odd impedance above the even one and one equal to it: equality is refused too.
    for (const char *zO : {"60", "50"}) {
        Bench<CoupledStripline> b;
        b.calculate();
        b.view.setRfText(0, "50");
        b.synthesize(1, zO);
        // W and S stay as they were; the outcome says why nothing changed.
        EXPECT_EQ(b.param(10), "1");
        EXPECT_EQ(b.param(11), "0.5");
        EXPECT_EQ(b.model->synthesisOutcome().status, SynthesisOutcome::Refused);
    }
}

TEST(CoupledStriplineGuards, UnusableGeometryShowsZeroModes)
{
    // Each case changes one row of the first-start geometry. The width of 1e308 is close to the
    // largest double, so products with it can overflow, and "x" is no number at all. Zero
    // thickness is a usable geometry that must give finite impedances and angles as well.
    struct Case {
        const char *what;
        int row;
        const char *text;
    } cases[] = {{"zero width", 10, "0"},    {"zero spacing", 11, "0"}, {"h beyond H", 8, "2"},
                 {"zero height", 7, "0"},    {"negative h", 8, "-1"},   {"huge width", 10, "1e308"},
                 {"text gap", 11, "x"},      {"zero thickness", 6, "0"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bench<CoupledStripline> b;
        b.set(c.row, c.text).calculate();
        for (int r = 0; r < 4; ++r) {
            EXPECT_FALSE(b.rf(r).contains("nan")) << r;
            EXPECT_FALSE(b.rf(r).contains("inf")) << r;
        }
        for (int r = 1; r <= 6; ++r)
            EXPECT_FALSE(b.result(r).contains("nan")) << r << " " << b.result(r).toStdString();
    }
    // A synthesis from a zero gap cannot move the gap; it stops after its pass limit.
    Bench<CoupledStripline> b;
    b.set(11, "0").calculate();
    b.view.setRfText(0, "30");
    b.synthesize(1, "10");
    EXPECT_FALSE(b.param(10).contains("nan"));
    EXPECT_FALSE(b.param(11).contains("nan"));
}

TEST(CoupledStriplineSchematic, FourPortDocumentWithoutTopDistance)
{
    Bench<CoupledStripline> b;
    // The sweep in the expected text follows from this frequency: a tenth to ten times 500 MHz, 50
    // to 5000 MHz.
    b.set(8, "0.2").set(0, "500", MHz).calculate(); // the schematic ignores h
    EXPECT_EQ(b.model->createSchematic(true),
              QString::fromUtf8(
                  "<Brevanta Schematic 6.0>\n<Components>\n"
                  ".SP SP1 1 90 330 0 9 0 \"log\"1\"50 MHz\"1\"5000 MHz\"1\"201\"1\"no\"0\"1\"0\"2\"0\n"
                  "Pac P1 1 100 130 -74 -26 0 \"1\"1\"50\"1\n"
                  "Pac P2 1 320 130 18 -26 0 \"2\"1\"50\"1\n"
                  "Pac P3 1 280 220 18 -26 0 \"3\"1\"50\"1\n"
                  "Pac P4 1 140 200 -74 -26 0 \"4\"1\"50\"1\n"
                  "GND * 1 100 160 0 0 0\n"
                  "GND * 1 140 230 0 0 0\n"
                  "GND * 1 320 160 0 0 0\n"
                  "GND * 1 280 250 0 0 0\n"
                  "SUBST Subst1 1 430 120 -30 24 0 \"9.8\"1\"1mm\"1\"20\u00b5m\"1\"0.0002\"1\"1.72e-08\"1\"0.1\u00b5m\"1\n"
                  "SCOUPLED SL1 1 190 110 -26 37 0 \"Subst1\"1\"1mm\"1\"100mm\"1\"0.5mm\"1\"26.85\"0\n"
                  "</Components>\n<Wires>\n"
                  "100 100 160 100\n140 120 140 170\n140 120 160 120\n220 100 320 100\n280 120 280 190\n220 120 280 120\n"
                  "</Wires>\n"));
    // Without the simulation setup only the substrate and the coupled line remain, with the same
    // text as before, and the wire section stays present but empty.
    EXPECT_EQ(b.model->createSchematic(false),
              QString::fromUtf8(
                  "<Brevanta Schematic 6.0>\n<Components>\n"
                  "SUBST Subst1 1 430 120 -30 24 0 \"9.8\"1\"1mm\"1\"20\u00b5m\"1\"0.0002\"1\"1.72e-08\"1\"0.1\u00b5m\"1\n"
                  "SCOUPLED SL1 1 190 110 -26 37 0 \"Subst1\"1\"1mm\"1\"100mm\"1\"0.5mm\"1\"26.85\"0\n"
                  "</Components>\n<Wires>\n</Wires>\n"));
}
