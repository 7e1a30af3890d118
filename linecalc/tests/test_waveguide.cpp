// Rectangular waveguide, TE10: reference values from the textbook forms (cut-off c/(2a sqrt(er mur)),
// wave impedance omega mu / beta, Pozar's conductor loss Rs (2 b pi^2 + a^3 k^2) / (a^3 b beta k eta),
// dielectric loss k^2 tan d / (2 beta)), evaluated by reference_closedform.py.
#include <gtest/gtest.h>

#include <cmath>

#include "modelharness.h"
#include "rectwaveguide.h"

using namespace harness;
using Guide = SmoothLine<RectWaveguide>;

namespace {

struct GuideCase {
    const char *a, *b, *f, *er, *tanD;
    double zF, alphaC, alphaD, epsEff, z0, angle; // copper 1.72e-8, L 100 mm
};

const GuideCase guideCases[] = {
    {"22.86", "10.16", "10", "1", "0", 498.974376, 0.01246334, 0, 0.570039101, 443.532779, 906.638424},
    // Filled guide: the wave impedance and the conductor loss use the filling's impedance.
    // epsEff is (beta/k0)^2 = er (1 - (fc/f)^2).
    {"22.86", "10.16", "10", "2.25", "1e-3", 279.248088, 0.0132830031, 0.174771788, 2.25 * 0.808906267, 248.220522,
     1620.02664},
    {"10", "6", "20", "1", "0", 569.056941, 0.0412263709, 0, 0.438278013, 682.868329, 1589.9616},
};

} // namespace

TEST(Waveguide, AnalysisMatchesTextbookForms)
{
    for (const GuideCase &c : guideCases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.er);
        Guide line;
        line.set(10, c.a).set(11, c.b).set(0, c.f).set(1, c.er).set(2, c.tanD).set(3, "1.72e-8").calculate();
        const RectWaveguide &m = *line.model;
        EXPECT_LT(relErr(m.zF, c.zF), 1e-7);
        EXPECT_LT(relErr(m.alphaC, c.alphaC), 1e-6);
        EXPECT_NEAR(m.alphaD, c.alphaD, 1e-6 * c.alphaD);
        EXPECT_LT(relErr(m.epsEff, c.epsEff), 1e-8);
        EXPECT_LT(relErr(m.z0, c.z0), 1e-7);
        EXPECT_LT(relErr(m.angle, c.angle), 1e-7);
        EXPECT_EQ(line.result(4), QString::number(c.zF, 'g', 6) + QString::fromUtf8(" \u03a9"));
        // z0 is the wave impedance scaled by 2b/a.
        EXPECT_NEAR(m.z0, 2 * m.wgB / m.wgA * m.zF, 1e-9 * m.z0);
    }
}

// A filled guide shows (beta/k0)^2 as its effective permittivity (it showed 1 - (fc/f)^2,
// 0.431 for PTFE-filled WR-90 at 6 GHz), and an electrical length of 360 degrees is
// one guide wavelength 2 pi / beta.
TEST(Waveguide, FilledGuideEffectivePermittivityAndWavelength)
{
    Guide line;
    line.set(10, "22.86").set(11, "10.16").set(0, "6").set(1, "2.1").calculate();
    const RectWaveguide &m = *line.model;
    const double k0 = 2 * 3.141592653589793 * 6e9 / 299792458.0;
    const double beta = std::sqrt(2.1 * k0 * k0 - std::pow(3.141592653589793 / 22.86e-3, 2));
    EXPECT_NEAR(m.epsEff, 0.906, 0.001);
    EXPECT_LT(relErr(m.epsEff, std::pow(beta / k0, 2)), 1e-12);
    EXPECT_EQ(line.result(1), QString::number(m.epsEff, 'g', 6));
    line.synthesize(1, "360");
    EXPECT_LT(relErr(line.model->length, 2 * 3.141592653589793 / beta), 1e-9);
    // Synthesis of b in the filled guide reaches the wanted impedance.
    line.choose(11).synthesize(0, "150");
    EXPECT_NEAR(line.model->z0, 150, 1e-6);
}

