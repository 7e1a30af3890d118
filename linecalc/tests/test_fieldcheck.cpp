// Field-solver check: the closed forms against the boundary element solution of the
// same cross section, built from the model's rows.
#include <gtest/gtest.h>

#include <cmath>

#include "arbitraryline.h"
#include "coaxialcable.h"
#include "coupledmicrostrip.h"
#include "fieldcheck.h"
#include "linetypes.h"
#include "microstrip.h"
#include "modelharness.h"
#include "stripline.h"
#include "twistedpair.h"

using namespace harness;

namespace {

constexpr double pi = 3.141592653589793;

// The model of a type by its command-line name, set up and calculated with some rows typed.
struct Line {
    HeadlessRowView view;
    std::unique_ptr<TransmissionLine> model;
    Line(const char *type, std::initializer_list<std::pair<const char *, const char *>> values)
    {
        for (const LineType &t : lineTypes())
            if (QString(t.name) == type)
                model = t.create(&view);
        if (!model)
            return;
        model->setupGui();
        for (const auto &[name, text] : values)
            for (int r = 0; r < rows::parameterCount; ++r)
                if (view.parameters[r].name == name)
                    view.setParameterText(r, text);
        model->calculate();
    }
};

double agm(double a, double b)
{
    for (int i = 0; i < 60; ++i) {
        const double m = 0.5 * (a + b);
        b = std::sqrt(a * b);
        a = m;
    }
    return a;
}

// Complete elliptic integral of the first kind.
double ellipticK(double k) { return pi / (2 * agm(1, std::sqrt(1 - k * k))); }

} // namespace

// Microstrip and stripline: the closed forms are accurate, so the check agrees within 0.5 %.
TEST(FieldCheck, MicrostripAndStriplineAgreeWithTheClosedForm)
{
    struct Case {
        const char *type;
        std::initializer_list<std::pair<const char *, const char *>> values;
    } cases[] = {
        {"microstrip", {}},
        {"microstrip", {{"W", "3"}, {"H", "1.6"}, {"T", "35"}}},
        {"microstrip", {{"W", "0.3"}, {"H", "0.635"}, {"T", "0"}}},
        {"microstrip", {{"W", "0.15"}, {"H", "0.2"}, {"T", "35"}}},
        {"stripline", {}},
        {"stripline", {{"T", "100"}, {"W", "0.5"}, {"h", "0.45"}}},
        {"stripline", {{"H", "1.6"}, {"h", "0.7825"}, {"T", "35"}, {"W", "0.15"}}},
    };
    for (const Case &c : cases) {
        Line line(c.type, c.values);
        ASSERT_TRUE(line.model);
        SCOPED_TRACE(std::string(c.type) + " W " + line.view.parameters[10].text.toStdString());
        const fieldcheck::Check check = fieldcheck::run(*line.model);
        ASSERT_TRUE(check.error.isEmpty()) << check.error.toStdString();
        EXPECT_FALSE(check.coupled);
        EXPECT_FALSE(check.borderWarning);
        EXPECT_LT(std::fabs(check.zDifference(0)), 0.5);
        EXPECT_LT(std::fabs(check.epsDifference(0)), 0.5);
        EXPECT_NEAR(check.z[0], check.closedZ[0], 0.005 * check.z[0]);
    }
}

// The solver itself against exact results: a centred strip of zero thickness (Cohn's
// conformal mapping) and a coaxial line.
TEST(FieldCheck, SolutionMatchesExactImpedances)
{
    {
        Line line("stripline", {{"T", "0"}, {"H", "2"}, {"h", "1"}, {"W", "1"}});
        const fieldcheck::Check c = fieldcheck::run(*line.model);
        ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();
        const double k = 1 / std::cosh(pi * 1.0 / (2 * 2.0));
        const double exact = 30 * pi / std::sqrt(9.8) * ellipticK(k) / ellipticK(std::sqrt(1 - k * k));
        EXPECT_LT(relErr(c.z[0], exact), 0.002);
    }
    {
        Line line("coax", {{"d<sub>in</sub>", "1"}, {"d<sub>out</sub>", "3.5"}});
        const fieldcheck::Check c = fieldcheck::run(*line.model);
        ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();
        const double exact = 376.73031346958504 / (2 * pi) / std::sqrt(9.8) * std::log(3.5);
        EXPECT_LT(relErr(c.z[0], exact), 0.002);
        EXPECT_EQ(c.border, 0); // a closed domain
    }
}

