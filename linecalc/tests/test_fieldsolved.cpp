// Field-solved mode: the shown results of the quasi-TEM types from the field solution of
// their cross section, the closed form's frequency dependence on top, the cached solution,
// and synthesis on the field solution.
#include <gtest/gtest.h>

#include <cmath>

#include "fieldcheck.h"
#include "fieldsolved.h"
#include "linetypes.h"
#include "modelharness.h"

using namespace harness;

namespace {

struct Line {
    HeadlessRowView view;
    std::unique_ptr<TransmissionLine> model;
    explicit Line(const char *type)
    {
        for (const LineType &t : lineTypes())
            if (QString(t.name) == type)
                model = t.create(&view);
        model->setupGui();
        model->calculate();
    }
    void set(const char *name, const char *text)
    {
        for (int r = 0; r < rows::parameterCount; ++r)
            if (view.parameters[r].name == name)
                view.setParameterText(r, text);
    }
};

const char *const quasiTem[] = {"microstrip", "coupled-microstrip", "stripline", "coupled-stripline",
                                "coplanar", "coplanar-backside", "coupled-coplanar",
                                "coupled-coplanar-backside", "coax", "twisted-pair"};

} // namespace

// At a low frequency and without twist the closed form has no frequency dependence to add:
// every type shows the field check's field solution, in its members and its rows.
TEST(FieldSolved, EveryTypeShowsTheFieldSolution)
{
    for (const char *type : quasiTem) {
        SCOPED_TRACE(type);
        Line line(type);
        TransmissionLine &m = *line.model;
        ASSERT_TRUE(fieldsolved::Mode::supports(m));
        line.view.setParameterText(rows::frequency, "1");
        line.view.setUnitIndex(rows::frequency, kHz);
        if (QString(type) == "twisted-pair")
            line.set("Twists", "0");
        m.calculate();
        const double closedZ = m.isCoupled() ? m.zOdd : m.z0;
        const fieldcheck::Check c = fieldcheck::run(m);
        ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();

        fieldsolved::Mode mode;
        ASSERT_EQ(mode.apply(m), QString());
        const double K = m.roughnessFactor();
        if (m.isCoupled()) {
            EXPECT_NEAR(m.zEven, c.z[0], 1e-9 * c.z[0]);
            EXPECT_NEAR(m.zOdd, c.z[1], 1e-9 * c.z[1]);
            EXPECT_NEAR(m.epsEffEven, c.epsEff[0], 1e-9 * c.epsEff[0]);
            EXPECT_NEAR(m.epsEffOdd, c.epsEff[1], 1e-9 * c.epsEff[1]);
            EXPECT_NEAR(m.alphaCOdd * K, c.alphaC[1], 1e-9 * c.alphaC[1]);
            EXPECT_NEAR(m.alphaDEven, c.alphaD[0], 1e-9 * c.alphaD[0]);
            EXPECT_EQ(line.view.rfText(1), QString::number(m.zOdd, 'g', 6));
            EXPECT_EQ(line.view.rfText(3), QString::number(m.angleOdd, 'g', 6));
        } else {
            EXPECT_NEAR(m.z0, c.z[0], 1e-9 * c.z[0]);
            EXPECT_NEAR(m.epsEff, c.epsEff[0], 1e-9 * c.epsEff[0]);
            EXPECT_NEAR(m.alphaC * K, c.alphaC[0], 1e-9 * c.alphaC[0]);
            EXPECT_NEAR(m.alphaD, c.alphaD[0], 1e-9 * c.alphaD[0]);
            EXPECT_EQ(line.view.rfText(0), QString::number(m.z0, 'g', 6));
            EXPECT_EQ(line.view.results[1].text, QString::number(m.epsEff, 'g', 6));
            // The angle of the length with the field-solved eps_eff.
            EXPECT_NEAR(m.angle, std::sqrt(m.epsEff) * 360 * m.frequency / 299792458.0 * m.length, 1e-9 * m.angle);
        }
        // A field solution differs from the closed form (it is not the closed form shown again).
        EXPECT_NE(m.isCoupled() ? m.zOdd : m.z0, closedZ);
    }
}

