// Coupled coplanar waveguide with and without backside metal. Reference values from a transcription
// of the conformal mapping forms with their thickness corrections, using Hilberg's approximation of
// K/K' like the published forms (reference_closedform.py); they reproduce the published figures of
// about 122/53 ohm (no backside) and 76/49 ohm (backside) for W = 1, G = 0.5, S = 0.5, H = 1 mm,
// T = 20 um, er = 4.5. The same script with exact elliptic integrals agrees within 2e-5 on the
// impedances and permittivities.
#include <gtest/gtest.h>

#include <cmath>

#include "coupledcoplanar.h"
#include "modelharness.h"

using namespace harness;
using Ccpw = SmoothLine<CoupledCoplanar>;

namespace {

struct CoupledCase {
    const char *w, *g, *s, *h, *t, *er, *f, *tanD, *rho, *length;
    bool backside;
    double zEven, zOdd, epsEven, epsOdd, alphaCEven, alphaCOdd, alphaDEven, alphaDOdd, angleEven, angleOdd;
};

const CoupledCase coupledCases[] = {
    {"1", "0.5", "0.5", "1", "20", "4.5", "1", "0.02", "1.72e-08", "100", false, 122.327298, 53.2994048, 2.254981, 2.60915744, 0.052134387, 0.0729557367, 0.225200495, 0.268442966, 180.323879, 193.968827},
    {"1", "0.5", "0.5", "1", "20", "4.5", "1", "0.02", "1.72e-08", "100", true, 76.4243365, 49.1581789, 3.17278984, 2.79255639, 0.0654681312, 0.080409682, 0.3304946, 0.29114918, 213.895895, 200.670149},
    // Half the spacing: the odd impedance drops.
    {"1", "0.5", "0.25", "1", "20", "4.5", "1", "0.02", "1.72e-08", "100", false, 124.295523, 45.9182552, 2.27903599, 2.51845959, 0.0527011441, 0.0976387876, 0.228302574, 0.257833521, 181.283129, 190.567699},
    {"1", "0.5", "0.25", "1", "20", "4.5", "1", "0.02", "1.72e-08", "100", true, 79.8950142, 42.3855335, 3.14712809, 2.77429001, 0.0652121168, 0.108406418, 0.327980541, 0.288848298, 213.029137, 200.012771},
    // Half the gap: both drop.
    {"1", "0.25", "0.5", "1", "20", "4.5", "1", "0.02", "1.72e-08", "100", false, 99.1697064, 48.8562774, 2.33699756, 2.66398861, 0.0854108283, 0.0938033352, 0.235670444, 0.274718434, 183.573897, 195.996348},
    {"1", "0.25", "0.5", "1", "20", "4.5", "1", "0.02", "1.72e-08", "100", true, 68.8658956, 46.2729866, 3.05901856, 2.74502773, 0.0910135964, 0.0957930261, 0.320267177, 0.287722915, 210.0259, 198.955141},
    // No metal thickness: no permittivity correction, the loss rule steps by 5e-7 m.
    {"0.5", "0.3", "0.2", "0.635", "0", "9.8", "5", "0.0002", "2.4e-08", "20", false, 94.5128188, 37.7566358, 4.45494152, 5.12447298, 3261.9475, 5352.3625, 0.0191025907, 0.0212626031, 253.456131, 271.835644},
    {"0.5", "0.3", "0.2", "0.635", "0", "9.8", "5", "0.0002", "2.4e-08", "20", true, 62.6872395, 35.6077132, 6.32314441, 5.50077051, 4262.72463, 6119.94154, 0.0247043978, 0.0223948253, 301.959257, 281.639498},
    // Air: both modes travel at the speed of light.
    {"1", "0.5", "0.5", "1", "0", "1", "1", "0", "1.72e-08", "100", false, 188.365575, 88.6604205, 1, 1, 970.346389, 1405.81708, 0, 0, 120.083074, 120.083074},
    {"1", "0.5", "0.5", "1", "0", "1", "1", "0", "1.72e-08", "100", true, 138.759404, 84.6398022, 1, 1, 1008.86453, 1406.05017, 0, 0, 120.083074, 120.083074},
};

void expectClose(double value, double reference, double tolerance)
{
    if (reference == 0)
        EXPECT_NEAR(value, 0.0, 1e-12);
    else
        EXPECT_LT(relErr(value, reference), tolerance) << value << " vs " << reference;
}

} // namespace