TEST(Waveguide, RowsOfTheType)
{
    Guide line;
    const HeadlessRowView &v = line.view;
    EXPECT_EQ(v.pictureTitle, "Rectangular Waveguide");
    EXPECT_EQ(v.picture, ":/pictures/waveguide.png");
    EXPECT_EQ(line.param(10), "5");
    EXPECT_EQ(line.param(11), "2");
    EXPECT_EQ(v.parameters[10].name, "a");
    EXPECT_EQ(v.parameters[11].name, "b");
    EXPECT_FALSE(v.parameters[7].fieldVisible || v.parameters[8].fieldVisible || v.parameters[12].fieldVisible);
    EXPECT_EQ(v.results[4].name, "ZF(H10) = Ey / Hx: ");
    EXPECT_EQ(v.results[5].name, "Single-Mode Range: ");
    EXPECT_FALSE(v.results[6].visible);
    EXPECT_EQ(line.model->createSchematic(true), "No Schematic for this transmission line type available.");
    EXPECT_EQ(line.model->createSchematic(false), "No Schematic for this transmission line type available.");
}

TEST(Waveguide, SingleModeRange)
{
    const struct {
        const char *a, *b, *er, *text;
    } cases[] = {
        {"22.86", "10.16", "1", "6.56 GHz ... 13.1 GHz"}, // next mode H20 at c/a
        {"10", "6", "1", "15 GHz ... 25 GHz"},            // next mode H01 at c/(2b)
        {"22.86", "10.16", "4", "3.28 GHz ... 6.56 GHz"},
    };
    for (const auto &c : cases) {
        Guide line;
        line.set(10, c.a).set(11, c.b).set(1, c.er).calculate();
        EXPECT_EQ(line.result(5), c.text);
    }
}

// Below cut-off nothing propagates: the result rows say so with the cut-off frequency
// (they showed εeff 0 and "0 dB" losses), the impedance rows are empty and values() has
// no line quantities. Undefined input still gives plain zeros.
TEST(Waveguide, BelowCutOffSaysSoAndUndefinedInputGivesZeros)
{
    const struct {
        const char *a, *f, *er, *muIns, *message;
    } cases[] = {
        {"5", "20", "1", "1", "below cut-off (f_c = 30 GHz)"}, // fc = 29.98 GHz
        {"5", "1", "1", "1", "below cut-off (f_c = 30 GHz)"},  // the first start of the window
        {"5", "19", "2.25", "1", "below cut-off (f_c = 20 GHz)"}, // filled: fc = 19.99 GHz
        {"0", "10", "1", "1", ""},  // no guide
        {"20", "10", "0", "1", ""}, // no filling
        {"20", "10", "1", "-1", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.f + " " + c.er + " " + c.muIns);
        Guide line;
        line.set(10, c.a).set(11, "2").set(0, c.f).set(1, c.er).set(6, c.muIns).set(2, "1e-3").calculate();
        const RectWaveguide &m = *line.model;
        EXPECT_EQ(m.z0, 0.0);
        EXPECT_EQ(m.zF, 0.0);
        EXPECT_EQ(m.epsEff, 0.0);
        EXPECT_EQ(m.angle, 0.0);
        const QString message = QString::fromUtf8(c.message);
        EXPECT_EQ(m.resultMessage(), message);
        TransmissionLine::ValueList values;
        m.values(values);
        for (const auto &[name, value] : values)
            if (name == "z0" || name == "epsEff" || name == "alphaC" || name == "zF") {
                EXPECT_EQ(std::isnan(value), !message.isEmpty()) << name.toStdString();
            }
        if (message.isEmpty()) {
            EXPECT_EQ(line.result(2), "0 dB");
            EXPECT_EQ(line.result(3), "0 dB");
            EXPECT_EQ(line.rf(0), "0");
        } else {
            for (int r = 1; r <= 4; ++r)
                EXPECT_EQ(line.result(r), message) << r;
            EXPECT_EQ(line.rf(0), "");
            EXPECT_EQ(line.rf(1), "");
        }
    }
    // No length gives an angle where nothing propagates: L stays (it became "inf").
    {
        Guide below;
        below.set(10, "5").set(11, "2").set(0, "1").calculate().synthesize(1, "90");
        EXPECT_EQ(below.param(13), "100");
        EXPECT_EQ(below.model->length, 0.1);
    }
    // Above cut-off again: the message goes.
    Guide line;
    line.set(10, "5").set(11, "2").set(0, "20").calculate();
    line.set(0, "40").calculate();
    EXPECT_EQ(line.model->resultMessage(), "");
    EXPECT_NE(line.rf(0), "");
    EXPECT_EQ(line.result(2).right(3), " dB");
}

