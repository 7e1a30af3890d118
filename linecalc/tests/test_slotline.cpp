// Slotline: reference values from a transcription of the Janaswamy-Schaubert curve fits with the
// equivalent-height rule, the thickness correction and Wheeler's incremental inductance rule
// (reference_closedform.py). Copper 1.72e-8, tan d 2e-3, L 10 mm.
#include <gtest/gtest.h>

#include <cmath>

#include "modelharness.h"
#include "slotline.h"

using namespace harness;
using Slot = SmoothLine<Slotline>;

namespace {

struct SlotCase {
    const char *w, *h, *t, *er, *f;
    double z0, epsEff, alphaC, alphaD, angle, fmax;
};

const SlotCase slotCases[] = {
    // er <= 3.8, wide slot (W/lambda0 >= 0.075)
    {"1", "1", "20", "2.22", "30", 219.290203, 1.43913591, 0.173105226, 0.462167044, 432.169344, 6.78548346e+10},
    // er <= 3.8, narrow slot; 3.8 itself still belongs to this range
    {"0.2", "1", "20", "2.22", "30", 128.751583, 1.51083887, 0.564826018, 0.513971131, 442.804603, 6.78548346e+10},
    {"0.2", "1", "20", "3.8", "30", 115.138702, 2.30181566, 0.811173497, 0.868731627, 546.560602, 4.47900653e+10},
    // 3.8 < er <= 9.8, wide and narrow; 9.8 itself belongs to this range
    {"1", "1", "20", "6", "30", 133.058627, 4.03016097, 0.291992492, 1.68562437, 723.209711, 3.35178158e+10},
    {"0.2", "1", "20", "6", "30", 101.257086, 3.36150749, 1.00568725, 1.11763921, 660.495852, 3.35178158e+10},
    {"0.2", "1", "20", "9.8", "30", 81.8683919, 5.78746682, 1.42487454, 1.91660131, 866.657121, 2.52650042e+10},
    // er > 9.8, W/h below and above 0.2
    {"0.1", "0.635", "5", "12.9", "30", 59.4366838, 6.81466657, 2.30863973, 1.67169446, 940.427582, 3.42147606e+10},
    {"0.3", "0.635", "5", "12.9", "30", 86.574183, 6.58147892, 1.16053583, 1.57093438, 924.197522, 3.42147606e+10},
    // Thin substrates (h < 0.06 lambda0) at the equivalent height; no metal thickness
    {"0.2", "1", "20", "2.22", "1", 76.5523335, 1.47548094, 0.0282797638, 0.0153506149, 14.5864161, 6.78548346e+10},
    {"0.2", "1", "0", "9.8", "5", 60.3470284, 5.18283692, 0.456600244, 0.289018621, 136.689632, 2.52650042e+10},
    {"0.5", "0.635", "20", "10.2", "2", 56.064141, 5.14367362, 0.0958413643, 0.084034972, 54.4688863, 3.89128529e+10},
};


} // namespace

TEST(Slotline, AnalysisMatchesCurveFits)
{
    for (const SlotCase &c : slotCases) {
        SCOPED_TRACE(std::string(c.w) + "/" + c.h + " T " + c.t + " er " + c.er + " f " + c.f);
        Slot line;
        line.set(10, c.w).set(7, c.h).set(6, c.t).set(1, c.er).set(0, c.f).set(2, "2e-3").set(3, "1.72e-8")
            .set(13, "10")
            .calculate();
        const Slotline &m = *line.model;
        EXPECT_LT(relErr(m.z0, c.z0), 1e-8);
        EXPECT_LT(relErr(m.epsEff, c.epsEff), 1e-8);
        EXPECT_LT(relErr(m.alphaC, c.alphaC), 1e-6);
        EXPECT_LT(relErr(m.alphaD, c.alphaD), 1e-6);
        EXPECT_LT(relErr(m.angle, c.angle), 1e-8);
        EXPECT_EQ(line.result(4), "0 Hz ... " + TransmissionLine::formatWithPrefix(c.fmax) + "Hz");
        EXPECT_EQ(line.result(5), "quasi-TE (no TEM mode)");
    }
}

