// Coplanar waveguide with and without backside metal. Quasi-static values from the conformal
// mapping forms (Simons: Z0 = eta0/(4 sqrt(eeff)) K(k')/K(k), finite substrate and conductor-backed
// filling factors) with exact elliptic integrals; the full model (dispersion law of Frankel et al.,
// thickness correction, Wheeler's incremental inductance rule) from a transcription of the same
// formulas with exact elliptic integrals, both in reference_closedform.py.
#include <gtest/gtest.h>

#include <cmath>

#include "coplanar.h"
#include "modelharness.h"

using namespace harness;
using Cpw = SmoothLine<Coplanar>;

namespace {

// One analysis without metal thickness. The dimensions and permittivity are kept as text because
// they are entered into the rows the way a user types them; w, g and h are in millimetres and z0
// is in ohms.
struct QuasiStaticCase {
    const char *w, *g, *h, *er;
    bool backside;
    double z0, epsEff;
};

// Each geometry appears twice, without and with backside metal, so an error in one branch shows up
// against the other. The air rows also check the filled ones, since Z0 is the air value divided by
// sqrt(epsEff): 120.484 / sqrt(2.51400) = 75.988 without backside and 105.111 / sqrt(2.97329) =
// 60.958 with it.
const QuasiStaticCase quasiStaticCases[] = {
    {"1", "0.5", "1", "1", false, 120.484153, 1},
    {"1", "0.5", "1", "1", true, 105.111128, 1},
    {"1", "0.5", "1", "4.5", false, 75.9883305, 2.51400452},
    {"1", "0.5", "1", "4.5", true, 60.9579189, 2.97328906},
    {"0.3", "0.1", "0.635", "9.8", false, 46.7096664, 5.28074356},
    {"0.3", "0.1", "0.635", "9.8", true, 44.4663231, 5.51818628},
    {"2", "0.2", "1.5", "3.38", false, 54.2057882, 2.08295436},
    {"2", "0.2", "1.5", "3.38", true, 46.886075, 2.29869951},
};

// One run of the complete model. Texts use the units the rows start with: w, g, h and length in
// millimetres, t in micrometres, f in gigahertz. The angle is the electrical length in degrees
// over the whole line and is not wrapped at 360: 100 mm of air at 10 GHz gives 360 * 0.1 * 10e9 /
// c0 = 1200.83.
struct FullCase {
    const char *w, *g, *h, *t, *er, *f, *tanD, *rho, *length;
    bool backside;
    double z0, epsEff, alphaC, alphaD, angle;
};

const FullCase fullCases[] = {
    {"1", "0.5", "1", "20", "4.5", "10", "2e-2", "1.72e-8", "100", false, 73.5678763, 2.53301394, 0.206206889,
     2.59555926, 1911.17558},
    {"1", "0.5", "1", "20", "4.5", "10", "2e-2", "1.72e-8", "100", true, 58.9617227, 2.973192, 0.258680974,
     3.08362461, 2070.58601},
    {"0.3", "0.1", "0.635", "5", "9.8", "30", "2e-4", "2.4e-8", "10", false, 44.7093602, 5.36265669, 2.84573865,
     0.13191217, 834.24392},
    {"0.3", "0.1", "0.635", "5", "9.8", "30", "2e-4", "2.4e-8", "10", true, 42.8604833, 5.58854619, 2.58974047,
     0.135909404, 851.632987},
    // No metal thickness: no thickness correction, the loss rule steps by 5e-7 m.
    {"1", "0.5", "1", "0", "4.5", "1", "2e-2", "1.72e-8", "100", false, 75.9733687, 2.5149948, 1387.43679,
     0.257422339, 190.436567},
    {"1", "0.5", "1", "0", "4.5", "1", "2e-2", "1.72e-8", "100", true, 60.9497403, 2.97408706, 1994.69599,
     0.308455911, 207.089766},
    // Air substrate: no dispersion, the dielectric loss is tan d times the filling factor.
    {"1", "0.5", "1", "20", "1", "10", "2e-2", "1.72e-8", "100", false, 117.204374, 1, 0.15572321, 0.906605424,
     1200.83074},
    {"1", "0.5", "1", "20", "1", "10", "2e-2", "1.72e-8", "100", true, 102.038193, 1, 0.155313838, 1.18163189,
     1200.83074},
};

} // namespace