TEST(CoupledCoplanar, AnalysisMatchesReference)
{
    for (const CoupledCase &c : coupledCases) {
        SCOPED_TRACE(std::string(c.w) + "/" + c.g + "/" + c.s + " T " + c.t + " er " + c.er +
                     (c.backside ? " backside" : ""));
        Ccpw line(c.backside);
        line.set(10, c.w).set(11, c.g).set(12, c.s).set(7, c.h).set(6, c.t).set(1, c.er).set(0, c.f).set(2, c.tanD)
            .set(3, c.rho).set(13, c.length)
            .calculate();
        const CoupledCoplanar &m = *line.model;
        expectClose(m.zEven, c.zEven, 1e-7);
        expectClose(m.zOdd, c.zOdd, 1e-7);
        expectClose(m.epsEffEven, c.epsEven, 1e-7);
        expectClose(m.epsEffOdd, c.epsOdd, 1e-7);
        // Losses are differences of nearby values: a little more digits lost.
        expectClose(m.alphaCEven, c.alphaCEven, 1e-6);
        expectClose(m.alphaCOdd, c.alphaCOdd, 1e-6);
        expectClose(m.alphaDEven, c.alphaDEven, 1e-6);
        expectClose(m.alphaDOdd, c.alphaDOdd, 1e-6);
        expectClose(m.angleEven, c.angleEven, 1e-7);
        expectClose(m.angleOdd, c.angleOdd, 1e-7);
        if (std::string(c.t) == "20" && std::string(c.s) == "0.5" && std::string(c.g) == "0.5") {
            EXPECT_EQ(line.rf(0).left(3), c.backside ? "76." : "122");
            EXPECT_EQ(line.rf(1).left(3), c.backside ? "49." : "53.");
        }
        // The RF rows carry the impedances and angles of both modes.
        EXPECT_EQ(line.rf(0), QString::number(m.zEven, 'g', 6));
        EXPECT_EQ(line.rf(1), QString::number(m.zOdd, 'g', 6));
        EXPECT_EQ(line.rf(2), QString::number(m.angleEven, 'g', 6));
        EXPECT_EQ(line.rf(3), QString::number(m.angleOdd, 'g', 6));
        EXPECT_EQ(line.result(1), QString::number(m.epsEffEven, 'g', 6));
        EXPECT_EQ(line.result(2), QString::number(m.epsEffOdd, 'g', 6));
    }
}

TEST(CoupledCoplanar, RowsOfBothKinds)
{
    for (bool backside : {false, true}) {
        Ccpw line(backside);
        const HeadlessRowView &v = line.view;
        EXPECT_EQ(v.pictureTitle, backside ? "Coupled Coplanar Waveguide with Backside" : "Coupled Coplanar Waveguide");
        EXPECT_EQ(v.picture,
                  backside ? ":/pictures/coupled-coplanar-backside.png" : ":/pictures/coupled-coplanar.png");
        EXPECT_TRUE(line.model->isCoupled());
        EXPECT_EQ(line.param(12), "0.5");
        EXPECT_TRUE(v.parameters[12].fieldVisible);
        EXPECT_FALSE(v.parameters[12].choiceVisible); // the spacing is always adjusted
        EXPECT_TRUE(v.parameters[10].choiceVisible && v.parameters[11].choiceVisible);
        EXPECT_EQ(v.rf[0].name, "Z_even = 2*Z_common");
        EXPECT_EQ(v.rf[1].name, "Z_odd = Z_diff / 2");
        EXPECT_EQ(v.results[6].name, "Dielectric Losses odd: ");
        EXPECT_EQ(line.model->createSchematic(false), "No Schematic for this transmission line type available.");
        EXPECT_EQ(line.model->createSchematic(true), "No Schematic for this transmission line type available.");
    }
}

