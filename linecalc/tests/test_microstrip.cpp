// Microstrip: analysis against an independent transcription of the published
// equations (reference_lines.py), a published design example, synthesis round
// trips, the schematic documents and the guards against unusable geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "microstrip.h"
#include "modelharness.h"

using namespace harness;

namespace {

// Checks the microstrip model on two levels. The analysis tests write SI values straight into the
// model's fields with load() and call analyze(), which leaves the rows out of the path. The other
// tests go through Bench: they type texts into numbered rows, calculate or synthesize, and read
// the shown texts back. The row numbers used are 0 for frequency, 1 for permittivity, 6, 7 and 10
// for T, H and W, and 13 for length; rf row 0 is the impedance and rf row 1 the angle.
struct Geometry {
    const char *name;
    // Lengths are in metres and the frequency is in hertz, since load() copies them without
    // conversion.
    double W, H, T, er, f;
    // From reference_lines.py (tand = 2e-4, rho = 1.72e-8, mur = 0.999994, no roughness, L = 0.1 m).
    double z0, epsEff, epsEffStatic, alphaC, alphaD, angle;
};

const Geometry geometries[] = {
    {"alumina square strip", 1e-3, 1e-3, 20e-6, 9.8, 1e9, 48.73619476744042, 6.51689993659777,
     6.488012585226306, 0.09731839129882383, 0.005028770613310314, 306.55070848650354},
    {"thin strip on 25 mil alumina", 0.6e-3, 0.635e-3, 0, 9.8, 1e9, 50.64867514734239, 6.561942736418839,
     6.5483866347391295, 0.1534986664675391, 0.00506060137506094, 307.6082761521898}, // T = 0: a thick conductor
    {"FR4 at 10 GHz", 3e-3, 1.6e-3, 35e-6, 4.5, 10e9, 52.411119295477896, 3.6885057112497623,
     3.367873220554464, 0.11214624160688642, 0.03476836061172592, 2306.2534223158304},
    {"narrow strip at 30 GHz", 0.2e-3, 1e-3, 5e-6, 2.2, 30e9, 183.67810248873758, 1.7539889353850084,
     1.687810866120271, 0.5938456215615221, 0.06102798042111601, 4771.077566877189},
};

// The constants must be those the reference values were computed with, or the expected numbers no
// longer apply. Because ten fields are set on each call, one model can be loaded again without
// keeping inputs from the previous geometry.
Microstrip &load(Microstrip &m, const Geometry &g)
{
    m.width = g.W;
    m.substrateHeight = g.H;
    m.thickness = g.T;
    m.epsR = g.er;
    m.frequency = g.f;
    m.tanD = 2e-4;
    m.rho = 1.72e-8;
    m.muR = 0.999994;
    m.roughness = 0;
    m.length = 0.1;
    return m;
}

} // namespace

TEST(MicrostripAnalysis, MatchesReferenceTranscription)
{
    for (const Geometry &g : geometries) {
        SCOPED_TRACE(g.name);
        Bench<Microstrip> b;
        Microstrip &m = load(*b.model, g);
        m.analyze();
        // Both sides evaluate the same equations in double precision, so only rounding may differ.
        // A looser bound would let a mistyped coefficient pass.
        EXPECT_LT(relErr(m.z0, g.z0), 1e-9);
        EXPECT_LT(relErr(m.epsEff, g.epsEff), 1e-9);
        EXPECT_LT(relErr(m.epsEffStatic, g.epsEffStatic), 1e-9);
        EXPECT_LT(relErr(m.alphaC, g.alphaC), 1e-9);
        EXPECT_LT(relErr(m.alphaD, g.alphaD), 1e-9);
        // The angle is 360 degrees times length over wavelength. For the first entry, 360 * 0.1 *
        // sqrt(6.5169) * 1e9 / 299792458 gives 306.55.
        EXPECT_LT(relErr(m.angle, g.angle), 1e-9);
    }
}