// Setting the thickness row to 0 as well as lowering the frequency removes both corrections, so
// what remains is the bare mapping result for the given W, G, H and er.
TEST(Coplanar, QuasiStaticValuesMatchConformalMapping)
{
    for (const QuasiStaticCase &c : quasiStaticCases) {
        SCOPED_TRACE(std::string(c.w) + "/" + c.g + "/" + c.h + " er " + c.er + (c.backside ? " backside" : ""));
        Cpw line(c.backside);
        // 1 MHz leaves no dispersion worth speaking of.
        line.set(0, "1", MHz).set(6, "0").set(10, c.w).set(11, c.g).set(7, c.h).set(1, c.er).calculate();
        // The bound is relative: 2e-5 of 120.48 ohm is about 0.0024 ohm. It leaves room for an
        // approximated elliptic integral ratio, because the references use exact integrals.
        EXPECT_LT(relErr(line.model->z0, c.z0), 2e-5);
        EXPECT_LT(relErr(line.model->epsEff, c.epsEff), 2e-5);
    }
}

TEST(Coplanar, FullModelMatchesReference)
{
    for (const FullCase &c : fullCases) {
        SCOPED_TRACE(std::string(c.w) + " T " + c.t + (c.backside ? " backside" : ""));
        Cpw line(c.backside);
        // Rows are addressed by number: 10 is W, 11 G, 7 H, 6 T, 1 er, 0 frequency, 2 tan d, 3
        // resistivity and 13 length. The results are read only after calculate() at the end of the
        // chain, so the values may be set in any order.
        line.set(10, c.w).set(11, c.g).set(7, c.h).set(6, c.t).set(1, c.er).set(0, c.f).set(2, c.tanD).set(3, c.rho)
            .set(13, c.length)
            .calculate();
        const Coplanar &m = *line.model;
        EXPECT_LT(relErr(m.z0, c.z0), 2e-5);
        EXPECT_LT(relErr(m.epsEff, c.epsEff), 2e-5);
        // The loss rule differentiates two nearby impedances, so it is more sensitive to the
        // approximation of the elliptic integral ratio.
        EXPECT_LT(relErr(m.alphaC, c.alphaC), 5e-5);
        EXPECT_LT(relErr(m.alphaD, c.alphaD), 2e-5);
        EXPECT_LT(relErr(m.angle, c.angle), 2e-5);
    }
}

TEST(Coplanar, RowsOfBothKinds)
{
    for (bool backside : {false, true}) {
        Cpw line(backside);
        const HeadlessRowView &v = line.view;
        EXPECT_EQ(v.pictureTitle, backside ? "Coplanar Waveguide with Backside" : "Coplanar Waveguide");
        EXPECT_EQ(v.picture, backside ? ":/pictures/coplanar-backside.png" : ":/pictures/coplanar.png");
        EXPECT_EQ(line.param(6), "20");
        EXPECT_EQ(line.param(7), "1");
        EXPECT_EQ(line.param(10), "1");
        EXPECT_EQ(line.param(11), "0.5");
        EXPECT_EQ(v.parameters[11].toolTip, "Gap between Inner Conductor and Ground Planes");
        // Row 12 holds the strip spacing of the coupled lines, which a single line does not have.
        EXPECT_FALSE(v.parameters[8].fieldVisible || v.parameters[12].fieldVisible);
        // Both W and G offer a choice mark because synthesis can solve for either one while the
        // other stays fixed.
        EXPECT_TRUE(v.parameters[10].choiceVisible && v.parameters[11].choiceVisible);
        EXPECT_FALSE(line.model->isCoupled());
        EXPECT_EQ(v.results[4].name, "Single-Mode Range: ");
        EXPECT_FALSE(v.results[5].visible);
    }
}

