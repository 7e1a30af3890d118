// Coaxial cable: values from the textbook closed forms (Z0 = eta0/(2 pi sqrt(er)) ln(D/d),
// Pozar's conductor loss Rs/(2 eta ln(b/a)) (1/a + 1/b), TE11 cut-off c/(pi (a + b) sqrt(er))),
// evaluated by reference_closedform.py.
#include <gtest/gtest.h>

#include <cmath>

#include "coaxialcable.h"
#include "modelharness.h"

using namespace harness;
using Coax = SmoothLine<CoaxialCable>;

namespace {

struct CoaxCase {
    const char *er, *dIn, *dOut;
    double z0, alphaC, alphaD, angle; // 1 GHz, copper 1.72e-8, tan d 2e-4, L 100 mm
};

const CoaxCase coaxCases[] = {
    {"2.25", "1", "3.5", 50.0758519, 0.0336728865, 0.00314376753, 180.124611},
    {"1", "2", "4.6", 49.9399747, 0.0188396146, 0.00209584502, 120.083074},
    {"4", "0.5", "5", 69.0297645, 0.0417975198, 0.00419169004, 240.166149},
};

} // namespace

TEST(Coax, AnalysisMatchesClosedForms)
{
    for (const CoaxCase &c : coaxCases) {
        SCOPED_TRACE(c.dOut);
        Coax line;
        line.set(1, c.er).set(2, "2e-4").set(3, "1.72e-8").set(10, c.dIn).set(11, c.dOut).calculate();
        const CoaxialCable &m = *line.model;
        EXPECT_LT(relErr(m.z0, c.z0), 1e-7);
        EXPECT_LT(relErr(m.alphaC, c.alphaC), 1e-6);
        EXPECT_LT(relErr(m.alphaD, c.alphaD), 1e-6);
        EXPECT_LT(relErr(m.angle, c.angle), 1e-7);
        EXPECT_DOUBLE_EQ(m.epsEff, QString(c.er).toDouble());
        // The rows show what the members hold.
        EXPECT_EQ(line.rf(0), QString::number(c.z0, 'g', 6));
        EXPECT_NEAR(leadingNumber(line.result(2)), toDb(c.alphaC, 0.1), 2e-6);
        EXPECT_NEAR(leadingNumber(line.result(3)), toDb(c.alphaD, 0.1), 2e-6);
    }
}

TEST(Coax, RowsOfTheType)
{
    Coax line;
    const HeadlessRowView &v = line.view;
    EXPECT_EQ(v.pictureTitle, "Coaxial Cable");
    EXPECT_EQ(v.picture, ":/pictures/coax.png");
    EXPECT_EQ(line.param(10), "1");
    EXPECT_EQ(line.param(11), "1.5");
    EXPECT_EQ(line.param(6), "1");
    EXPECT_FALSE(v.parameters[7].fieldVisible);
    EXPECT_FALSE(v.parameters[8].fieldVisible);
    EXPECT_FALSE(v.parameters[12].fieldVisible);
    EXPECT_FALSE(v.parameters[6].unitVisible); // a plain permeability
    EXPECT_TRUE(v.parameters[10].choiceVisible && v.parameters[10].choiceChecked);
    EXPECT_FALSE(v.rf[2].visible);
    EXPECT_FALSE(line.model->isCoupled());
    EXPECT_EQ(v.results[4].name, "Single-Mode Range: ");
    EXPECT_FALSE(v.results[5].visible);
    EXPECT_FALSE(v.results[6].visible);
}

TEST(Coax, InvalidGeometryGivesZeroImpedanceAndFiniteResults)
{
    const struct {
        const char *er, *dIn, *dOut;
    } cases[] = {{"2.25", "3.5", "3.5"}, {"2.25", "4", "3.5"}, {"2.25", "0", "3.5"}, {"0", "1", "3.5"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.er) + " " + c.dIn + " " + c.dOut);
        Coax line;
        line.set(1, c.er).set(10, c.dIn).set(11, c.dOut).calculate();
        EXPECT_EQ(line.model->z0, 0.0);
        EXPECT_EQ(line.rf(0), "0");
        // No infinite or negative loss from the logarithm of a ratio <= 1.
        EXPECT_EQ(line.model->alphaC, 0.0);
        EXPECT_TRUE(std::isfinite(line.model->alphaD));
        EXPECT_FALSE(line.result(2).contains("nan") || line.result(2).contains("inf"));
    }
}