// Pozar, Microwave Engineering, example 3.7: 50 ohm on er = 2.2, d = 1.6 mm needs
// W/d = 3.081 with an effective permittivity of 1.87 (simpler formulas, so 1 %).
TEST(MicrostripAnalysis, AgreesWithPublishedDesignExample)
{
    Bench<Microstrip> b;
    Microstrip &m = *b.model;
    // The example gives the ratio W/d, so the width is 3.081 times 1.6 mm, about 4.93 mm.
    m.width = 3.081 * 1.6e-3;
    m.substrateHeight = 1.6e-3;
    m.thickness = 0;
    m.epsR = 2.2;
    m.frequency = 1; // no dispersion at or below 1 Hz
    m.rho = 1.72e-8;
    m.muR = 1;
    m.analyze();
    EXPECT_NEAR(m.z0, 50.0, 0.5);
    EXPECT_NEAR(m.epsEff, 1.87, 0.0187);
}

TEST(MicrostripAnalysis, DispersionRaisesPermittivityTowardsSubstrate)
{
    Bench<Microstrip> b;
    // A copy, so that changing the frequency leaves the shared table as it is.
    Geometry g = geometries[2];
    double previous = 0;
    for (double f : {1.0, 1e9, 1e10, 5e10, 2e11}) {
        g.f = f;
        Microstrip &m = load(*b.model, g);
        m.analyze();
        // Each step must lie strictly above the one before and below the substrate's 4.5. Starting
        // from 0 lets the first value pass.
        EXPECT_GT(m.epsEff, previous) << f;
        EXPECT_LT(m.epsEff, g.er) << f;
        previous = m.epsEff;
    }
    // At 1 Hz and below the static value is kept.
    g.f = 1.0;
    // The loop left the model at 200 GHz, so it has to be loaded and analysed again at 1 Hz.
    load(*b.model, g).analyze();
    EXPECT_DOUBLE_EQ(b.model->epsEff, b.model->epsEffStatic);
}

TEST(MicrostripAnalysis, VacuumSubstrateSkipsFillingFactors)
{
    Bench<Microstrip> b;
    Geometry g = geometries[0];
    g.er = 1.0;
    Microstrip &m = load(*b.model, g);
    m.analyze();
    // The usual filling factor (epsEff - 1) / (er - 1) would be 0/0 for er = 1, so the loss must
    // come from the plain formula for a filled space: pi * 1e9 * 2e-4 / 299792458, about 0.0021
    // per metre.
    EXPECT_DOUBLE_EQ(m.alphaD, M_PI * g.f * 2e-4 / 299792458.0);
    EXPECT_NEAR(m.epsEffStatic, 1.0, 1e-12);
}

// The window's first start: every row at its default, f = 1 GHz, L = 100 mm, roughness 0.1 µm.
// Expected texts: reference_lines.py plus the loss and range formulas of the result rows.
TEST(MicrostripRows, FirstStartShowsReferenceResults)
{
    Bench<Microstrip> b;
    b.calculate();
    // W, H, T and er are those of the first table entry, so the impedance agrees with its 48.7362.
    // The rows add a roughness of 0.1 µm, which the table leaves at 0.
    EXPECT_EQ(b.rf(0), "48.7362");
    EXPECT_EQ(b.rf(1), "306.581");
    // This is the skin depth, sqrt(rho / (pi * f * mu)), which for 1.72e-8 ohm metres at 1 GHz is
    // 2.087 µm.
    EXPECT_EQ(b.result(0), QString::fromUtf8("2.0873 \u00b5m"));
    EXPECT_EQ(b.result(1), "6.51819");
    EXPECT_EQ(b.result(2), "0.0861342 dB");
    // Losses are shown for the whole line in decibels: 0.0050288 per metre times 0.1 m times 8.686
    // gives 0.004368 dB.
    EXPECT_EQ(b.result(3), "0.00436793 dB");
    EXPECT_EQ(b.result(4), "0.0157658 dB");
    EXPECT_EQ(b.result(5), "0 Hz ... 27.6 GHz"); // fB = 27.57 GHz below fA = 34.2 GHz
    EXPECT_FALSE(b.view.results[6].visible);
}