// Coupled microstrip with 35 µm strips: the published form's odd-mode permittivity is
// several percent too high; the check shows it, while the even mode agrees.
TEST(FieldCheck, CoupledMicrostripThickStripsShowTheOddModeError)
{
    Line line("coupled-microstrip", {{"T", "35"}, {"W", "0.3"}, {"S", "0.1"}, {"H", "0.5"}});
    line.view.setParameterText(rows::permittivity, "4.4");
    line.model->calculate();
    const fieldcheck::Check c = fieldcheck::run(*line.model);
    ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();
    ASSERT_TRUE(c.coupled);
    EXPECT_GT(c.epsDifference(1), 5.0); // closed form above the field solution
    EXPECT_LT(std::fabs(c.epsDifference(0)), 3.0);
    EXPECT_LT(std::fabs(c.zDifference(0)), 2.0);
    EXPECT_GT(c.z[0], c.z[1]);
}

// Every type the solver can represent gives a definition that parses, and a result.
TEST(FieldCheck, EveryRepresentableTypeSolves)
{
    int supported = 0;
    for (const LineType &t : lineTypes()) {
        Line line(t.name, {});
        SCOPED_TRACE(t.name);
        const bool expected = QStringList({"microstrip", "coupled-microstrip", "stripline", "coupled-stripline",
                                           "coplanar", "coplanar-backside", "coupled-coplanar",
                                           "coupled-coplanar-backside", "coax", "twisted-pair"})
                                  .contains(t.name);
        EXPECT_EQ(fieldcheck::supports(*line.model), expected);
        if (!expected)
            continue;
        ++supported;
        const double z0 = line.model->z0, zOdd = line.model->zOdd, eps = line.model->epsEff;
        const fieldcheck::Check c = fieldcheck::run(*line.model);
        ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();
        EXPECT_EQ(c.coupled, line.model->isCoupled());
        for (int mode = 0; mode < (c.coupled ? 2 : 1); ++mode) {
            EXPECT_GT(c.z[mode], 0);
            EXPECT_GE(c.epsEff[mode], 1.0);
            // Published models, but none of them tens of percent off at its first-start rows.
            EXPECT_LT(std::fabs(c.zDifference(mode)), 15.0) << mode;
        }
        // The model is left as it was (the closed form is taken at a low frequency in between).
        EXPECT_EQ(line.model->z0, z0);
        EXPECT_EQ(line.model->zOdd, zOdd);
        EXPECT_EQ(line.model->epsEff, eps);
        // The definition opens as an arbitrary cross section with the same result.
        HeadlessRowView view;
        ArbitraryLine arbitrary(&view);
        arbitrary.setupGui();
        ASSERT_TRUE(arbitrary.parseDefinition(c.definition, false).isEmpty());
        arbitrary.buildMesh();
        arbitrary.calculate();
        arbitrary.solve();
        EXPECT_EQ(arbitrary.isDifferential ? arbitrary.zOdd : arbitrary.z0, c.z[c.coupled ? 1 : 0]);
    }
    EXPECT_EQ(supported, 10);
}

