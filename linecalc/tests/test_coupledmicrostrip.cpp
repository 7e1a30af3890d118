// Coupled microstrip: both modes against an independent transcription of the
// Kirschning-Jansen equations (reference_lines.py), the weak-coupling limit
// against the single microstrip, joint synthesis, schematic and guards.
#include <gtest/gtest.h>

#include <cmath>

#include "coupledmicrostrip.h"
#include "microstrip.h"
#include "modelharness.h"

using namespace harness;

namespace {

// Writes the model's fields directly in metres and hertz, past the rows and their units, so the
// caller has to run analyze() afterwards. The constants are part of the expected numbers: tanD =
// 2e-4 appears again in the vacuum test, and the reference angles belong to a length of 0.1 m.
void load(CoupledMicrostrip &m, double W, double S, double H, double T, double er, double f)
{
    m.width = W;
    m.spacing = S;
    m.substrateHeight = H;
    m.thickness = T;
    m.epsR = er;
    m.frequency = f;
    m.tanD = 2e-4;
    m.rho = 1.72e-8;
    m.muR = 0.999994;
    m.length = 0.1;
}

} // namespace

TEST(CoupledMicrostripAnalysis, MatchesReferenceTranscription)
{
    // Geometry and frequency go in, the remaining columns are expected results with even before
    // odd. The rows are filled by position, so a reordered field would silently shift the numbers.
    // Angles are in degrees: the first row has 360 · 1e9 · √7.2021 · 0.1 / 299792458 = 322.26.
    struct Case {
        const char *name;
        double W, S, H, T, er, f;
        double zE, zO, eE, eO, aCE, aCO, aDE, aDO, angE, angO;
    } cases[] = {
        {"alumina, first start", 1e-3, 0.5e-3, 1e-3, 20e-6, 9.8, 1e9, 58.89777853912957, 36.22195245073364,
         7.202109039866784, 5.751007209341524, 0.10546228136531349, 0.17100310773648117, 0.0053672635551901115,
         0.004621443329685216, 322.26388917900834, 287.97431496601985},
        {"thin strips at 10 GHz", 0.5e-3, 0.2e-3, 0.635e-3, 0, 9.8, 10e9, 70.88698422365393, 36.637949624773896,
         7.428781498090858, 5.645824439984877, 3599.17591100981, 6826.9865635146725, 0.052702014012691076,
         0.045358083168938246, 3272.9591898980498, 2853.287163253115},
        {"FR4 tight gap", 2.5e-3, 0.3e-3, 1.6e-3, 35e-6, 4.5, 5e9, 69.6650292368616, 35.04725463265961,
         3.7526929547538828, 2.9387652202773396, 0.07898459107294593, 0.15475774430733158, 0.018337896157287852,
         0.015111523051683144, 1163.1167716840355, 1029.2816917689163},
        {"static, wide gap", 0.3e-3, 1.5e-3, 0.254e-3, 5e-6, 2.2, 0.0, 87.94687008281889, 84.3613840810126,
         1.805920758114413, 1.7706864927196209, 0.08505049700879304, 0.08866527134889696, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new bench per case keeps the fields and results of one geometry out of the next.
        Bench<CoupledMicrostrip> b;
        CoupledMicrostrip &m = *b.model;
        load(m, c.W, c.S, c.H, c.T, c.er, c.f);
        m.analyze();
        EXPECT_LT(relErr(m.zEven, c.zE), 1e-9);
        EXPECT_LT(relErr(m.zOdd, c.zO), 1e-9);
        EXPECT_LT(relErr(m.epsEffEven, c.eE), 1e-9);
        EXPECT_LT(relErr(m.epsEffOdd, c.eO), 1e-9);
        // Zero thickness must still give a finite conductor loss, although a very large one: 3599
        // in the second row against 0.105 for the 20 µm strip in the first.
        EXPECT_LT(relErr(m.alphaCEven, c.aCE), 1e-9);
        EXPECT_LT(relErr(m.alphaCOdd, c.aCO), 1e-9);
        // The static row expects exactly zero here, and a quotient by the expected value would
        // then be undefined. The tolerance scales with the expected value instead: about 3.2e-7
        // degrees for 322.26, and 0 at f = 0, where no residue is accepted.
        EXPECT_NEAR(m.alphaDEven, c.aDE, 1e-9 * c.aDE);
        EXPECT_NEAR(m.alphaDOdd, c.aDO, 1e-9 * c.aDO);
        EXPECT_NEAR(m.angleEven, c.angE, 1e-9 * c.angE);
        EXPECT_NEAR(m.angleOdd, c.angO, 1e-9 * c.angO);
    }
}

// Far apart, both modes become the single strip of the same width.
TEST(CoupledMicrostripAnalysis, WeakCouplingApproachesSingleStrip)
{
    // The single strip gets the same W = H = 1 mm, zero thickness and permittivity as the pair
    // below, which leaves the coupling as the difference. At 1 Hz here and 0 Hz there, dispersion
    // plays no part.
    Bench<Microstrip> single;
    Microstrip &s = *single.model;
    s.width = s.substrateHeight = 1e-3;
    s.thickness = 0;
    s.epsR = 9.8;
    s.frequency = 1;
    s.rho = 1.72e-8;
    s.muR = 1;
    s.analyze();

    Bench<CoupledMicrostrip> b;
    CoupledMicrostrip &m = *b.model;
    // Larger than any split to be expected, so the first gap passes the comparison and merely sets
    // the starting value.
    double previousSplit = 1e9;
    for (double g : {1.0, 3.0, 10.0}) {
        load(m, 1e-3, g * 1e-3, 1e-3, 0, 9.8, 0);
        m.analyze();
        // The even mode has to stay above the odd one, and the distance has to shrink as the gap
        // grows from one to three to ten substrate heights. The final limits alone would not
        // notice a wrong sign or a bump on the way.
        const double split = m.zEven - m.zOdd;
        EXPECT_GT(split, 0) << g;
        EXPECT_LT(split, previousSplit) << g;
        previousSplit = split;
    }
    // The model still holds the last gap of the loop, S = 10 · H, so the widest gap must remain
    // the last entry for these limits to hold.
    EXPECT_LT(relErr(m.zEven, s.z0), 0.005);
    EXPECT_LT(relErr(m.zOdd, s.z0), 0.005);
    EXPECT_LT(relErr(m.epsEffEven, s.epsEff), 0.01);
    EXPECT_LT(relErr(m.epsEffOdd, s.epsEff), 0.01);
}

TEST(CoupledMicrostripAnalysis, VacuumAndZeroFrequency)
{
    Bench<CoupledMicrostrip> b;
    CoupledMicrostrip &m = *b.model;
    // With er = 1 the field sees one medium, so both modes must have an effective permittivity of
    // 1. It is also the value where a filling factor of the form (epsEff − 1)/(er − 1) becomes
    // 0/0.
    load(m, 1e-3, 0.5e-3, 1e-3, 0, 1.0, 1e9);
    m.analyze();
    // The loss of a plane wave, π·f·tanD/c in nepers per metre: π · 1e9 · 2e-4 / 299792458 =
    // 0.002096. The 2e-4 is the tanD set by load().
    EXPECT_DOUBLE_EQ(m.alphaDEven, M_PI * 1e9 * 2e-4 / 299792458.0);
    EXPECT_DOUBLE_EQ(m.alphaDOdd, m.alphaDEven);
    EXPECT_NEAR(m.epsEffEven, 1.0, 1e-12);
    EXPECT_NEAR(m.epsEffOdd, 1.0, 1e-12);
}

TEST(CoupledMicrostripRows, SetupAndFirstStart)
{
    Bench<CoupledMicrostrip> b;
    b.calculate();
    const HeadlessRowView &v = b.view;
    EXPECT_EQ(v.pictureTitle, "Coupled Microstrip Line");
    EXPECT_EQ(v.picture, ":/pictures/coupled-microstrip.png");
    EXPECT_TRUE(b.model->isCoupled());
    EXPECT_EQ(v.parameters[11].name, "S");
    EXPECT_EQ(v.parameters[11].toolTip, "Spacing between the Lines");
    EXPECT_EQ(b.param(11), "0.5");
    // Row 8 carries the distance h in the coupled stripline; the microstrip has no such dimension
    // and hides the field. Rows 10 and 11, W and S, offer no choice between them, as synthesis
    // changes both.
    EXPECT_FALSE(v.parameters[8].fieldVisible);
    EXPECT_FALSE(v.parameters[10].choiceVisible);
    EXPECT_FALSE(v.parameters[11].choiceVisible);
    EXPECT_EQ(v.rf[0].name, "Z_even = 2*Z_common");
    EXPECT_EQ(v.rf[1].toolTip, "Characteristic Impedance of Odd Mode");
    EXPECT_EQ(v.rf[3].name, "Angle odd");
    EXPECT_EQ(v.results[1].name, QString::fromUtf8("\u03b5_r,eff,even: "));
    EXPECT_EQ(v.results[6].name, "Dielectric Losses odd: ");
    // reference_lines.py, first start (roughness 0.1 µm changes only the conductor losses)
    EXPECT_EQ(b.rf(0), "58.8978");
    // The rows show six significant digits without trailing zeros: 36.22195 rounds to 36.2220 and
    // appears as 36.222.
    EXPECT_EQ(b.rf(1), "36.222");
    EXPECT_EQ(b.rf(2), "322.264");
    EXPECT_EQ(b.rf(3), "287.974");
    EXPECT_EQ(b.result(1), "7.20211");
    EXPECT_EQ(b.result(2), "5.75101");
}

TEST(CoupledMicrostripSynthesis, FindsWidthAndSpacingTogether)
{
    // Values as typed into the rows: H in millimetres and T in micrometres. Each wanted even
    // impedance lies above the odd one, without which synthesis refuses.
    struct Case {
        const char *er, *H, *T;
        double zE, zO;
    } cases[] = {{"9.8", "1", "20", 60, 40}, {"9.8", "0.635", "5", 70, 35}, {"4.5", "1.6", "35", 55, 45},
                 {"2.2", "0.5", "17", 120, 80}, {"3.38", "0.2", "0", 65, 30}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.er) + " " + std::to_string(c.zE));
        Bench<CoupledMicrostrip> b;
        b.set(1, c.er).set(7, c.H).set(6, c.T).calculate();
        // The odd impedance has to be in its row before synthesis starts from the even row,
        // because one run takes both wanted values and solves for W and S together.
        b.view.setRfText(1, QString::number(c.zO));
        b.synthesize(0, QString::number(c.zE));
        CoupledMicrostrip &m = *b.model;
        // Recomputes the modes from the W and S that synthesis left in the model, so the checks
        // judge the geometry found and not impedances stored along the way.
        m.analyze();
        EXPECT_NEAR(m.zEven, c.zE, 1e-5);
        EXPECT_NEAR(m.zOdd, c.zO, 1e-5);
        // The model keeps metres and the rows show millimetres, hence the factor 1e3; six digits
        // match the format of the rows.
        EXPECT_EQ(b.param(10), QString::number(m.width * 1e3, 'g', 6));
        EXPECT_EQ(b.param(11), QString::number(m.spacing * 1e3, 'g', 6));
        // The pass rewrote the angle rows only.
        EXPECT_EQ(b.rf(0), QString::number(c.zE));
        EXPECT_EQ(b.rf(2), QString::number(m.angleEven, 'g', 6));
    }
}

