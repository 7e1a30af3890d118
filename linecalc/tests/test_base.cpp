// The shared base of the line models: unit conversions, schematic value texts,
// number formatting, the numeric helpers, and the calculation and synthesis
// passes over the rows (driven through small stand-in models).
#include <gtest/gtest.h>

#include <cmath>

#include "modelharness.h"
#include "quantities.h"
#include "transmissionline.h"

using namespace harness;
using namespace quantities;

namespace {

// Z0 grows linearly with the width: 50 Ω per millimetre.
class LinearLine : public TransmissionLine
{
public:
    using TransmissionLine::TransmissionLine;
    // An empty name hides a row (8 and 12), and the rows passed true offer the choice mark. RF
    // rows 2 and 3 stay unnamed because a single line has no second mode.
    void setupGui() override
    {
        setParameterRow(6, "T", "Strip Thickness", "20", true);
        setParameterRow(7, "H", "Height of Substrate", "1", true);
        setParameterRow(8, QString(), QString(), QString(), false);
        setParameterRow(10, "W", "Line Width", "1", true);
        setParameterRow(11, "S", "Spacing", "0.5", true);
        setParameterRow(12, QString(), QString(), QString(), false);
        setRfRow(0, "Z0", "Characteristic Impedance", "Ohm");
        setRfRow(1, "Angle", "Electrical Length", "degree");
        setRfRow(2, QString(), QString(), QString());
        setRfRow(3, QString(), QString(), QString());
        setResultNames("eps: ", "Conductor Losses: ", "Dielectric Losses: ", QString(), QString(), QString());
    }
    // Converts row 10 through its unit, so width is in metres whatever unit is selected. It has to
    // run before analyze(), which uses only the member.
    void readParameters() override { width = readSI(10); }
    // Simple closed forms stand in for a real model, so each expected text can be worked out by
    // hand: 1 mm gives 50 Ω, and 100 mm at 1 GHz gives 2 * 120.083 = 240.166 degrees.
    void analyze() override
    {
        // Counts the evaluations, which lets StopsAfterItsPassLimit see how often the synthesis
        // calls the model.
        ++analyses;
        z0 = 50.0 * width / 1e-3;
        epsEff = 4.0;
        alphaC = 1.0;
        alphaD = 0.5;
        angle = std::sqrt(epsEff) * length * 360.0 * frequency / phys::c0;
    }
    // Hands the member and its row to the shared iteration of the base, which varies the width,
    // calls analyze() and leaves the result in both.
    bool synthesize() override { return synthesizeWidth(width, 10); }
    double width = 0;
    int analyses = 0;
};

// A coupled line: even mode twice the odd one, both in a medium of εr = 4 (even) and 2 (odd).
class PairLine : public TransmissionLine
{
public:
    using TransmissionLine::TransmissionLine;
    // All four RF rows and all six result names are filled, which is what a coupled type looks
    // like to the base.
    void setupGui() override
    {
        setParameterRow(10, "W", "Line Width", "1", false);
        setRfRow(0, "Z_even", "", "Ohm");
        setRfRow(1, "Z_odd", "", "Ohm");
        setRfRow(2, "Angle even", "", "degree");
        setRfRow(3, "Angle odd", "", "degree");
        setResultNames("e: ", "o: ", "ce: ", "co: ", "de: ", "do: ");
    }
    void readParameters() override { width = readSI(10); }
    void analyze() override
    {
        // 1 mm of width gives 100 Ω even and 50 Ω odd.
        zEven = 100.0 * width / 1e-3;
        zOdd = zEven / 2;
        epsEffEven = 4.0;
        epsEffOdd = 2.0;
        // The four attenuations differ, so a result row that picked the wrong mode or the wrong
        // kind of loss would show a wrong number.
        alphaCEven = 1.0;
        alphaCOdd = 2.0;
        alphaDEven = 3.0;
        alphaDOdd = 4.0;
        angleEven = std::sqrt(epsEffEven) * length * 360.0 * frequency / phys::c0;
        angleOdd = std::sqrt(epsEffOdd) * length * 360.0 * frequency / phys::c0;
    }
    // Inverts the even impedance directly, 150 Ω to 1.5 mm, without iterating. Since the shared
    // width iteration is not used, it must write row 10 itself. zOdd takes no part in the
    // inversion.
    bool synthesize() override
    {
        width = zEven / 100.0 * 1e-3;
        writeSI(10, width);
        return true;
    }
    double width = 0;
};

} // namespace