TEST(Waveguide, SidesInEitherRow)
{
    Guide one, other;
    one.set(10, "22.86").set(11, "10.16").calculate();
    other.set(10, "10.16").set(11, "22.86").calculate();
    EXPECT_EQ(one.model->z0, other.model->z0);
    EXPECT_EQ(one.model->alphaC, other.model->alphaC);
    EXPECT_EQ(one.result(5), other.result(5));
}

TEST(Waveguide, PerfectConductorHasNoConductorLoss)
{
    Guide line;
    line.set(3, "0").set(5, "0.1").set(10, "22.86").set(11, "10.16").set(0, "10").calculate();
    EXPECT_EQ(line.model->alphaC, 0.0);
    EXPECT_EQ(line.result(2), "0 dB");
}

TEST(Waveguide, Synthesis)
{
    {
        // Height: epsEff depends on a only, so the new b is exact and a second pass keeps it.
        Guide line;
        line.set(1, "1").set(10, "22.86").set(11, "10.16").set(0, "10").calculate().choose(11).synthesize(0, "300");
        EXPECT_EQ(line.param(10), "22.86");
        // b = z0 / (2 eta0) sqrt(epsEff) a with epsEff = 0.570039101
        EXPECT_EQ(line.param(11), QString::number(300 / (2 * 376.73031346958504) * std::sqrt(0.570039101) * 22.86, 'g', 6));
        EXPECT_NEAR(line.model->z0, 300, 1e-9);
        const QString b = line.param(11);
        line.synthesize(0, "300");
        EXPECT_EQ(line.param(11), b);
    }
    {
        // Width: the cut-off moves with a, so a is solved with it and the target is reached
        // (it used the εeff of the old a: f = 15 GHz, 100 Ω stopped at 89.5 Ω).
        const struct {
            const char *a, *b, *f, *er, *target;
            double rowPrecision; // of Z0 from the six digits of the row
        } cases[] = {
            {"22.86", "10.16", "10", "1", "400", 1e-4}, {"5", "2", "15", "1", "100", 1e-4},
            {"22.86", "10.16", "10", "2.2", "60", 1e-4},
            {"5", "2", "1", "1", "300", 5e-3},    // from below cut-off (the window's first start), to just above it
            {"30", "10", "10", "1", "1000", 5e-3}, // near cut-off, where Z0 is steep in a
            {"4", "20", "10", "1", "200", 1e-4},   // row 10 holds the narrow side, row 11 stays the broad one
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.a) + " " + c.f + " " + c.target);
            Guide line;
            line.set(1, c.er).set(10, c.a).set(11, c.b).set(0, c.f).calculate().choose(10).synthesize(0, c.target);
            EXPECT_EQ(line.model->synthesisOutcome().status, SynthesisOutcome::Reached);
            EXPECT_NEAR(line.model->z0, QString(c.target).toDouble(), 1e-6);
            EXPECT_EQ(line.param(11), c.b);
            // The written row gives the same guide to six digits.
            Guide again;
            again.set(1, c.er).set(10, line.param(10)).set(11, c.b).set(0, c.f).calculate();
            EXPECT_LT(relErr(again.model->z0, line.model->z0), c.rowPrecision);
        }
    }
    {
        // Below cut-off no ratio b/a exists: with b chosen the guide stays as it is.
        Guide line;
        line.set(1, "1").set(10, "5").set(11, "2").set(0, "20").calculate().choose(11).synthesize(0, "300");
        EXPECT_EQ(line.param(10), "5");
        EXPECT_EQ(line.param(11), "2");
        EXPECT_EQ(line.model->synthesisOutcome().status, SynthesisOutcome::Refused);
    }
}