TEST(CoupledCoplanar, UndefinedGeometryShowsZeros)
{
    const struct {
        const char *w, *g, *s, *h;
    } cases[] = {{"0", "0", "0", "1"}, {"1", "0.5", "0", "1"}, {"1", "0.5", "0.5", "0"}, {"0", "0.5", "0.5", "1"}};
    for (bool backside : {false, true})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.w) + "/" + c.g + "/" + c.s + "/" + c.h + (backside ? " backside" : ""));
            Ccpw line(backside);
            line.set(10, c.w).set(11, c.g).set(12, c.s).set(7, c.h).calculate();
            const CoupledCoplanar &m = *line.model;
            for (double x : {m.zEven, m.zOdd, m.angleEven, m.angleOdd, m.alphaCEven, m.alphaCOdd, m.alphaDEven,
                             m.alphaDOdd, m.epsEffEven, m.epsEffOdd})
                EXPECT_TRUE(std::isfinite(x));
            for (int r = 0; r < 4; ++r)
                EXPECT_FALSE(line.rf(r).contains("nan") || line.rf(r).contains("inf")) << line.rf(r).toStdString();
            for (int r = 1; r <= 6; ++r)
                EXPECT_FALSE(line.result(r).contains("nan") || line.result(r).contains("inf"));
            if (m.zEven == 0) {
                EXPECT_EQ(m.epsEffEven, m.epsR);
            }
            if (m.zOdd == 0) {
                EXPECT_EQ(m.epsEffOdd, m.epsR);
            }
        }
    // A closed line (no strips, no gaps) has no mode at all.
    Ccpw line(false);
    line.set(10, "0").set(11, "0").set(12, "0").calculate();
    EXPECT_EQ(line.model->zEven, 0.0);
    EXPECT_EQ(line.model->zOdd, 0.0);
}

TEST(CoupledCoplanar, JointSynthesisRoundTrips)
{
    const struct {
        bool backside;
        int row;
        const char *zEven, *zOdd;
    } cases[] = {{false, 10, "110", "50"}, {false, 11, "110", "50"}, {true, 10, "70", "45"}, {true, 11, "80", "45"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + (c.backside ? " backside" : ""));
        Ccpw line(c.backside);
        line.set(1, "4.5").calculate().choose(c.row);
        line.view.setRfText(1, c.zOdd);
        line.synthesize(0, c.zEven);
        const CoupledCoplanar &m = *line.model;
        EXPECT_NEAR(m.zEven, QString(c.zEven).toDouble(), 1e-4);
        EXPECT_NEAR(m.zOdd, QString(c.zOdd).toDouble(), 1e-4);
        // The dimension that is not chosen stays.
        EXPECT_EQ(line.param(c.row == 10 ? 11 : 10), c.row == 10 ? "0.5" : "1");
        // Analysing the written six-digit rows lands close to the targets.
        line.calculate();
        EXPECT_NEAR(line.model->zEven, QString(c.zEven).toDouble(), 0.01);
        EXPECT_NEAR(line.model->zOdd, QString(c.zOdd).toDouble(), 0.01);
    }
}

