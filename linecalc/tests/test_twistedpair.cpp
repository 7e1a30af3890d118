// Twisted pair: reference values from Lefferson's forms (Z0 = eta0/(pi sqrt(eeff)) acosh(D/d), the
// twist angle atan(pi T D) and its effective permittivity) and the loop resistance of both wires,
// current in one skin depth or in the whole wire when it is thinner (reference_closedform.py).
// Copper 1.72e-8, tan d 2e-4, L 100 mm.
#include <gtest/gtest.h>

#include <cmath>

#include "modelharness.h"
#include "twistedpair.h"

using namespace harness;
using Pair = SmoothLine<TwistedPair>;

namespace {

// The strings go into the rows as typed text, so the row parser is tested along with the formulas.
// No field holds the length: the expected losses and angle rest on the 100 mm that a new line
// starts with.
struct PairCase {
    const char *d, *D, *twists, *er, *erEnv, *f;
    int frequencyUnit;
    double z0, epsEff, alphaC, alphaD, angle;
};

// The untwisted rows show how epsEff lies between surroundings and insulation: 1 + 0.25 (2.1 - 1)
// = 1.275. With 50 twists it rises slightly to 1.27501519, which the bound of 1e-8 can still tell
// apart. The last row has a skin depth of several millimetres at 100 Hz, far more than its 0.1 mm
// wire.
const PairCase pairCases[] = {
    {"1", "1.5", "0", "1", "1", "1", GHz, 115.410941, 1, 0.0227748061, 0.00209584502, 120.083074},
    // No twist: a quarter of the insulation counts.
    {"0.5", "0.9", "0", "2.1", "1", "1", GHz, 126.687436, 1.275, 0.0415822003, 0.00236654223, 135.592882},
    {"0.5", "0.9", "50", "2.1", "1", "1", GHz, 126.686682, 1.27501519, 0.0415824479, 0.00236655632, 135.593689},
    {"0.4", "1", "200", "4", "1.5", "1", MHz, 128.871923, 2.12555073, 0.00192706974, 3.05558875e-06, 0.175072339},
    // A wire thinner than two skin depths carries current in its whole cross-section.
    {"0.1", "0.3", "20", "2.3", "1", "100", Hz, 183.638074, 1.32500032, 0.0119254791, 2.41249909e-10,
     1.38226016e-05},
};

} // namespace

TEST(TwistedPair, AnalysisMatchesLeffersonForms)
{
    for (const PairCase &c : pairCases) {
        SCOPED_TRACE(std::string(c.d) + "/" + c.D + " twists " + c.twists);
        Pair line;
        // Row numbers carry the meaning here: 10 is d, 11 is D, 6 the twists, 1 the insulation and
        // 7 the surroundings. Row 0 also takes the unit, because the cases run from Hz to GHz.
        line.set(10, c.d).set(11, c.D).set(6, c.twists).set(1, c.er).set(7, c.erEnv).set(0, c.f, c.frequencyUnit)
            .set(2, "2e-4").set(3, "1.72e-8")
            .calculate();
        const TwistedPair &m = *line.model;
        EXPECT_LT(relErr(m.z0, c.z0), 1e-7);
        EXPECT_LT(relErr(m.epsEff, c.epsEff), 1e-8);
        EXPECT_LT(relErr(m.alphaC, c.alphaC), 1e-6);
        EXPECT_LT(relErr(m.alphaD, c.alphaD), 1e-6);
        EXPECT_LT(relErr(m.angle, c.angle), 1e-7);
    }
    Pair line;
    // With both permittivities at 1 the initial d = 1, D = 1.5 and no twists repeat the first case
    // of the table, so 115.410941 must show as 115.411, rounded to six digits.
    line.set(1, "1").set(7, "1").calculate();
    EXPECT_EQ(line.rf(0), "115.411");
}

TEST(TwistedPair, RowsOfTheType)
{
    Pair line;
    const HeadlessRowView &v = line.view;
    EXPECT_EQ(v.pictureTitle, "Twisted Pair Cable");
    EXPECT_EQ(v.picture, ":/pictures/twisted-pair.png");
    EXPECT_EQ(v.parameters[6].name, "Twists");
    EXPECT_EQ(line.param(6), "0");
    EXPECT_EQ(line.param(7), "1");
    EXPECT_FALSE(v.parameters[6].unitVisible || v.parameters[7].unitVisible); // plain numbers
    EXPECT_EQ(line.param(10), "1");
    EXPECT_EQ(line.param(11), "1.5");
    EXPECT_FALSE(v.parameters[8].fieldVisible || v.parameters[12].fieldVisible);
    for (int r = 4; r <= 6; ++r)
        EXPECT_FALSE(v.results[r].visible);
}