TEST(MicrostripRows, SetupShowsItsRowsOnly)
{
    // No calculation is needed here, as the rows are already set up once the Bench exists.
    Bench<Microstrip> b;
    const HeadlessRowView &v = b.view;
    EXPECT_EQ(v.pictureTitle, "Microstrip Line");
    EXPECT_EQ(v.picture, ":/pictures/microstrip.png");
    EXPECT_EQ(v.parameters[6].name, "T");
    EXPECT_EQ(v.parameters[6].toolTip, "Strip Thickness");
    EXPECT_EQ(v.parameters[7].toolTip, "Height of Substrate");
    EXPECT_EQ(v.parameters[10].toolTip, "Line Width");
    // Rows 8, 11 and 12 have no use for a single strip and must be hidden, and the width in row 10
    // stays a plain number without a choice list.
    EXPECT_FALSE(v.parameters[8].fieldVisible);
    EXPECT_FALSE(v.parameters[11].fieldVisible);
    EXPECT_FALSE(v.parameters[12].fieldVisible);
    EXPECT_FALSE(v.parameters[10].choiceVisible);
    EXPECT_TRUE(v.parameters[6].unitVisible);
    EXPECT_EQ(v.rf[0].name, "Z0");
    EXPECT_EQ(v.rf[0].unit, QString::fromUtf8("\u03a9"));
    EXPECT_EQ(v.rf[1].unit, "degree");
    EXPECT_FALSE(v.rf[2].visible);
    EXPECT_FALSE(v.rf[3].visible);
    EXPECT_EQ(v.results[1].name, QString::fromUtf8("effective \u03b5<sub>r</sub>: "));
    EXPECT_EQ(v.results[4].name, "Radiation Losses: ");
    EXPECT_EQ(v.results[5].name, "Single-Mode Range: ");
}

TEST(MicrostripSynthesis, RoundTripsTheImpedance)
{
    struct Case {
        const char *er, *H, *T;
        double z;
    } cases[] = {{"9.8", "0.635", "5", 50}, {"4.5", "1.6", "35", 25}, {"2.2", "0.5", "17", 75},
                 {"12.9", "0.1", "3", 120}, {"3.38", "0.2", "0", 35}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.er);
        Bench<Microstrip> b;
        // The texts are in the rows' default units, mm for H and µm for T.
        b.set(1, c.er).set(7, c.H).set(6, c.T).calculate();
        b.synthesize(0, QString::number(c.z));
        Microstrip &m = *b.model;
        // The full-precision width is taken from the model before anything reads the rounded row
        // again. analyze() works on this field, hence the tight 1e-5 below.
        const double W = m.width;
        m.analyze();
        EXPECT_NEAR(m.z0, c.z, 1e-5);
        // The row holds W with six significant digits in mm.
        EXPECT_EQ(b.param(10), QString::number(W * 1e3, 'g', 6));
        // Now the width is read back from the row with its six digits, so the impedance may be off
        // a little more.
        b.calculate();
        EXPECT_NEAR(m.z0, c.z, 1e-3);
    }
}

TEST(MicrostripSynthesis, WritesTheWidthInTheRowsUnit)
{
    Bench<Microstrip> b;
    b.set(10, "40", mil).calculate();
    b.synthesize(0, "50");
    EXPECT_EQ(b.view.parameters[10].unit, mil);
    // One mil is 2.54e-5 m. The row must hold the new width in mil while the model keeps it in
    // metres.
    const double W = b.param(10).toDouble() * 2.54e-5;
    EXPECT_NEAR(W, b.model->width, 1e-6 * W);
}

TEST(MicrostripSynthesis, AngleChangesOnlyTheLength)
{
    Bench<Microstrip> b;
    b.calculate();
    const double eps = b.model->epsEff;
    b.synthesize(1, "90");
    EXPECT_EQ(b.param(10), "1");
    EXPECT_EQ(b.rf(1), "90");
    // 90 degrees is a quarter of a wavelength at the default 1 GHz: 299.79 mm / sqrt(6.51819) / 4
    // is about 29.356 mm.
    const double L = 299792458.0 / 1e9 / std::sqrt(eps) / 4;
    EXPECT_EQ(b.param(13), QString::number(L * 1e3, 'g', 6));
    b.calculate();
    EXPECT_NEAR(b.model->angle, 90.0, 1e-3);
}