TEST(CoupledCoplanar, RefusedSynthesisClearsDimensions)
{
    const struct {
        const char *zEven, *zOdd, *w, *g;
    } cases[] = {
        {"50", "50", "1", "0.5"},  // odd not below even
        {"40", "60", "1", "0.5"},
        {"100", "0", "1", "0.5"},  // no odd impedance
        {"100", "40", "1", "0"},   // the gap that stays is zero
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.zEven) + "/" + c.zOdd);
        Ccpw line(false);
        line.set(10, c.w).set(11, c.g).calculate().choose(10);
        const double angleEven = line.model->angleEven;
        line.model->zEven = QString(c.zEven).toDouble();
        line.model->zOdd = QString(c.zOdd).toDouble();
        EXPECT_FALSE(line.model->synthesize());
        EXPECT_EQ(line.param(10), "0");
        EXPECT_EQ(line.param(11), "0");
        EXPECT_EQ(line.param(12), "0");
        // The members keep the geometry analysed last.
        line.model->analyze();
        EXPECT_EQ(line.model->angleEven, angleEven);
    }
}

TEST(CoupledCoplanar, UnreachableTargetsStopWithValidGeometry)
{
    // Almost equal modes far above anything the substrate allows: the search hits its pass limit.
    for (bool backside : {false, true}) {
        Ccpw line(backside);
        line.calculate().choose(10);
        line.view.setRfText(1, "999");
        line.synthesize(0, "1000");
        for (int row : {10, 11, 12}) {
            const double x = line.paramValue(row);
            EXPECT_TRUE(std::isfinite(x) && x > 0) << row << " " << line.param(row).toStdString();
        }
        EXPECT_EQ(line.param(11), "0.5");
    }
}

// Far apart, both modes must stay finite and settle (from S ≈ 220 mm on 1 mm the
// substrate terms overflowed and Z_odd fell to 0, so a synthesis walking there failed).
// Targets beyond what the forms reach at any spacing stop at a finite geometry.
TEST(CoupledCoplanar, LargeSpacingStaysFinite)
{
    for (bool backside : {false, true}) {
        SCOPED_TRACE(backside ? "backside" : "no backside");
        double lastEven = 0, lastOdd = 0;
        for (const char *s : {"100", "200", "220", "300", "1000", "10000"}) {
            SCOPED_TRACE(s);
            Ccpw line(backside);
            line.set(12, s).calculate();
            const CoupledCoplanar &m = *line.model;
            EXPECT_GT(m.zOdd, 40.0);
            EXPECT_GT(m.zEven, 40.0);
            EXPECT_LT(m.epsEffOdd, m.epsR);
            if (lastOdd > 0) {
                EXPECT_LT(relErr(m.zOdd, lastOdd), 0.01);
                EXPECT_LT(relErr(m.zEven, lastEven), 0.01);
            }
            lastEven = m.zEven;
            lastOdd = m.zOdd;
        }
    }
    const struct {
        const char *er, *zEven, *zOdd;
    } targets[] = {{"9.8", "50", "25"}, {"2.2", "100", "75"}};
    for (const auto &t : targets) {
        SCOPED_TRACE(std::string(t.er) + ": " + t.zEven + "/" + t.zOdd);
        Ccpw line(false);
        line.set(1, t.er).calculate().choose(10);
        line.view.setRfText(1, t.zOdd);
        line.synthesize(0, t.zEven);
        EXPECT_EQ(line.model->synthesisOutcome().status, SynthesisOutcome::Reached);
        EXPECT_NEAR(line.model->zEven, QString(t.zEven).toDouble(), 1e-4);
        EXPECT_NEAR(line.model->zOdd, QString(t.zOdd).toDouble(), 1e-4);
    }
    // 60/40 on alumina lies beyond the forms' odd/even ratio at infinite spacing (0.66):
    // the search walks far out and must come back with the impedances of a real geometry.
    Ccpw line(false);
    line.calculate().choose(10);
    line.view.setRfText(1, "40");
    line.synthesize(0, "60");
    const SynthesisOutcome &o = line.model->synthesisOutcome();
    EXPECT_EQ(o.status, SynthesisOutcome::NotReached);
    EXPECT_EQ(line.param(12), "0.5");
    EXPECT_GT(o.nearest[1], 30.0);
    EXPECT_GT(o.nearest[0], o.nearest[1]);
    EXPECT_TRUE(std::isfinite(o.nearest[0]));
}