TEST(CoupledMicrostripSynthesis, RefusedWantedValuesKeepWidthAndSpacing)
{
    // Pairs no geometry can have: even below odd, equal modes, a zero odd mode, and text that is
    // no number. In 0 / −10 the even value is the larger one, so testing the order alone would let
    // it through.
    struct Case {
        const char *zE, *zO;
    } cases[] = {{"40", "60"}, {"50", "50"}, {"50", "0"}, {"0", "-10"}, {"abc", "30"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.zE) + "/" + c.zO);
        Bench<CoupledMicrostrip> b;
        b.calculate();
        // Texts of the untouched first-start geometry, taken before the wanted values overwrite
        // the impedance rows.
        const QString even = b.rf(0), odd = b.rf(1), angleEven = b.rf(2), eps = b.result(1);
        b.view.setRfText(1, c.zO);
        b.synthesize(0, c.zE);
        // No geometry has these modes: W and S stay, and the results still belong to them.
        EXPECT_EQ(b.param(10), "1");
        EXPECT_EQ(b.param(11), "0.5");
        EXPECT_EQ(b.model->synthesisOutcome().status, SynthesisOutcome::Refused);
        // On refusal the outcome still reports the impedances of the geometry that was kept, even
        // at index 0 and odd at index 1.
        EXPECT_EQ(QString::number(b.model->synthesisOutcome().reached[0], 'g', 6), even);
        EXPECT_EQ(QString::number(b.model->synthesisOutcome().reached[1], 'g', 6), odd);
        EXPECT_EQ(b.rf(2), angleEven);
        EXPECT_EQ(b.result(1), eps);
    }
}