TEST(MicrostripGuards, UnusableGeometryShowsZeroResults)
{
    struct Case {
        const char *what;
        int row;
        const char *text;
    } cases[] = {{"zero width", 10, "0"}, {"zero height", 7, "0"},       {"empty width", 10, ""},
                 {"text width", 10, "abc"}, {"negative width", 10, "-1"}, {"huge height", 7, "1e308"},
                 {"huge width", 10, "1e308"}, {"negative height", 7, "-2"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bench<Microstrip> b;
        b.set(c.row, c.text).calculate();
        const Microstrip &m = *b.model;
        EXPECT_FALSE(std::isnan(m.z0));
        EXPECT_FALSE(std::isnan(m.epsEff));
        EXPECT_FALSE(std::isnan(m.angle));
        for (int r = 0; r < 2; ++r)
            EXPECT_FALSE(b.rf(r).contains("nan")) << b.rf(r).toStdString();
        // Starts at 1 because result 0, the skin depth, does not depend on W or H.
        for (int r = 1; r < 6; ++r)
            EXPECT_FALSE(b.result(r).contains("nan")) << r << " " << b.result(r).toStdString();
        // The loop does not demand a zero for every case. If the model does give up, however, the
        // whole set must agree: angle and losses are 0, while the effective permittivity falls
        // back to that of the substrate.
        if (m.z0 == 0) {
            EXPECT_EQ(m.epsEff, m.epsR);
            EXPECT_EQ(b.rf(0), "0");
            EXPECT_EQ(b.rf(1), "0");
            EXPECT_EQ(b.result(2), "0 dB");
            EXPECT_EQ(b.result(3), "0 dB");
            EXPECT_EQ(b.result(4), "0 dB");
        }
    }
    // The zero cases really are zero.
    Bench<Microstrip> b;
    b.set(10, "0").calculate();
    EXPECT_EQ(b.model->z0, 0);
    // The width is made usable again first, so that the zero result can only come from the height.
    b.set(10, "1").set(7, "0").calculate();
    EXPECT_EQ(b.model->z0, 0);
}

TEST(MicrostripGuards, SynthesisFromNothingStaysUsable)
{
    for (const char *z : {"0", "-5", "1e6", "abc", "1e308"}) {
        SCOPED_TRACE(z);
        Bench<Microstrip> b;
        b.set(10, "0").calculate();
        b.synthesize(0, z);
        EXPECT_TRUE(std::isfinite(b.model->width));
        EXPECT_FALSE(b.param(10).contains("nan"));
        // A target no line has (or no width reaches) leaves the typed width; any other gives a usable one.
        const SynthesisOutcome::Status status = b.model->synthesisOutcome().status;
        if (status == SynthesisOutcome::Refused || status == SynthesisOutcome::NotReached)
            EXPECT_EQ(b.param(10), "0");
        else
            EXPECT_GT(b.model->width, 0);
    }
}

TEST(MicrostripSchematic, ComponentOnly)
{
    Bench<Microstrip> b;
    b.calculate();
    // The full text is compared, so order, spacing and number format all count. Without the
    // circuit there are just the line and its substrate, and the wire section stays empty.
    EXPECT_EQ(b.model->createSchematic(false),
              QString::fromUtf8("<Brevanta Schematic 6.0>\n<Components>\n"
                                "MLIN MS1 1 180 100 -26 15 0 \"Subst1\"1\"1mm\"1\"100mm\"1\n"
                                "SUBST Subst1 1 380 130 -30 24 0 \"9.8\"1\"1mm\"1\"20\u00b5m\"1\"0.0002\"1\"1.72e-08\"1"
                                "\"0.1\u00b5m\"1\n"
                                "</Components>\n<Wires>\n</Wires>\n"));
}

TEST(MicrostripSchematic, WithCircuitAndForeignUnits)
{
    Bench<Microstrip> b;
    b.set(0, "2.4", GHz).set(10, "10", mil).set(13, "2", inch).set(7, "0.5", m).set(1, "4.5").calculate();
    // The mil width keeps its unit, the 2 inches become 0.0508 in metres without a suffix, and the
    // height typed in metres is written bare. The sweep runs from a tenth to ten times the typed
    // 2.4 GHz. The wires end 30 units either side of the line's centre at 180, at 150 and 210, so
    // moving a component means moving its wires.
    EXPECT_EQ(b.model->createSchematic(true),
              QString::fromUtf8("<Brevanta Schematic 6.0>\n<Components>\n"
                                ".SP SP1 1 90 280 0 9 0 \"log\"1\"0.24 GHz\"1\"24 GHz\"1\"201\"1\"no\"0\"1\"0\"2\"0\n"
                                "Pac P1 1 90 150 -74 -26 0 \"1\"1\"50\"1\n"
                                "Pac P2 1 270 150 18 -26 0 \"2\"1\"50\"1\n"
                                "GND * 1 90 180 0 0 0\n"
                                "GND * 1 270 180 0 0 0\n"
                                "MLIN MS1 1 180 100 -26 15 0 \"Subst1\"1\"10mil\"1\"0.0508\"1\n"
                                "SUBST Subst1 1 380 130 -30 24 0 \"4.5\"1\"0.5\"1\"20\u00b5m\"1\"0.0002\"1\"1.72e-08\"1"
                                "\"0.1\u00b5m\"1\n"
                                "</Components>\n<Wires>\n"
                                "90 100 150 100\n90 100 90 120\n210 100 270 100\n270 100 270 120\n"
                                "</Wires>\n"));
}

// T = 0 means the thickness is not modelled: the conductor loss is that of a thick
// conductor (skin effect), and the row says so. It was the DC resistance of a 0.1 nm
// sheet, some 27,800 dB/m.
TEST(MicrostripAnalysis, ZeroThicknessLossIsThatOfAThickConductor)
{
    Bench<Microstrip> zero, thick;
    zero.set(6, "0").calculate();
    thick.set(6, "200").calculate(); // 200 µm ≫ the skin depth of 2.1 µm at 1 GHz
    const double perMetre = zero.model->alphaC * zero.model->roughnessFactor() * 8.685889638065037;
    EXPECT_LT(perMetre, 2.0);
    EXPECT_GT(perMetre, 0.3);
    // Same surface resistance as the thick strip; the impedance differs a little with T.
    const double rs0 = zero.model->alphaC * zero.model->z0, rsThick = thick.model->alphaC * thick.model->z0;
    EXPECT_LT(relErr(rs0, rsThick), 0.05);
    EXPECT_TRUE(zero.result(2).endsWith(" dB (T = 0: thickness not modelled)")) << zero.result(2).toStdString();
    EXPECT_NEAR(leadingNumber(zero.result(2)), perMetre * 0.1, 1e-6);
    EXPECT_FALSE(thick.result(2).contains("modelled"));
    // A perfect conductor has no loss to qualify.
    Bench<Microstrip> perfect;
    perfect.set(6, "0").set(3, "0").calculate();
    EXPECT_EQ(perfect.result(2), "0 dB");
}

// A target beyond what any width gives keeps the width the user had (Z0 = 2000 left a
// strip of 1e-8 mil) and reports the nearest value found, here the narrowest strip's.
TEST(MicrostripSynthesis, UnreachableTargetKeepsTheWidth)
{
    for (const char *target : {"2000", "5000"}) {
        SCOPED_TRACE(target);
        Bench<Microstrip> b;
        b.calculate();
        const QString width = b.param(10);
        const double before = b.model->z0;
        b.synthesize(0, target);
        const SynthesisOutcome &o = b.model->synthesisOutcome();
        EXPECT_EQ(o.status, SynthesisOutcome::NotReached);
        EXPECT_EQ(b.param(10), width);
        EXPECT_DOUBLE_EQ(b.model->z0, before);
        EXPECT_DOUBLE_EQ(o.reached[0], before);
        EXPECT_GT(o.nearest[0], 300.0);
        EXPECT_LT(o.nearest[0], QString(target).toDouble());
        const QString message = TransmissionLine::synthesisMessage(o);
        EXPECT_TRUE(message.contains(QString::number(o.nearest[0], 'g', 6))) << message.toStdString();
        EXPECT_TRUE(message.contains("unchanged"));
    }
}