// Both lines keep their default rows, so the backside flag is the only difference between them.
// The extra metal adds capacitance to ground, which lowers the impedance.
TEST(Coplanar, BacksideLowersImpedance)
{
    Cpw open(false), backed(true);
    open.calculate();
    backed.calculate();
    EXPECT_LT(backed.model->z0, open.model->z0);
}

// With er only 0.0001 above 1 there is almost no room between the effective permittivity and that
// of air, so a thickness correction that subtracts slightly too much would show here. A value
// below 1 would mean a wave faster than light.
TEST(Coplanar, ThickMetalOnAlmostAirNeverGoesBelowAir)
{
    for (bool backside : {false, true}) {
        Cpw line(backside);
        line.set(1, "1.0001").set(6, "20").set(2, "2e-2").calculate();
        EXPECT_GE(line.model->epsEff, 1.0);
        EXPECT_GE(line.model->alphaD, 0.0);
        // The displayed text is checked as well as the member, so a minus sign cannot slip in
        // through formatting.
        EXPECT_FALSE(line.result(3).startsWith("-"));
    }
}

TEST(Coplanar, UndefinedGeometryShowsZeros)
{
    // Width, gap and height are zeroed one at a time and then together, as each can make a ratio
    // in the mapping degenerate on its own.
    const struct {
        const char *w, *g, *h;
    } cases[] = {{"0", "0.5", "1"}, {"1", "0", "1"}, {"1", "0.5", "0"}, {"0", "0", "0"}};
    for (bool backside : {false, true})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.w) + "/" + c.g + "/" + c.h + (backside ? " backside" : ""));
            Cpw line(backside);
            line.set(10, c.w).set(11, c.g).set(7, c.h).calculate();
            const Coplanar &m = *line.model;
            EXPECT_EQ(m.z0, 0.0);
            EXPECT_EQ(m.angle, 0.0);
            // With no field solution the effective permittivity falls back to the substrate value
            // instead of zero.
            EXPECT_EQ(m.epsEff, m.epsR);
            EXPECT_EQ(line.result(2), "0 dB");
            EXPECT_EQ(line.result(3), "0 dB");
        }
}

// Solves for the width and for the gap in turn, at 5 GHz so that dispersion takes part in the
// search.
TEST(Coplanar, SynthesisRoundTrips)
{
    for (bool backside : {false, true})
        for (int row : {10, 11}) {
            SCOPED_TRACE(std::to_string(row) + (backside ? " backside" : ""));
            Cpw line(backside);
            line.set(0, "5").calculate().choose(row).synthesize(0, "50");
            // This bound is tight because the model still holds the result of the search at full
            // precision, before the geometry is read back from the rows.
            EXPECT_NEAR(line.model->z0, 50.0, 1e-5);
            // The rows hold six digits; analysing what they show lands close to the target.
            line.calculate();
            EXPECT_NEAR(line.model->z0, 50.0, 1e-3);
            // The dimension that was not chosen must keep its text: G stays 0.5 when W is solved,
            // W stays 1 when G is solved.
            EXPECT_EQ(line.param(row == 10 ? 11 : 10), row == 10 ? "0.5" : "1");
            EXPECT_EQ(line.rf(1), QString::number(line.model->angle, 'g', 6));
        }
}