// A single comma counts as the decimal point, so "1,5" is 1.5. A text with two separators, an
// inner space, letters or nothing at all gives 0 and not a partly read number.
TEST(BaseUnits, ToSI)
{
    struct Case {
        const char *text;
        UnitKind kind;
        int unit;
        double si;
    } cases[] = {
        {"1", LengthUnit, mile, 1609.0},  {"10", LengthUnit, mil, 2.54e-4}, {"2", LengthUnit, inch, 0.0508},
        {"3", LengthUnit, foot, 0.9144},  {"1", LengthUnit, yard, 0.9144},  {"5", LengthUnit, um, 5e-6},
        {"5", LengthUnit, cm, 0.05},      {"2", LengthUnit, km, 2000},      {"1.5", LengthUnit, m, 1.5},
        {"2.4", FrequencyUnit, GHz, 2.4e9}, {"1", FrequencyUnit, THz, 1e12}, {"3", FrequencyUnit, kHz, 3e3},
        {"", LengthUnit, mm, 0},          {"abc", LengthUnit, mm, 0},       {"1,5", LengthUnit, mm, 1.5e-3},
        {"1.000,5", LengthUnit, mm, 0},   {"1,000,5", LengthUnit, mm, 0},   {"1 5", LengthUnit, mm, 0},
        {"-2", LengthUnit, mm, -2e-3},    {"1e308", LengthUnit, m, 1e308},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The tolerance is relative, so where 0 is expected it is 0 as well and the result must be
        // exact.
        EXPECT_NEAR(toSI(c.text, c.kind, c.unit), c.si, 1e-12 * std::fabs(c.si));
    }
}

// The way back uses the same factors as toSI, so 1609 m is exactly 1 mile here. Rounding goes by
// significant digits and not by decimals: 1.23456789 mm becomes 1.23457.
TEST(BaseUnits, FromSIWritesSixDigitsInTheUnit)
{
    EXPECT_EQ(fromSI(2.54e-4, LengthUnit, mm), "0.254");
    EXPECT_EQ(fromSI(2.54e-4, LengthUnit, mil), "10");
    EXPECT_EQ(fromSI(1609, LengthUnit, mile), "1");
    EXPECT_EQ(fromSI(1.23456789e-3, LengthUnit, mm), "1.23457");
    EXPECT_EQ(fromSI(2.4e9, FrequencyUnit, GHz), "2.4");
    EXPECT_EQ(fromSI(3e-8, LengthUnit, um), "0.03");
}

// µm, mil, mm, cm and km are appended to the typed text unchanged. Inch, foot, yard and mile are
// converted to a bare number in metres, so 2 inch becomes 0.0508, and metres need no suffix.
TEST(BaseUnits, SchematicTextKeepsKnownUnitsAndConvertsTheRest)
{
    struct Case {
        const char *text;
        UnitKind kind;
        int unit;
        const char *expected;
    } cases[] = {
        {"1", LengthUnit, mile, "1609"},      {"10", LengthUnit, mil, "10mil"},   {"2", LengthUnit, inch, "0.0508"},
        {"1", LengthUnit, foot, "0.3048"},    {"1", LengthUnit, yard, "0.9144"},  {"2.5", LengthUnit, m, "2.5"},
        {"20", LengthUnit, um, "20\u00b5m"},  {"1", LengthUnit, mm, "1mm"},       {"3", LengthUnit, cm, "3cm"},
        {"0.5", LengthUnit, km, "0.5km"},     {"1", FrequencyUnit, GHz, "1GHz"},  {"50", FrequencyUnit, MHz, "50MHz"},
        {"1.0", LengthUnit, mm, "1.0mm"}, // the text as typed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(schematicText(c.text, c.kind, c.unit), QString::fromUtf8(c.expected));
    }
}