TEST(CoupledMicrostripGuards, UnusableGeometryShowsZeroModes)
{
    // One row is spoiled per case while the others keep their first-start values. 1e308 mm is
    // still a finite number in metres, but its square overflows to infinity, and inf/inf or inf −
    // inf would then give NaN.
    struct Case {
        const char *what;
        int row;
        const char *text;
    } cases[] = {{"zero width", 10, "0"},      {"zero spacing", 11, "0"},     {"zero height", 7, "0"},
                 {"negative width", 10, "-1"}, {"huge height", 7, "1e308"},  {"huge spacing", 11, "1e308"},
                 {"text spacing", 11, "x"},    {"zero permittivity", 1, "0"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bench<CoupledMicrostrip> b;
        b.set(c.row, c.text).calculate();
        for (int r = 0; r < 4; ++r)
            EXPECT_FALSE(b.rf(r).contains("nan")) << r;
        for (int r = 1; r <= 6; ++r)
            EXPECT_FALSE(b.result(r).contains("nan")) << r << " " << b.result(r).toStdString();
    }
    Bench<CoupledMicrostrip> b;
    b.set(10, "0").calculate();
    EXPECT_EQ(b.model->zEven, 0);
    EXPECT_EQ(b.model->zOdd, 0);
    // Width goes back to a usable value first, so that the zero spacing alone has to bring both
    // modes to 0.
    b.set(10, "1").set(11, "0").calculate();
    EXPECT_EQ(b.model->zEven, 0);
    EXPECT_EQ(b.model->zOdd, 0);
}

TEST(CoupledMicrostripSchematic, FourPortDocument)
{
    Bench<CoupledMicrostrip> b;
    // The unit chosen in the row must reach the schematic unconverted: the spacing is written as
    // 8mil beside a width of 1mm.
    b.set(11, "8", mil).calculate();
    // The text is compared character by character, including order and line ends. The sweep runs
    // from a tenth to ten times the line's frequency, so 1 GHz gives 0.1 GHz to 10 GHz.
    EXPECT_EQ(b.model->createSchematic(true),
              QString::fromUtf8(
                  "<Brevanta Schematic 6.0>\n<Components>\n"
                  ".SP SP1 1 90 330 0 9 0 \"log\"1\"0.1 GHz\"1\"10 GHz\"1\"201\"1\"no\"0\"1\"0\"2\"0\n"
                  "Pac P1 1 100 110 -74 -26 0 \"1\"1\"50\"1\n"
                  "Pac P2 1 310 110 18 -26 0 \"2\"1\"50\"1\n"
                  "Pac P3 1 280 200 18 -26 0 \"3\"1\"50\"1\n"
                  "Pac P4 1 140 200 -74 -26 0 \"4\"1\"50\"1\n"
                  "GND * 1 100 140 0 0 0\n"
                  "GND * 1 140 230 0 0 0\n"
                  "GND * 1 310 140 0 0 0\n"
                  "GND * 1 280 230 0 0 0\n"
                  "SUBST Subst1 1 420 120 -30 24 0 \"9.8\"1\"1mm\"1\"20\u00b5m\"1\"0.0002\"1\"1.72e-08\"1\"0.1\u00b5m\"1\n"
                  "MCOUPLED MSTC1 1 190 110 -26 37 0 \"Subst1\"1\"1mm\"1\"100mm\"1\"8mil\"1\n"
                  "</Components>\n<Wires>\n"
                  "100 80 160 80\n140 140 140 170\n140 140 160 140\n220 80 310 80\n280 140 280 170\n220 140 280 140\n"
                  "</Wires>\n"));
    // Without the simulation part, the ports, grounds, sweep and wires disappear, while the
    // substrate and line entries stay identical and the empty wire section is still written.
    EXPECT_EQ(b.model->createSchematic(false),
              QString::fromUtf8(
                  "<Brevanta Schematic 6.0>\n<Components>\n"
                  "SUBST Subst1 1 420 120 -30 24 0 \"9.8\"1\"1mm\"1\"20\u00b5m\"1\"0.0002\"1\"1.72e-08\"1\"0.1\u00b5m\"1\n"
                  "MCOUPLED MSTC1 1 190 110 -26 37 0 \"Subst1\"1\"1mm\"1\"100mm\"1\"8mil\"1\n"
                  "</Components>\n<Wires>\n</Wires>\n"));
}