TEST(Coplanar, NonConvergingSynthesisStopsWithValidGeometry)
{
    // No width makes 2 ohm with a 0.5 mm gap: the search runs into its pass limit.
    Cpw line(false);
    line.calculate();
    // Taken before the first search, so that the last two checks compare against the analysed
    // state and not against anything a failed search left behind.
    const QString lengthBefore = line.param(13), angleBefore = line.rf(1);
    // The target is written straight into the member and synthesize() is called on the model,
    // which exposes its return value.
    line.model->z0 = 2;
    EXPECT_FALSE(line.model->synthesize());
    // A failed search may still move the width, but it has to leave a positive, finite number that
    // a later analysis can use.
    EXPECT_GT(line.paramValue(10), 0.0);
    EXPECT_TRUE(std::isfinite(line.paramValue(10)));
    EXPECT_EQ(line.param(11), "0.5");
    // Through the window's pass: angle and length stay as they were.
    line.choose(10).synthesize(0, "2");
    EXPECT_EQ(line.param(13), lengthBefore);
    EXPECT_EQ(line.rf(1), angleBefore);
}

// The limit is c0 / (2 er d), where d is the larger of the substrate height and W + 2G. The
// permittivity enters in full, not as its square root: with er = 4 and d = 2 mm this is 18.74 GHz,
// shown as 18.7. Raising H to 3 mm makes the height the larger one and gives 12.49 GHz, shown as
// 12.5.
TEST(Coplanar, SingleModeRange)
{
    Cpw line(false);
    line.set(1, "4").set(10, "1").set(11, "0.5").set(7, "1").calculate();
    EXPECT_EQ(line.result(4), "0 Hz ... 18.7 GHz"); // c0/(2·4·2 mm)
    line.set(7, "3").calculate();                    // the substrate is thicker than W + 2G
    EXPECT_EQ(line.result(4), "0 Hz ... 12.5 GHz"); // c0/(2·4·3 mm)
}

// The text is compared as a whole, so component order, coordinates and number formatting all
// count. Values are written from the parsed numbers and not from the typed text: 2e-2 appears as
// 0.02 and 1.72e-8 as 1.72e-08.
TEST(Coplanar, Schematic)
{
    // These components surround the line only when a complete circuit is requested, and they come
    // before it in the list.
    const QString circuitHead =
        "<Brevanta Schematic 6.0>\n<Components>\n"
        ".SP SP1 1 90 300 0 9 0 \"log\"1\"0.1 GHz\"1\"10 GHz\"1\"201\"1\"no\"0\"1\"0\"2\"0\n"
        "Pac P1 1 90 150 -74 -26 0 \"1\"1\"50\"1\nPac P2 1 270 150 18 -26 0 \"2\"1\"50\"1\n"
        "GND * 1 90 180 0 0 0\nGND * 1 270 180 0 0 0\n";
    const QString wires = "90 100 150 100\n90 100 90 120\n210 100 270 100\n270 100 270 120\n";
    // The two kinds share the same line component and differ only in the last substrate property,
    // Metal or Air.
    for (bool backside : {false, true}) {
        Cpw line(backside);
        line.set(1, "4.5").set(2, "2e-2").set(3, "1.72e-8").set(5, "0.1").calculate();
        const QString components =
            "CLIN TL1 1 180 100 -26 25 0 \"Subst1\"1\"1mm\"1\"0.5mm\"1\"100mm\"1\"26.85\"0\n"
            "SUBST Subst1 1 380 120 -30 24 0 \"4.5\"1\"1mm\"1\"20" + QString::fromUtf8("\u00b5m") +
            "\"1\"0.02\"1\"1.72e-08\"1\"0.1" + QString::fromUtf8("\u00b5m") + "\"1\"" +
            (backside ? "Metal" : "Air") + "\"1\n";
        // Without the circuit the wires section is still written, but empty.
        EXPECT_EQ(line.model->createSchematic(false), "<Brevanta Schematic 6.0>\n<Components>\n" + components +
                                                          "</Components>\n<Wires>\n</Wires>\n");
        EXPECT_EQ(line.model->createSchematic(true),
                  circuitHead + components + "</Components>\n<Wires>\n" + wires + "</Wires>\n");
    }
}