// Units are addressed by their index, so the order of the tables is part of the contract: entry 0
// is µm for lengths and Hz for frequencies.
TEST(BaseUnits, TablesAndLookups)
{
    EXPECT_EQ(unitCount(LengthUnit), 10);
    EXPECT_EQ(unitCount(FrequencyUnit), 5);
    EXPECT_EQ(unitText(LengthUnit, 0), QString::fromUtf8("\u00b5m"));
    EXPECT_EQ(unitText(LengthUnit, mile), "mile");
    EXPECT_EQ(unitText(FrequencyUnit, 0), "Hz");
    EXPECT_EQ(defaultUnitIndex(LengthUnit), mm);
    EXPECT_EQ(defaultUnitIndex(FrequencyUnit), GHz);
    // The lookup also takes the plain spelling "um", although the table shows the unit with a µ;
    // an unknown name gives -1.
    EXPECT_EQ(unitIndexOf(LengthUnit, "um"), um);
    EXPECT_EQ(unitIndexOf(LengthUnit, "inch"), inch);
    EXPECT_EQ(unitIndexOf(LengthUnit, "furlong"), -1);
    EXPECT_EQ(unitIndexOf(FrequencyUnit, "GHz"), GHz);
    // Only the part before the first blank is the value; the material's name behind it is dropped.
    EXPECT_EQ(materialValue("12.4e-8  tin"), "12.4e-8");
    const QStringList er = materialEntries(permittivityList);
    // Fatal on purpose, since the entry at index 10 is read right after it.
    ASSERT_EQ(er.size(), 19);
    EXPECT_EQ(er.first(), "9.8  alumina (Al2O3)");
    EXPECT_EQ(er[10], "3.04  epoxy resin");
    EXPECT_EQ(materialEntries(resistivityList)[3], "12.4e-8  tin");
    EXPECT_EQ(materialEntries(permeabilityList).last(), "100  C steel");
    EXPECT_EQ(materialEntries(lossTangentList).size(), 18);
}