TEST(FieldCheck, UnusableGeometryIsReported)
{
    struct Case {
        const char *type;
        std::initializer_list<std::pair<const char *, const char *>> values;
    } cases[] = {
        {"stripline", {{"h", "1"}}}, // no room below the strip
        {"microstrip", {{"W", "0"}}},
        {"coax", {{"d<sub>in</sub>", "2"}}}, // inner conductor larger than the insulation
        {"coupled-stripline", {{"S", "-1"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        Line line(c.type, c.values);
        const fieldcheck::Check check = fieldcheck::run(*line.model);
        EXPECT_FALSE(check.error.isEmpty());
        EXPECT_TRUE(check.definition.isEmpty());
    }
}

// Losses in the check, for every type it covers: the closed form's values at the line's
// frequency with the roughness factor, the field solution's from its current and filling.
// Homogeneous lines have the exact dielectric loss of their medium on both sides.
TEST(FieldCheck, LossesOfEveryTypeAgainstTheClosedForm)
{
    for (const char *type : {"microstrip", "coupled-microstrip", "stripline", "coupled-stripline", "coplanar",
                             "coplanar-backside", "coupled-coplanar", "coupled-coplanar-backside", "coax",
                             "twisted-pair"}) {
        SCOPED_TRACE(type);
        Line line(type, {});
        TransmissionLine &m = *line.model;
        const fieldcheck::Check c = fieldcheck::run(m);
        ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();
        const double K = m.roughnessFactor();
        EXPECT_GT(K, 1);
        const double closedC[2] = {c.coupled ? m.alphaCEven : m.alphaC, m.alphaCOdd};
        const double closedD[2] = {c.coupled ? m.alphaDEven : m.alphaD, m.alphaDOdd};
        for (int mode = 0; mode < (c.coupled ? 2 : 1); ++mode) {
            EXPECT_DOUBLE_EQ(c.closedAlphaC[mode], closedC[mode] * K) << mode;
            EXPECT_DOUBLE_EQ(c.closedAlphaD[mode], closedD[mode]) << mode;
            EXPECT_GT(c.alphaC[mode], 0) << mode;
            EXPECT_GT(c.alphaD[mode], 0) << mode;
            // Published models, but none of them wrong by a factor at the first-start rows.
            EXPECT_LT(std::fabs(c.alphaCDifference(mode)), 50.0) << mode;
            EXPECT_DOUBLE_EQ(c.alphaCDifference(mode), 100 * (c.closedAlphaC[mode] / c.alphaC[mode] - 1));
        }
        if (QString(type).contains("stripline") || QString(type) == "coax") {
            const double exact = pi * m.frequency / 299792458.0 * std::sqrt(m.epsR) * m.tanD;
            for (int mode = 0; mode < (c.coupled ? 2 : 1); ++mode)
                EXPECT_NEAR(c.alphaD[mode], exact, 1e-6 * exact) << mode;
        }
    }
    // The coaxial conductor loss is exact on both sides: R' = Rs (1/a + 1/b) / (2 pi).
    Line coax("coax", {});
    const fieldcheck::Check c = fieldcheck::run(*coax.model);
    EXPECT_LT(std::fabs(c.alphaCDifference(0)), 1.0);
}

// The twisted pair's insulations touch in one point; the air wedge beside it holds much of
// the field. Its width at heights y above the contact, between the two insulation polygons,
// follows the circles: 2 (R - sqrt(R^2 - y^2)).
TEST(FieldCheck, TwistedPairWedgeFollowsTheCircles)
{
    Line line("twisted-pair", {});
    const auto &m = dynamic_cast<const TwistedPair &>(*line.model);
    const double R = m.dOut / 2 * 1e3; // mm, the definition's unit
    const QString text = fieldcheck::definitionFor(m, 1, nullptr);
    HeadlessRowView view;
    ArbitraryLine arbitrary(&view);
    ASSERT_TRUE(arbitrary.parseDefinition(text, false).isEmpty());
    const CrossSectionPolygon *left = nullptr, *right = nullptr;
    for (const CrossSectionPolygon &p : arbitrary.polygons) {
        if (p.name == "insulation1")
            left = &p;
        if (p.name == "insulation2")
            right = &p;
    }
    ASSERT_TRUE(left && right);
    // x of a polygon's side near the contact (x within R/2 of 0) at the height y.
    auto sideAt = [](const CrossSectionPolygon &p, double y, double R) {
        for (qsizetype i = 0; i + 1 < p.points.size(); ++i) {
            const QPointF a = p.points[i], b = p.points[i + 1];
            if (std::fabs(a.x()) > R / 2 || std::fabs(b.x()) > R / 2 || (a.y() - y) * (b.y() - y) > 0 || a.y() == b.y())
                continue;
            return a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y());
        }
        return std::nan("");
    };
    for (double y : {R / 32, R / 16, R / 8, R / 4}) {
        const double circles = 2 * (R - std::sqrt(R * R - y * y));
        const double polygons = sideAt(*right, y, R) - sideAt(*left, y, R);
        EXPECT_NEAR(polygons, circles, 0.35 * circles) << y / R;
    }
}