// The closed form's dispersion goes on top of the field solution, and edits of the
// frequency or the length reuse the solution; a dimension solves again.
TEST(FieldSolved, DispersionOnTopAndTheSolutionIsCached)
{
    Line line("microstrip");
    TransmissionLine &m = *line.model;
    fieldsolved::Mode mode;
    line.view.setParameterText(rows::frequency, "1");
    line.view.setUnitIndex(rows::frequency, kHz);
    m.calculate();
    const double closedStatic = m.epsEff, closedZStatic = m.z0;
    ASSERT_EQ(mode.apply(m), QString());
    const double fieldStatic = m.epsEff, zStatic = m.z0;
    EXPECT_EQ(mode.solveCount(), 1);

    line.view.setParameterText(rows::frequency, "20");
    line.view.setUnitIndex(rows::frequency, GHz);
    m.calculate();
    const double closedAt20 = m.epsEff, closedZAt20 = m.z0;
    EXPECT_FALSE(mode.needsSolve(m));
    ASSERT_EQ(mode.apply(m), QString());
    EXPECT_EQ(mode.solveCount(), 1);
    EXPECT_GT(closedAt20, closedStatic * 1.02); // the dispersion model raises eps_eff
    EXPECT_NEAR(m.epsEff / fieldStatic, closedAt20 / closedStatic, 1e-9);
    EXPECT_NEAR(m.z0 / zStatic, closedZAt20 / closedZStatic, 1e-9);
    line.view.setParameterText(rows::length, "37");
    m.calculate();
    ASSERT_EQ(mode.apply(m), QString());
    EXPECT_EQ(mode.solveCount(), 1);

    line.set("W", "0.5");
    m.calculate();
    EXPECT_TRUE(mode.needsSolve(m));
    ASSERT_EQ(mode.apply(m), QString());
    EXPECT_EQ(mode.solveCount(), 2);
    EXPECT_GT(m.z0, zStatic * 1.2); // the narrower strip
}

// Synthesis iterates on the field solution: the geometry it writes gives the wanted
// impedance(s) when solved afresh; the RF rows keep the typed text.
TEST(FieldSolved, SynthesisReachesTheTargetOnTheFieldSolution)
{
    {
        Line line("microstrip");
        TransmissionLine &m = *line.model;
        fieldsolved::Mode mode;
        ASSERT_EQ(mode.apply(m), QString());
        line.view.setRfText(0, "50");
        const SynthesisOutcome &o = mode.synthesizeFrom(m, 0);
        EXPECT_EQ(o.status, SynthesisOutcome::Reached);
        EXPECT_NEAR(m.z0, 50, 5e-3);
        EXPECT_EQ(line.view.rfText(0), "50");
        // The closed form alone puts the strip elsewhere.
        const QString width = line.view.parameterText(rows::dimension3);
        m.calculate();
        EXPECT_GT(std::fabs(m.z0 - 50), 0.02);
        fieldsolved::Mode fresh;
        ASSERT_EQ(fresh.apply(m), QString());
        EXPECT_NEAR(m.z0, 50, 5e-3) << width.toStdString();

        // An angle sets the length with the field-solved eps_eff.
        line.view.setRfText(1, "90");
        mode.synthesizeFrom(m, 1);
        EXPECT_NEAR(m.angle, 90, 1e-6);
        EXPECT_NEAR(m.length, 299792458.0 / m.frequency / std::sqrt(m.epsEff) / 4, 1e-9);
    }
    {
        Line line("coupled-microstrip");
        TransmissionLine &m = *line.model;
        fieldsolved::Mode mode;
        ASSERT_EQ(mode.apply(m), QString());
        line.view.setRfText(0, "60");
        line.view.setRfText(1, "35");
        const SynthesisOutcome &o = mode.synthesizeFrom(m, 0);
        EXPECT_EQ(o.status, SynthesisOutcome::Reached);
        EXPECT_NEAR(m.zEven, 60, 6e-3);
        EXPECT_NEAR(m.zOdd, 35, 4e-3);
        EXPECT_EQ(line.view.rfText(0), "60");
        EXPECT_EQ(line.view.rfText(1), "35");
        m.calculate();
        fieldsolved::Mode fresh;
        ASSERT_EQ(fresh.apply(m), QString());
        EXPECT_NEAR(m.zEven, 60, 6e-3);
        EXPECT_NEAR(m.zOdd, 35, 4e-3);
    }
}

// A geometry the solver cannot represent leaves the closed form's results and says why.
TEST(FieldSolved, UnusableGeometryKeepsTheClosedForm)
{
    Line line("stripline");
    line.set("h", "1");
    TransmissionLine &m = *line.model;
    m.calculate();
    const double z = m.z0;
    fieldsolved::Mode mode;
    EXPECT_FALSE(mode.apply(m).isEmpty());
    EXPECT_EQ(m.z0, z);

    Line waveguide("waveguide");
    EXPECT_FALSE(fieldsolved::Mode::supports(*waveguide.model));
}