// Three significant digits, then a space that stays even without a prefix. Values from 0.5 up to
// below 1000 keep no prefix, while 0.1 becomes "100 m". The prefix is chosen before rounding, so
// 999.9 ends as "1e+03 " and not as "1 k". Sizes beyond the table, such as 1e15 or 1e-16, are
// written plainly.
TEST(BaseFormatWithPrefix, ScalesToThePrefixOfItsThousands)
{
    struct Case {
        double x;
        const char *expected;
    } cases[] = {
        {5e-3, "5 m"},        {0.5, "0.5 "},        {2.34e10, "23.4 G"},  {1e3, "1 k"},
        {4.5e6, "4.5 M"},     {1.5e12, "1.5 T"},    {0.1, "100 m"},       {2.2e-6, "2.2 \u00b5"},
        {3e-9, "3 n"},        {4.7e-12, "4.7 p"},   {1e-15, "1 f"},       {1e15, "1e+15 "},
        {1e-16, "1e-16 "},    {999.9, "1e+03 "},    {1.0, "1 "},          {-5e-3, "-5 m"},
        {0.0, "0 "},          {1e-19, "1e-19 "},    {27570286590.25564, "27.6 G"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(TransmissionLine::formatWithPrefix(c.x), QString::fromUtf8(c.expected));
    }
}

// An infinite band limit (for example εr = 1 in a range formula) must neither
// crash nor pick a prefix.
TEST(BaseFormatWithPrefix, NonFiniteValuesAreWrittenPlainly)
{
    EXPECT_EQ(TransmissionLine::formatWithPrefix(INFINITY), "inf ");
    EXPECT_EQ(TransmissionLine::formatWithPrefix(-INFINITY), "-inf ");
    EXPECT_EQ(TransmissionLine::formatWithPrefix(NAN), "nan ");
}

// K(k)/K'(k) against the arithmetic-geometric mean, K(k) = π / (2·AGM(1, √(1−k²))).
TEST(BaseEllipticKRatio, AgreesWithArithmeticGeometricMean)
{
    // Reference value of the complete integral. The mean converges quadratically, so 60 rounds are
    // far more than double precision needs.
    auto K = [](double k) {
        double a = 1, b = std::sqrt(1 - k * k);
        for (int i = 0; i < 60; ++i) {
            // The new a is held back because the geometric mean in the next line still needs the
            // old one.
            const double an = (a + b) / 2;
            b = std::sqrt(a * b);
            a = an;
        }
        return M_PI / (2 * a);
    };
    // The moduli lie on both sides of 1/√2, two of them right next to it, where approximations for
    // the lower and the upper half have to meet.
    for (double k : {0.001, 0.05, 0.3, 0.5, 0.7, 0.7071067811865476, 0.7072, 0.8, 0.95, 0.999}) {
        SCOPED_TRACE(k);
        // K' is K of the complementary modulus √(1−k²), so one function serves both parts of the
        // ratio.
        const double exact = K(k) / K(std::sqrt(1 - k * k));
        EXPECT_LT(relErr(TransmissionLine::ellipticKRatio(k), exact), 3e-6);
    }
    // Symmetric halves: K(k)/K'(k) · K(k')/K'(k') = 1.
    EXPECT_NEAR(TransmissionLine::ellipticKRatio(0.6) * TransmissionLine::ellipticKRatio(0.8), 1.0, 1e-12);
    // At k = 1/√2 the modulus equals its complement, so the ratio is 1.
    EXPECT_NEAR(TransmissionLine::ellipticKRatio(0.7071067811865476), 1.0, 3e-6);
}

TEST(BaseConductorSurfaceResistance, ThickThinAndPerfectConductors)
{
    HeadlessRowView view;
    LinearLine line(&view);
    // The members are set directly, without any rows, because the function reads only frequency,
    // muR and rho.
    line.frequency = 1e9;
    line.muR = 1;
    line.rho = 1.72e-8;
    const double Rs = std::sqrt(1e9 * M_PI * 1.2566370614e-6 * 1.72e-8); // 8.25 mΩ
    // Much thicker than the skin depth of 2.09 µm: the plain surface resistance.
    EXPECT_NEAR(line.conductorSurfaceResistance(1e-3), Rs, 1e-12);
    // Thin conductor: the current fills it, rho/t plus half the surface resistance.
    const double t = 1e-8;
    // 1.72e-8 / 1e-8 is 1.72 Ω, and half the surface resistance adds about 0.0041 Ω.
    EXPECT_NEAR(line.conductorSurfaceResistance(t), 1.72e-8 / t + Rs / 2, 1e-4);
    // Below the floor of 0.1 nm the thickness counts as 0.1 nm.
    EXPECT_DOUBLE_EQ(line.conductorSurfaceResistance(0), line.conductorSurfaceResistance(1e-10));
    // The floor also catches a negative thickness, which would otherwise turn the resistance
    // negative.
    EXPECT_DOUBLE_EQ(line.conductorSurfaceResistance(-1), line.conductorSurfaceResistance(1e-10));
    // At zero frequency the whole cross section carries the current.
    line.frequency = 0;
    // The surface resistance vanishes at zero frequency and rho/t remains, about 0.49 mΩ for 35
    // µm.
    EXPECT_DOUBLE_EQ(line.conductorSurfaceResistance(35e-6), 1.72e-8 / 35e-6);
    // The frequency is restored first, so the zeros below come from the resistivity alone. A tiny
    // value such as 1e-31 counts as a perfect conductor just like 0.
    line.frequency = 1e9;
    line.rho = 1e-31;
    EXPECT_EQ(line.conductorSurfaceResistance(35e-6), 0);
    line.rho = 0;
    EXPECT_EQ(line.conductorSurfaceResistance(35e-6), 0);
}

// Follows one view through several setupGui() calls, because what a row shows depends on its name
// and text from before the call.
TEST(BaseParameterRows, TypeDefaultsAndVisibility)
{
    Bench<LinearLine> b;
    const HeadlessRowView &v = b.view;
    EXPECT_EQ(b.param(6), "20");
    EXPECT_EQ(b.param(11), "0.5");
    EXPECT_TRUE(v.parameters[6].unitVisible);
    EXPECT_FALSE(v.parameters[8].nameVisible);
    EXPECT_FALSE(v.parameters[8].fieldVisible);
    EXPECT_FALSE(v.parameters[8].unitVisible);
    EXPECT_TRUE(v.parameters[10].choiceVisible);
    EXPECT_TRUE(v.parameters[10].choiceChecked); // one dimension is always marked
    EXPECT_TRUE(v.parameters[11].choiceVisible);
    EXPECT_FALSE(v.parameters[12].unitVisible);
    EXPECT_FALSE(v.parameters[12].choiceVisible);
    EXPECT_EQ(v.results[1].name, "eps: ");
    EXPECT_FALSE(v.results[4].visible);
    EXPECT_FALSE(v.rf[2].visible);

    // Switching types keeps what was typed into rows that keep their name
    // (W in row 10, and the shared rows); a row that changes its meaning, or
    // is shown again after another type hid it under another name, gets the
    // type's default.
    b.set(6, "35").set(10, "2.5").set(0, "7").set(1, "4.5").set(5, "2").set(13, "42");
    // A second type on the same view, as when the user switches. It also calls row 10 "W", so the
    // typed 2.5 has to survive.
    PairLine other(&b.view);
    other.setupGui();
    EXPECT_EQ(b.param(10), "2.5");
    // Plays a type that used row 6 under another name. When "T" comes back the typed 35 is gone
    // and the default 20 returns.
    b.view.setParameterName(6, "mu", "");
    b.model->setupGui();
    EXPECT_EQ(b.param(6), "20");
    EXPECT_EQ(b.param(10), "2.5");
    EXPECT_EQ(b.param(11), "0.5");
    for (const auto &[row, text] : {std::pair{0, "7"}, std::pair{1, "4.5"}, std::pair{5, "2"}, std::pair{13, "42"}})
        EXPECT_EQ(b.param(row), text) << row;
    // An empty field always gets the default.
    b.set(10, "");
    other.setupGui();
    EXPECT_EQ(b.param(10), "1");
}

TEST(BaseCalculatePass, ReadsRowsThroughUnitsAndWritesResults)
{
    Bench<LinearLine> b;
    // Each value goes through another unit, so a row read with the wrong one would be off by
    // powers of ten: 40 mil are 1.016 mm and give 50.8 Ω.
    b.set(0, "2", GHz).set(10, "40", mil).set(13, "0.5", m).set(5, "0").calculate();
    const LinearLine &m = *b.model;
    EXPECT_DOUBLE_EQ(m.frequency, 2e9);
    EXPECT_DOUBLE_EQ(m.width, 40 * 2.54e-5);
    EXPECT_DOUBLE_EQ(m.length, 0.5);
    // These rows were not touched, so the values are the defaults of the shared material rows.
    EXPECT_DOUBLE_EQ(m.epsR, 9.8);
    EXPECT_DOUBLE_EQ(m.tanD, 2e-4);
    EXPECT_DOUBLE_EQ(m.rho, 1.72e-8);
    EXPECT_DOUBLE_EQ(m.muR, 0.999994);
    EXPECT_DOUBLE_EQ(m.skinDepth, std::sqrt(1.72e-8 / (2e9 * M_PI * 0.999994 * 1.2566370614e-6)));
    EXPECT_EQ(b.rf(0), QString::number(50.0 * 40 * 2.54e-5 / 1e-3, 'g', 6));
    // The angle is not reduced to one turn: 0.5 m at 2 GHz gives about 2401.66 degrees.
    EXPECT_EQ(b.rf(1), QString::number(2 * 0.5 * 360 * 2e9 / 299792458.0, 'g', 6));
    // Row 10 in mil: the skin depth is shown in mil, 1.47596 µm = 0.0581081 mil.
    EXPECT_EQ(b.result(0), "0.0581081 mil");
    EXPECT_EQ(b.result(1), "4");
    // No roughness: α·20/ln10·L.
    EXPECT_EQ(b.result(2), "4.34294 dB");
    EXPECT_EQ(b.result(3), "2.17147 dB");
}

// The unit of the skin depth follows the system of the width's unit: mil for inch and mile,
// otherwise µm, or mm from 0.1 mm on. At 1 kHz the depth is 1000 times that at 1 GHz, the root of
// the frequency ratio.
TEST(BaseCalculatePass, SkinDepthTextAndRoughnessFactor)
{
    struct Case {
        const char *f;
        int fUnit, wUnit;
        const char *rough;
        const char *skin, *conductor;
    } cases[] = {
        // δ = 2.0873 µm at 1 GHz; roughness 0.1 µm: K = 1 + ln(1 + 0.04/2.0873).
        {"1", GHz, mm, "0.1", "2.0873 \u00b5m", "0.885077 dB"},
        {"1", GHz, um, "0", "2.0873 \u00b5m", "0.868589 dB"},
        {"1", kHz, cm, "0", "2.0873 mm", "0.868589 dB"}, // δ ≥ 0.1 mm switches to mm
        {"1", GHz, inch, "0", "0.0821773 mil", "0.868589 dB"},
        {"1", GHz, mile, "0", "0.0821773 mil", "0.868589 dB"},
        {"0", GHz, mm, "0.1", "inf mm", "0.868589 dB"}, // no frequency: roughness factor 1
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.skin);
        Bench<LinearLine> b;
        // Without roughness the loss is 1 * 8.68589 * 0.1 m = 0.868589 dB. With 0.1 µm the factor
        // is 1 + ln(1.01916) = 1.01898, which gives 0.885077 dB.
        b.set(0, c.f, c.fUnit).set(10, "1", c.wUnit).set(5, c.rough, um).calculate();
        EXPECT_EQ(b.result(0), QString::fromUtf8(c.skin));
        EXPECT_EQ(b.result(2), c.conductor);
    }
}