TEST(Coax, PerfectConductorHasNoConductorLoss)
{
    Coax line;
    line.set(3, "0").set(5, "0.1").set(1, "2.25").set(10, "1").set(11, "3.5").calculate();
    EXPECT_EQ(line.model->alphaC, 0.0);
    EXPECT_EQ(line.result(2), "0 dB");
    EXPECT_GT(line.model->z0, 50.0);
}

TEST(Coax, SynthesisOfEitherDiameter)
{
    {
        Coax line;
        line.set(1, "2.25").set(10, "1").set(11, "3.5").calculate().choose(10).synthesize(0, "50");
        EXPECT_EQ(line.param(10), QString::number(1.00189941, 'g', 6));
        EXPECT_EQ(line.param(11), "3.5");
        EXPECT_NEAR(line.model->z0, 50.0, 1e-9);
        // The angle row follows the new geometry, the length the angle.
        EXPECT_EQ(line.rf(1), QString::number(line.model->angle, 'g', 6));
    }
    {
        Coax line;
        line.set(1, "2.25").set(10, "1").set(11, "3.5").calculate().choose(11).synthesize(0, "75");
        EXPECT_EQ(line.param(11), QString::number(6.52928887, 'g', 6));
        EXPECT_EQ(line.param(10), "1");
        // Round trip: analysing the written geometry gives the wanted impedance.
        line.calculate();
        EXPECT_NEAR(line.model->z0, 75.0, 1e-3);
    }
}

TEST(Coax, SynthesisEdgeCases)
{
    {
        // No insulator permeability: no diameter gives an impedance, the geometry stays.
        Coax line;
        line.set(6, "0").set(10, "1").set(11, "3.5").calculate().choose(11).synthesize(0, "50");
        EXPECT_EQ(line.param(11), "3.5");
        EXPECT_TRUE(line.model->synthesisOutcome().failed());
    }
    {
        // An impedance whose diameter ratio overflows leaves the geometry as it was.
        Coax line;
        line.set(10, "1").set(11, "3.5").calculate().choose(10).synthesize(0, "1e6");
        EXPECT_EQ(line.param(10), "1");
        EXPECT_EQ(line.param(11), "3.5");
    }
}

TEST(Coax, SingleModeRange)
{
    const struct {
        const char *er, *dIn, *dOut, *text;
    } cases[] = {
        {"1", "5", "15", "0 Hz ... 9.54 GHz"},    // c0/(pi·10 mm) = 9.5427 GHz
        {"2.25", "1", "3.5", "0 Hz ... 28.3 GHz"}, // 28.2746 GHz
    };
    for (const auto &c : cases) {
        Coax line;
        line.set(1, c.er).set(10, c.dIn).set(11, c.dOut).calculate();
        EXPECT_EQ(line.result(4), c.text);
    }
    // Without a filling the cut-off is undefined: shown, never a crash.
    Coax line;
    line.set(1, "0").calculate();
    EXPECT_EQ(line.result(4), "0 Hz ... inf Hz");
}

TEST(Coax, Schematic)
{
    Coax line;
    line.set(1, "2.25").set(2, "0.0002").set(3, "1.72e-8").set(10, "1").set(11, "3.5").set(13, "100").calculate();
    const QString component =
        "COAX TL1 1 180 100 -26 15 0 \"2.25\"1\"1.72e-08\"0\"1\"0\"3.5mm\"1\"1mm\"1\"100mm\"1\"0.0002\"0\"26.85\"0\n";
    EXPECT_EQ(line.model->createSchematic(false),
              "<Brevanta Schematic 6.0>\n<Components>\n" + component + "</Components>\n<Wires>\n</Wires>\n");
    EXPECT_EQ(line.model->createSchematic(true),
              "<Brevanta Schematic 6.0>\n<Components>\n"
              ".SP SP1 1 90 280 0 9 0 \"log\"1\"0.1 GHz\"1\"10 GHz\"1\"201\"1\"no\"0\"1\"0\"2\"0\n"
              "Pac P1 1 90 150 -74 -26 0 \"1\"1\"50\"1\nPac P2 1 270 150 18 -26 0 \"2\"1\"50\"1\n"
              "GND * 1 90 180 0 0 0\nGND * 1 270 180 0 0 0\n"
                  + component
                  + "</Components>\n<Wires>\n"
                    "90 100 150 100\n90 100 90 120\n210 100 270 100\n270 100 270 120\n</Wires>\n");

    // Lengths keep units the editor knows and are converted to metres otherwise.
    line.set(10, "10", mil).set(11, "2", inch).set(13, "0.5", m).calculate();
    EXPECT_TRUE(line.model->createSchematic(false).contains("\"0.0508\"1\"10mil\"1\"0.5\"1\""));
}