TEST(Slotline, DielectricLossAtTheBoundsOfTheFits)
{
    // Exactly on a bound the loss is positive and close to the value just below it.
    for (const char *bound : {"3.8", "9.8"}) {
        SCOPED_TRACE(bound);
        Slot line;
        line.set(10, "0.2").set(7, "1").set(6, "20").set(0, "30").set(2, "2e-3").set(1, bound).calculate();
        const double atBound = line.model->alphaD;
        line.set(1, QString::number(QString(bound).toDouble() - 0.01)).calculate();
        const double below = line.model->alphaD;
        EXPECT_GT(atBound, 0.0);
        EXPECT_LT(relErr(atBound, below), 0.01);
    }
}

TEST(Slotline, RowsOfTheType)
{
    Slot line;
    const HeadlessRowView &v = line.view;
    EXPECT_EQ(v.pictureTitle, "Slotline");
    EXPECT_EQ(v.picture, ":/pictures/slotline.png");
    EXPECT_EQ(v.parameters[10].name, "S");
    EXPECT_EQ(line.param(10), "0.2");
    EXPECT_FALSE(v.parameters[10].choiceVisible);
    EXPECT_FALSE(v.parameters[11].fieldVisible || v.parameters[12].fieldVisible || v.parameters[8].fieldVisible);
    EXPECT_EQ(v.results[5].name, "Type of wave: ");
    EXPECT_FALSE(v.results[6].visible);
    EXPECT_EQ(line.model->createSchematic(false), "No Schematic for this transmission line type available.");
    EXPECT_EQ(line.model->createSchematic(true), "No Schematic for this transmission line type available.");
}

TEST(Slotline, ImpedanceFloor)
{
    // A wide slot on a thick substrate at a high frequency drives the fit below 0.1 ohm.
    Slot line;
    line.set(10, "1").set(7, "10").set(6, "0").set(1, "3.8").set(0, "30").calculate();
    EXPECT_EQ(line.model->z0, 0.1);
    EXPECT_EQ(line.rf(0), "0.1");
}

TEST(Slotline, ClosedSlotAndUndefinedInputShowZeros)
{
    const struct {
        const char *w, *h, *er;
    } cases[] = {{"0", "1", "9.8"}, {"0", "0.635", "2.22"}, {"0.2", "1", "0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.w) + "/" + c.h + " er " + c.er);
        Slot line;
        line.set(10, c.w).set(7, c.h).set(1, c.er).calculate();
        const Slotline &m = *line.model;
        EXPECT_EQ(m.z0, 0.0);
        EXPECT_EQ(m.angle, 0.0);
        EXPECT_EQ(m.epsEff, m.epsR);
        EXPECT_EQ(line.rf(0), "0");
        EXPECT_EQ(line.result(2), "0 dB");
        EXPECT_EQ(line.result(3), "0 dB");
    }
}

TEST(Slotline, PerfectConductorHasNoConductorLoss)
{
    Slot line;
    line.set(3, "0").set(5, "0.1").calculate();
    EXPECT_EQ(line.model->alphaC, 0.0);
    EXPECT_EQ(line.result(2), "0 dB");
    EXPECT_GT(line.model->z0, 1.0);
}

TEST(Slotline, SingleModeRangeWithoutSubstrateBound)
{
    // With er = 1 the substrate bound is infinite: the slot bound c0/(2 W) shows.
    Slot line;
    line.set(1, "1").set(10, "1").calculate();
    EXPECT_EQ(line.result(4), "0 Hz ... 150 GHz");
    line.set(1, "0.5").calculate(); // undefined second bound
    EXPECT_EQ(line.result(4), "0 Hz ... 212 GHz");
}

TEST(Slotline, SynthesisRoundTrip)
{
    for (const char *start : {"0.2", "0"}) { // a closed slot starts the search at 0.1 mm
        SCOPED_TRACE(start);
        Slot line;
        line.set(10, start).calculate().synthesize(0, "80");
        EXPECT_NEAR(line.model->z0, 80.0, 1e-5);
        line.calculate();
        EXPECT_NEAR(line.model->z0, 80.0, 0.01);
        EXPECT_EQ(line.rf(1), QString::number(line.model->angle, 'g', 6));
    }
}

TEST(Slotline, UnreachableImpedanceStopsWithValidWidth)
{
    Slot line;
    line.calculate().synthesize(0, "1e5");
    const double w = line.paramValue(10);
    EXPECT_TRUE(std::isfinite(w) && w > 0) << line.param(10).toStdString();
    EXPECT_TRUE(std::isfinite(line.model->z0));
}