// The model is linear, so the right width is known: 75 Ω needs 1.5 mm. The value 50 is already met
// by the starting width and covers a target without any distance to go.
TEST(BaseSynthesisPass, SecantIterationFindsTheWidth)
{
    for (double z : {10.0, 50.0, 75.0, 333.0}) {
        SCOPED_TRACE(z);
        Bench<LinearLine> b;
        // Synthesis starts from a finished calculation, which supplies the first width.
        b.calculate();
        b.synthesize(0, QString::number(z));
        EXPECT_NEAR(b.model->z0, z, 1e-5);
        EXPECT_NEAR(b.model->width, z / 50.0 * 1e-3, 1e-9);
        EXPECT_EQ(b.param(10), QString::number(z / 50.0, 'g', 6));
        EXPECT_EQ(b.rf(0), QString::number(z)); // the field being edited keeps its text
        // L follows the new angle with the same εeff.
        EXPECT_EQ(b.rf(1), QString::number(b.model->angle, 'g', 6));
    }
}

TEST(BaseSynthesisPass, StopsAfterItsPassLimit)
{
    Bench<LinearLine> b;
    b.calculate();
    // Reset after the first calculation, so only the evaluations of the synthesis are counted.
    b.model->analyses = 0;
    b.synthesize(0, "-50"); // no positive width gives a negative impedance
    // Allows 101 passes with two evaluations each and one more at the end, 203 in all. Without a
    // limit this target would keep the iteration running forever.
    EXPECT_LE(b.model->analyses, 2 * 101 + 1);
    // Even without a solution the width has to remain a usable number, since it goes back into the
    // row.
    EXPECT_GT(b.model->width, 0);
    EXPECT_TRUE(std::isfinite(b.model->width));
}