// The ratio D/d is 1 at d = 1.5, below 1 at d = 2 and infinite at d = 0. None describes a pair,
// and acosh would give 0, nan or inf.
TEST(TwistedPair, InvalidGeometryGivesZeroImpedance)
{
    for (const char *d : {"1.5", "2", "0"}) {
        SCOPED_TRACE(d);
        Pair line;
        line.set(10, d).set(11, "1.5").calculate();
        EXPECT_EQ(line.model->z0, 0.0);
        EXPECT_EQ(line.model->alphaC, 0.0);
        EXPECT_EQ(line.rf(0), "0");
        // A loss divided by the zero impedance would show up as text, so the displayed string is
        // checked as well as the number.
        EXPECT_FALSE(line.result(2).contains("nan") || line.result(2).contains("inf"));
    }
}

TEST(TwistedPair, PerfectConductorHasNoConductorLoss)
{
    Pair line;
    line.set(3, "0").set(5, "0.1").calculate();
    EXPECT_EQ(line.model->alphaC, 0.0);
    EXPECT_EQ(line.result(2), "0 dB");
}

// The chosen row is the diameter that synthesis may alter. The other one must keep its initial
// text, 1.5 for D or 1 for d.
TEST(TwistedPair, SynthesisOfEitherDiameter)
{
    const struct {
        int row;
        const char *twists, *z;
    } cases[] = {{10, "0", "100"}, {11, "0", "100"}, {10, "300", "90"}, {11, "300", "150"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " twists " + c.twists);
        Pair line;
        // The order matters: calculate() first brings the model up to date with the rows, then
        // choose() picks the free diameter, and synthesize() searches from there.
        line.set(1, "2.1").set(6, c.twists).calculate().choose(c.row).synthesize(0, c.z);
        EXPECT_NEAR(line.model->z0, QString(c.z).toDouble(), 1e-5);
        EXPECT_EQ(line.param(c.row == 10 ? 11 : 10), c.row == 10 ? "1.5" : "1");
        line.calculate();
        // This pass starts again from the row texts, so the bound is looser than the 1e-5 above to
        // leave room for rounding in the displayed diameter.
        EXPECT_NEAR(line.model->z0, QString(c.z).toDouble(), 1e-3);
    }
}

// Neither a tiny, a negative nor a huge target may leave a diameter that the next calculation
// cannot use, whichever of the two rows is free.
TEST(TwistedPair, SynthesisKeepsTheConductorInsideItsInsulation)
{
    // Impedances the pair cannot reach: the search stops at its limit with d < D.
    for (int row : {10, 11})
        for (const char *z : {"0.001", "-50", "1e6"}) {
            SCOPED_TRACE(std::to_string(row) + " " + z);
            Pair line;
            line.calculate().choose(row).synthesize(0, z);
            const double d = line.paramValue(10), D = line.paramValue(11);
            EXPECT_TRUE(std::isfinite(d) && std::isfinite(D));
            EXPECT_GT(d, 0.0);
            EXPECT_LT(d, D);
        }
    // Nothing to scale from: a zero conductor diameter keeps the rows as they are.
    Pair line;
    line.set(10, "0").calculate().choose(11).synthesize(0, "100");
    EXPECT_EQ(line.param(11), "1.5");
}

TEST(TwistedPair, Schematic)
{
    Pair line;
    line.set(1, "2.1").set(2, "2e-4").set(3, "1.72e-8").set(4, "0.999994").set(6, "40").set(7, "1.5").calculate();
    // One string serves both documents below, so the component line must be identical with and
    // without the test circuit. It also shows the order: d, D, length, twists, then the materials.
    const QString component =
        "TWIST TL1 1 180 110 -26 16 0 \"1mm\"1\"1.5mm\"1\"100mm\"1\"40\"0\"2.1\"0\"0.999994\"0\"1.72e-08\"0\"0.0002\"0"
        "\"26.85\"0\n";
    EXPECT_EQ(line.model->createSchematic(false),
              "<Brevanta Schematic 6.0>\n<Components>\n" + component + "</Components>\n<Wires>\n</Wires>\n");
    // The circuit has four grounds. Two belong to the ports, and those at 150 120 and 210 120 take
    // the component's return terminals.
    EXPECT_EQ(line.model->createSchematic(true),
              "<Brevanta Schematic 6.0>\n<Components>\n"
              ".SP SP1 1 90 280 0 9 0 \"log\"1\"0.1 GHz\"1\"10 GHz\"1\"201\"1\"no\"0\"1\"0\"2\"0\n"
              "Pac P1 1 90 150 -74 -26 0 \"1\"1\"50\"1\nPac P2 1 270 150 18 -26 0 \"2\"1\"50\"1\n"
              "GND * 1 90 180 0 0 0\nGND * 1 270 180 0 0 0\nGND * 1 150 120 0 0 0\nGND * 1 210 120 0 0 0\n"
                  + component
                  + "</Components>\n<Wires>\n"
                    "90 100 150 100\n90 100 90 120\n210 100 270 100\n270 100 270 120\n</Wires>\n");
}
