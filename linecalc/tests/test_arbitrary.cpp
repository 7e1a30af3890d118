// The arbitrary line model: its rows, the rescaling of stored results on later
// edits, the schematic, failed calculations and the examples file.
#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <vector>

#include "arbitraryline.h"
#include "headlessrowview.h"

namespace {

// The fixture drives an arbitrary line against a headless view, following the window's path: a
// definition text is parsed, meshed and solved, and the results are checked both as the line's
// numbers and as the texts in the view's rows. Later edits go through calculate instead, which
// rescales the stored results without solving again. The view is declared before the line because
// the line is constructed with its address. Further down, the shipped examples file is split into
// single examples, and each takes the same path with a view and line of its own.
struct Arbitrary : ::testing::Test {
    HeadlessRowView view;
    ArbitraryLine line{&view};

    void SetUp() override { line.setupGui(); }

    // What the Calculate button does.
    double calculateDefinition(const QString &text)
    {
        // The order matters: the mesh is built from the parsed shapes, and parsing also decides
        // whether the line is differential. RF row 2 is visible only in the differential layout,
        // so comparing the two calls setupGui just when the layout has to change, before solve
        // fills the rows.
        const QString error = line.parseDefinition(text, false);
        // EXPECT rather than ASSERT, since ASSERT needs a function returning void; after a parse
        // error the helper therefore carries on.
        EXPECT_EQ(error, QString());
        line.buildMesh();
        if (line.isDifferential != view.isRfVisible(2))
            line.setupGui();
        return line.solve();
    }
    // Takes the text before the first space, so "12.5 pF" gives 12.5. A text that does not start
    // with a number gives 0.
    double number(const QString &text) { return text.section(' ', 0, 0).toDouble(); }
};

// Two strips 0.8 mm wide (0.95 - 0.15) with a 0.3 mm gap, mirrored about x = 0 on top of a 0.5 mm
// substrate, with ground along its lower edge. Having both a posSignal and a negSignal makes the
// line differential.
const QString pair = "unit mm\n"
                     "air: 1 0 azure -8/0.5 8/0.5 8/8 -8/8\n"
                     "p: posSignal 1.7e-8 red -0.95/0.5 -0.15/0.5\n"
                     "n: negSignal 1.7e-8 red 0.15/0.5 0.95/0.5\n"
                     "sub: 4.4 0.02 gray -8/0 8/0 8/0.5 -8/0.5\n"
                     "g: gnd 1.7e-8 orange -8/0 8/0\n";

TEST_F(Arbitrary, SingleDisplay)
{
    EXPECT_EQ(view.pictureTitle, "Arbitrary Cross Section");
    EXPECT_TRUE(view.picture.isNull());
    // The view holds the addresses of the line's own rectangle and polygons, not copies, so they
    // are valid only while the line lives.
    EXPECT_EQ(view.domain, &line.boundingRect);
    EXPECT_EQ(view.shapes, &line.polygons);
    for (int row : {6, 10, 11, 12}) {
        EXPECT_FALSE(view.parameters[row].nameVisible) << row;
        EXPECT_FALSE(view.parameters[row].fieldVisible) << row;
        EXPECT_FALSE(view.parameters[row].unitVisible) << row;
    }
    EXPECT_TRUE(view.parameters[rows::length].fieldVisible);
    EXPECT_EQ(view.rf[0].name, "Z0");
    EXPECT_EQ(view.rf[0].unit, QString::fromUtf8("\u03a9"));
    EXPECT_EQ(view.rf[1].name, "Angle");
    EXPECT_EQ(view.rf[1].unit, "degree");
    EXPECT_FALSE(view.isRfVisible(2));
    EXPECT_FALSE(view.isRfVisible(3));
    EXPECT_EQ(view.results[1].name, QString::fromUtf8("effective \u03b5<sub>r</sub>: "));
    EXPECT_EQ(view.results[4].name, "Capacitance: ");
    EXPECT_EQ(view.results[5].name, "Inductance: ");
    // Row 6 belongs to the odd mode's dielectric losses and appears only in the differential
    // layout.
    EXPECT_FALSE(view.results[6].visible);
    // muR = 1 is the model's own; the shared row keeps the other types' value.
    EXPECT_EQ(view.parameters[rows::permeability].text, "0.999994");
    EXPECT_EQ(line.muR, 1);
    EXPECT_EQ(line.pictureResource(), ":/pictures/arbitrary.png");
}

TEST_F(Arbitrary, DifferentialDisplayAfterTheNextCalculation)
{
    // Starting with a single line makes the second calculation a real switch of layout on the same
    // view.
    calculateDefinition(ArbitraryLine::defaultDefinition());
    EXPECT_FALSE(line.isCoupled());

    calculateDefinition(pair);
    ASSERT_TRUE(line.isDifferential);
    EXPECT_TRUE(line.isCoupled());
    EXPECT_EQ(view.rf[0].name, "Z_even = 2*Z_common");
    EXPECT_EQ(view.rf[1].name, "Z_odd = Z_diff / 2");
    EXPECT_EQ(view.rf[2].name, "Angle even");
    EXPECT_EQ(view.rf[3].toolTip, "Electrical Length of Odd Mode");
    EXPECT_EQ(view.results[1].name, QString::fromUtf8("\u03b5_r,eff,even: "));
    EXPECT_EQ(view.results[6].name, "Dielectric Losses odd: ");
    EXPECT_TRUE(view.results[6].visible);

    // Both impedances come first and both angles after them, so rows 1 and 2 change meaning
    // against the single layout only in what they show, not in their index. Texts are compared
    // exactly, at six significant digits.
    EXPECT_EQ(view.rf[0].text, QString::number(line.zEven, 'g', 6));
    EXPECT_EQ(view.rf[1].text, QString::number(line.zOdd, 'g', 6));
    EXPECT_EQ(view.rf[2].text, QString::number(line.angleEven, 'g', 6));
    EXPECT_EQ(view.rf[3].text, QString::number(line.angleOdd, 'g', 6));
    EXPECT_EQ(view.results[1].text, QString::number(line.epsEffEven, 'g', 6));
    EXPECT_EQ(view.results[2].text, QString::number(line.epsEffOdd, 'g', 6));
    EXPECT_GT(line.alphaCEven, 0);
    EXPECT_GT(line.alphaDOdd, 0);

    // The electrical lengths follow from the mode permittivities.
    const double f = line.frequency, l = line.length;
    // Length is in metres and frequency in Hz. A permittivity of 4 over 0.1 m at 1 GHz would give
    // 2 * 0.1 * 360 * 1e9 / 299792458, about 240.17 degrees.
    EXPECT_NEAR(line.angleOdd, std::sqrt(line.epsEffOdd) * l * 360 * f / 299792458.0, 1e-9);
}

TEST_F(Arbitrary, EditsOfFrequencyAndLengthRescaleWithoutSolving)
{
    calculateDefinition(ArbitraryLine::defaultDefinition());
    const double z0 = line.z0, eps = line.epsEff, angle = line.angle, ad = line.alphaD, ac = line.alphaC;
    const double pf = number(view.results[4].text), nh = number(view.results[5].text);
    EXPECT_EQ(view.rf[0].text, QString::number(z0, 'g', 6));
    // Capacitance and inductance of the 100 mm line.
    EXPECT_NEAR(pf, line.capacitance * 8.854187817e-12 * 0.1 * 1e12, 1e-4 * pf);
    // The stored capacitance is relative to the vacuum permittivity, and the inductance follows as
    // Z0² * C. With 50 Ω and 100 pF/m, 0.1 m would show 10 pF and 25 nH. The tolerance is relative
    // because the values are read back from rounded text.
    EXPECT_NEAR(nh, z0 * z0 * line.capacitance * 8.854187817e-12 * 0.1 * 1e9, 1e-4 * nh);

    // Drawing another cross section must not change the stored results.
    ASSERT_EQ(line.parseDefinition("x: 2 0 gray 0/0 1/0 1/1\n", true), QString());

    view.parameters[rows::frequency].text = "2";
    line.calculate();
    EXPECT_EQ(line.z0, z0);
    EXPECT_EQ(line.epsEff, eps);
    // At twice the frequency the angle and the dielectric loss double, while the conductor loss
    // grows by √2, as the skin depth shrinks with the root of the frequency. Impedance and
    // permittivity stay exactly equal, which shows that nothing was solved again.
    EXPECT_NEAR(line.angle, 2 * angle, 1e-9 * angle);
    EXPECT_NEAR(line.alphaD, 2 * ad, 1e-9 * ad);
    EXPECT_NEAR(line.alphaC, std::sqrt(2.0) * ac, 1e-9 * ac);
    EXPECT_EQ(view.rf[0].text, QString::number(z0, 'g', 6));
    EXPECT_EQ(view.rf[1].text, QString::number(line.angle, 'g', 6));
    EXPECT_NEAR(number(view.results[4].text), pf, 1e-5 * pf); // capacitance: length only
    EXPECT_NEAR(number(view.results[5].text), nh, 1e-5 * nh);

    view.parameters[rows::length].text = "200";
    line.calculate();
    // Four times the first angle: the doubled frequency is still in its row and the length doubles
    // as well.
    EXPECT_NEAR(line.angle, 4 * angle, 1e-9 * angle);
    EXPECT_NEAR(number(view.results[4].text), 2 * pf, 1e-5 * pf);
    EXPECT_NEAR(number(view.results[5].text), 2 * nh, 1e-5 * nh);
    // Losses over the line in dB: alpha * 20/ln(10) * L, roughness 0 from the definition.
    EXPECT_EQ(view.results[3].text, QString::number(line.alphaD * 20 / std::log(10.0) * 0.2, 'g', 6) + " dB");
    // 20/ln(10) is about 8.68589 dB per neper. An alpha of 0.1 Np/m over 0.2 m would read
    // "0.173718 dB".
    EXPECT_EQ(view.results[2].text, QString::number(line.alphaC * 20 / std::log(10.0) * 0.2, 'g', 6) + " dB");
}

TEST_F(Arbitrary, RoughnessLineRaisesTheConductorLoss)
{
    calculateDefinition(ArbitraryLine::defaultDefinition());
    const double smooth = number(view.results[2].text);
    // Only the roughness line differs from the first definition, so the ratio of the two losses is
    // the roughness factor alone.
    calculateDefinition("roughness 1e-6\n" + ArbitraryLine::defaultDefinition());
    line.calculate(); // the row now holds 1 µm
    // With a skin depth of 2 µm, for instance, the factor would be 1 + ln(1.2), about 1.182; at
    // roughness 0 it is 1.
    const double k = 1 + std::log(1 + 0.4 * 1e-6 / line.skinDepth);
    EXPECT_NEAR(number(view.results[2].text), smooth * k, 2e-6);
}

TEST_F(Arbitrary, Schematic)
{
    calculateDefinition(ArbitraryLine::defaultDefinition());
    // The component carries the impedance as shown in the row, already rounded to six digits, so
    // the expected text is built from the row and not from line.z0.
    const QString rf0 = view.rf[0].text;
    // Loss goes into the schematic per metre, both kinds added, because the length is a separate
    // property there.
    const double dbPerMetre = (line.alphaC + line.alphaD) * 20 / std::log(10.0);
    const QString component = QString("TLIN TL1 1 180 100 -26 20 0 \"%1\"1\"0.1\"1\"%2 dB\"1\n")
                                  .arg(rf0.toDouble(), 0, 'g', 6)
                                  .arg(dbPerMetre, 0, 'g', 6);
    EXPECT_EQ(line.createSchematic(false),
              "<Brevanta Schematic 6.0>\n<Components>\n" + component + "</Components>\n<Wires>\n</Wires>\n");
    const QString full = line.createSchematic(true);
    EXPECT_TRUE(full.startsWith("<Brevanta Schematic 6.0>\n<Components>\n"
                                ".SP SP1 1 90 280 0 9 0 \"log\"1\"0.1 GHz\"1\"10 GHz\"1\"201\"1\"no\"0\"1\"0\"2\"0\n"
                                "Pac P1 1 90 150 -74 -26 0 \"1\"1\"50\"1\n"));
    EXPECT_TRUE(full.contains(component));
    // The line sits at x = 180 with its ends at 150 and 210; the wires lead from these to x = 90
    // and x = 270 and down to the ports.
    EXPECT_TRUE(full.endsWith("<Wires>\n90 100 150 100\n90 100 90 120\n210 100 270 100\n270 100 270 120\n</Wires>\n"));
}

TEST_F(Arbitrary, FailedCalculationsKeepThePreviousResults)
{
    calculateDefinition(ArbitraryLine::defaultDefinition());
    const double z0 = line.z0, eps = line.epsEff;
    const QString rf0 = view.rf[0].text, res1 = view.results[1].text;

    const struct {
        const char *text;
        const char *message;
    } cases[] = {
        // The signal conductor touches no dielectric block.
        {"air: 1 0 azure 0/0 4/0 4/4 0/4\ns: signal 0 red 10/10 11/10\ng: gnd 0 orange 0/0 4/0\n",
         "The conductors carry no charge"},
        // A repeated point makes an element of zero length.
        {"air: 1 0 azure 0/0 4/0 4/0 4/4 0/4\ns: signal 0 red 1/4 2/4\ng: gnd 0 orange 0/0 4/0\n",
         "cannot be solved (zero pivot"},
        {"mesh 10 1e-7\nair: 1 0 azure 0/0 4/0 4/4 0/4\ns: signal 0 red 1/4 2/4\ng: gnd 0 orange 0/0 4/0\n",
         "more than 40000 elements"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Each definition must parse without an error, so that the failure comes from the later
        // steps.
        ASSERT_EQ(line.parseDefinition(c.text, false), QString());
        line.buildMesh();
        // A failed solve returns 0 and gives its reason in calculationError; stored results and
        // rows stay as they were.
        EXPECT_EQ(line.solve(), 0);
        EXPECT_TRUE(line.calculationError.contains(c.message)) << line.calculationError.toStdString();
        EXPECT_EQ(line.z0, z0);
        EXPECT_EQ(line.epsEff, eps);
        EXPECT_EQ(view.rf[0].text, rf0);
        EXPECT_EQ(view.results[1].text, res1);
        // The system matrix must be released on the failing paths too.
        EXPECT_FALSE(line.solver.systemBuffer);
    }
}

#if defined(__SANITIZE_ADDRESS__)
#define LINECALC_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The check is nested because a compiler without __has_feature could not parse the call in the
// same condition.
#define LINECALC_ASAN 1
#endif
#endif

TEST_F(Arbitrary, SystemMemoryThatCannotBeObtainedIsReported)
{
#ifdef LINECALC_ASAN
    GTEST_SKIP() << "AddressSanitizer aborts on impossible allocations instead of failing them";
#else
    calculateDefinition(ArbitraryLine::defaultDefinition());
    const double z0 = line.z0;
    const QString rf0 = view.rf[0].text;
    // Set after meshing, so solve takes this count as it stands: 16 * 1e8 * 1e8 is about 1.6e17
    // bytes.
    line.solver.unknownCount = 100000000; // 16 * N * (N + 2) bytes: far beyond any memory
    EXPECT_EQ(line.solve(), 0);
    EXPECT_TRUE(line.calculationError.contains("100000000")) << line.calculationError.toStdString();
    EXPECT_EQ(line.z0, z0);
    EXPECT_EQ(view.rf[0].text, rf0);
#endif
}

TEST_F(Arbitrary, ValuesForScripts)
{
    calculateDefinition(ArbitraryLine::defaultDefinition());
    TransmissionLine::ValueList values;
    line.values(values);
    auto value = [&](const char *name) {
        for (const auto &v : values)
            if (v.first == name)
                return v.second;
        // NaN equals nothing and lies within no tolerance, so a missing name fails its check.
        return std::nan("");
    };
    EXPECT_EQ(value("z0"), line.z0);
    // An exact count pins the mesh of the default definition; changing either the meshing or that
    // definition changes it.
    EXPECT_EQ(value("unknownCount"), 778);
    EXPECT_NEAR(value("elementSize"), 0.105e-3, 1e-15);
    EXPECT_NEAR(value("capacitance"), line.capacitance * 8.854187817e-12, 1e-20);
    EXPECT_NEAR(value("inductance"), line.z0 * line.z0 * value("capacitance"), 1e-15);
}

// The examples file as the window reads it: an example starts at every line feed,
// line feed, "%"; its name is the rest of that line.
struct Example {
    QString name, text;
};

std::vector<Example> shippedExamples()
{
    std::vector<Example> examples;
    QFile file(QString(LINECALC_BIN_DIR) + "/transmissionlines.txt");
    // An unreadable file gives an empty list. The per-example tests then have no instances, and
    // the name checks below are what fails.
    if (!file.open(QIODevice::ReadOnly))
        return examples;
    const QString all = QString::fromUtf8(file.readAll());
    for (qsizetype pos = all.indexOf("\n\n%"); pos >= 0;) {
        // Skipping the two line feeds puts start on the "%". In "A\n\n%B\nx\n\n%C" pos is 1, start
        // 3 and next 7, which gives the text "%B\nx" and the name "B". Without a next match, mid
        // takes the rest of the file.
        const qsizetype start = pos + 2, next = all.indexOf("\n\n%", start);
        const QString text = all.mid(start, next < 0 ? -1 : next - start);
        examples.push_back({text.section('\n', 0, 0).mid(1), text});
        pos = next;
    }
    return examples;
}

TEST(ExamplesFile, HoldsTheExamplesAUserStartsFrom)
{
    QStringList names;
    for (const Example &e : shippedExamples())
        names << e.name;
    EXPECT_GE(names.size(), 8);
    for (const char *wanted : {"Microstrip line", "Embedded microstrip", "Covered microstrip", "Stripline",
                               "Coplanar waveguide with backside metal", "Edge-coupled differential pair over ground",
                               "Broadside-coupled pair", "Two-wire line without ground",
                               "Coaxial line drawn as polygons"})
        EXPECT_TRUE(names.contains(wanted)) << wanted;
}

struct ShippedExample : ::testing::TestWithParam<int> {};

TEST_P(ShippedExample, ParsesAndSolvesWithoutWarning)
{
    const std::vector<Example> examples = shippedExamples();
    ASSERT_LT(size_t(GetParam()), examples.size());
    const Example &example = examples[GetParam()];
    SCOPED_TRACE(example.name.toStdString());
    HeadlessRowView view;
    ArbitraryLine line(&view);
    line.setupGui();
    ASSERT_EQ(line.parseDefinition(example.text, false), QString());
    line.buildMesh();
    // A new view starts in the single layout, so only a differential example needs the second
    // setupGui.
    if (line.isDifferential)
        line.setupGui();
    const double border = line.solve();
    // Checked along with the border value, because the 0 from a failed solve would pass the limit
    // of 0.18.
    EXPECT_EQ(line.calculationError, QString());
    EXPECT_LE(border, 0.18);
    if (line.isDifferential) {
        EXPECT_GT(line.zEven, line.zOdd);
        EXPECT_GT(line.zOdd, 5);
        EXPECT_GE(line.epsEffEven, 1);
    } else {
        EXPECT_GT(line.z0, 20);
        EXPECT_LT(line.z0, 300);
        // The small slack allows for rounding where the field is all in air and the permittivity
        // is 1.
        EXPECT_GE(line.epsEff, 1 - 1e-9);
    }
}

// The file is read once more while the tests are registered, which gives every example a test of
// its own, numbered by its place in the file.
INSTANTIATE_TEST_SUITE_P(Shipped, ShippedExample, ::testing::Range(0, int(shippedExamples().size())));

} // namespace