// Editing the angle must not start the width iteration: width and impedance keep their texts and
// only row 13 is solved for.
TEST(BaseSynthesisPass, AngleChangesOnlyTheLength)
{
    Bench<LinearLine> b;
    b.set(0, "1", GHz).calculate();
    b.synthesize(1, "90");
    // λ/4 in εeff = 4 at 1 GHz: 37.4741 mm.
    EXPECT_EQ(b.param(13), "37.4741");
    EXPECT_EQ(b.param(10), "1");
    EXPECT_EQ(b.rf(0), "50");
    EXPECT_EQ(b.rf(1), "90");
}

TEST(BaseSynthesisPass, CoupledLinesUseTheModeRows)
{
    Bench<PairLine> b;
    EXPECT_TRUE(b.model->isCoupled());
    b.set(0, "1", GHz).calculate();
    EXPECT_EQ(b.rf(0), "100");
    EXPECT_EQ(b.rf(1), "50");
    EXPECT_EQ(b.rf(2), QString::number(2 * 0.1 * 360 * 1e9 / 299792458.0, 'g', 6));
    EXPECT_EQ(b.result(1), "4");
    EXPECT_EQ(b.result(2), "2");
    EXPECT_EQ(b.result(5), QString::number(3 * 20 / std::log(10.0) * 0.1, 'g', 6) + " dB");

    b.view.setRfText(1, "75"); // this pair's odd mode is always half the even one
    b.synthesize(0, "150");
    EXPECT_EQ(b.param(10), "1.5");
    EXPECT_EQ(b.rf(1), "75"); // only the angle rows are rewritten

    // The odd angle row sets the length from the odd permittivity and updates the even angle.
    b.synthesize(3, "90");
    const double L = 299792458.0 / 1e9 / std::sqrt(2.0) / 4;
    EXPECT_EQ(b.param(13), QString::number(L * 1e3, 'g', 6));
    EXPECT_EQ(b.rf(2), QString::number(90 * std::sqrt(2.0), 'g', 6));
    b.synthesize(2, "90");
    EXPECT_EQ(b.param(13), QString::number(L * std::sqrt(2.0) / 2 * 1e3, 'g', 6));
}

// A type that does not override createSchematic() answers with this sentence for either argument.
// setupGui() is not called, so the answer must not depend on any row.
TEST(BaseSchematic, BaseHasNone)
{
    HeadlessRowView view;
    LinearLine line(&view);
    EXPECT_EQ(line.createSchematic(true), "No Schematic for this transmission line type available.");
    EXPECT_EQ(line.createSchematic(false), "No Schematic for this transmission line type available.");
}
