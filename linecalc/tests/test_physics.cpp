// The physics classes on their own, without rows: the same results as their presenters
// in the calculator, and the synthesis functions over them reach their targets.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "coaxialcable.h"
#include "coupledmicrostrip.h"
#include "headlessrowview.h"
#include "linetypes.h"
#include "microstrip.h"
#include "physics/coaxialcable.h"
#include "physics/coplanar.h"
#include "physics/coupledmicrostrip.h"
#include "physics/microstrip.h"
#include "physics/rectwaveguide.h"
#include "physics/stripline.h"
#include "physics/twistedpair.h"

namespace {

// The shared inputs of a presenter after a calculation at the calculator's defaults.
void copyShared(const LineModel &from, LineModel &to)
{
    // These are the inputs that own() copies for each type. Geometry and inputs particular to one
    // type, such as epsREnv, are copied by the makers in cases.
    to.frequency = from.frequency, to.epsR = from.epsR, to.tanD = from.tanD, to.rho = from.rho;
    to.muR = from.muR, to.roughness = from.roughness, to.length = from.length;
    // The skin depth depends on frequency, resistivity and permeability, so it is recomputed here,
    // once those are in place.
    to.updateSkinDepth();
}

// Compares without a tolerance, because equal inputs must give identical results with and without
// rows. A NaN fails even if both sides have it, since NaN equals nothing.
void expectSameResults(const LineModel &a, const LineModel &b)
{
    EXPECT_EQ(a.skinDepth, b.skinDepth);
    EXPECT_EQ(a.z0, b.z0);
    EXPECT_EQ(a.epsEff, b.epsEff);
    EXPECT_EQ(a.alphaC, b.alphaC);
    EXPECT_EQ(a.alphaD, b.alphaD);
    EXPECT_EQ(a.angle, b.angle);
    EXPECT_EQ(a.zEven, b.zEven);
    EXPECT_EQ(a.zOdd, b.zOdd);
    EXPECT_EQ(a.alphaCOdd, b.alphaCOdd);
}

// A physics object set up by hand (its own inputs copied from the presenter) against the
// presenter's calculation at the defaults of its type.
struct Case {
    const char *type;
    // Expects a presenter that has already calculated and returns an object that is already
    // analysed.
    std::function<std::unique_ptr<LineModel>(const TransmissionLine &)> make;
};

// The caller passes a concrete P with its geometry already set, because analyze() runs here. The
// result is handed on as a LineModel.
template <class P>
std::unique_ptr<LineModel> own(std::unique_ptr<P> p, const TransmissionLine &m)
{
    copyShared(m, *p);
    p->analyze();
    return p;
}

// Each maker casts the presenter to the physics class it also derives from. Pairing a type name
// with the wrong class throws std::bad_cast instead of comparing unrelated fields.
const Case cases[] = {
    {"microstrip",
     [](const TransmissionLine &m) {
         const auto &s = dynamic_cast<const physics::Microstrip &>(m);
         auto p = std::make_unique<physics::Microstrip>();
         p->width = s.width, p->substrateHeight = s.substrateHeight, p->thickness = s.thickness;
         return own(std::move(p), m);
     }},
    {"stripline",
     [](const TransmissionLine &m) {
         const auto &s = dynamic_cast<const physics::Stripline &>(m);
         auto p = std::make_unique<physics::Stripline>();
         p->width = s.width, p->substrateHeight = s.substrateHeight, p->thickness = s.thickness;
         p->topDistance = s.topDistance;
         return own(std::move(p), m);
     }},
    {"coplanar-backside",
     [](const TransmissionLine &m) {
         const auto &s = dynamic_cast<const physics::Coplanar &>(m);
         auto p = std::make_unique<physics::Coplanar>(true);
         p->width = s.width, p->gap = s.gap, p->substrateHeight = s.substrateHeight, p->thickness = s.thickness;
         return own(std::move(p), m);
     }},
    {"twisted-pair",
     [](const TransmissionLine &m) {
         const auto &s = dynamic_cast<const physics::TwistedPair &>(m);
         auto p = std::make_unique<physics::TwistedPair>();
         p->dIn = s.dIn, p->dOut = s.dOut, p->twists = s.twists, p->epsREnv = s.epsREnv;
         return own(std::move(p), m);
     }},
    {"coupled-microstrip",
     [](const TransmissionLine &m) {
         const auto &s = dynamic_cast<const physics::CoupledMicrostrip &>(m);
         auto p = std::make_unique<physics::CoupledMicrostrip>();
         p->width = s.width, p->spacing = s.spacing, p->substrateHeight = s.substrateHeight;
         p->thickness = s.thickness;
         return own(std::move(p), m);
     }},
};

TEST(Physics, WithoutRowsGivesThePresentersResults)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        for (const LineType &t : lineTypes()) {
            if (std::string(t.name) != c.type)
                continue;
            // Declared before the presenter, which holds its address, so that it is destroyed
            // after it.
            HeadlessRowView view;
            const std::unique_ptr<TransmissionLine> presenter = t.create(&view);
            presenter->setupGui();
            // Must run before make(), which copies the inputs from the presenter's fields.
            presenter->calculate();
            const std::unique_ptr<LineModel> alone = c.make(*presenter);
            expectSameResults(*alone, *presenter);
            // Two all-zero results would also compare equal. The sum covers single lines, which
            // give z0, and coupled ones, which give zEven.
            EXPECT_GT(alone->z0 + alone->zEven, 0);
        }
    }
}

// Synthesis functions over the classes, on 1 GHz lines of alumina.
TEST(Physics, SynthesisFunctionsReachTheirTargets)
{
    // Sets everything but geometry, in SI units. The pair and the waveguide below override some of
    // these values afterwards.
    auto material = [](LineModel &m) {
        m.frequency = 1e9, m.epsR = 9.8, m.tanD = 2e-4, m.rho = 1.72e-8, m.muR = 1, m.length = 0.1;
        m.updateSkinDepth();
    };
    for (const double wanted : {25.0, 50.0, 90.0}) {
        physics::Microstrip ms;
        material(ms);
        ms.width = 1e-3, ms.substrateHeight = 0.635e-3, ms.thickness = 17e-6;
        // The width found ends up in ms.width, and the analysis that follows checks it
        // independently of the search.
        EXPECT_TRUE(synthesis::width(ms, ms.width, wanted));
        ms.analyze();
        EXPECT_NEAR(ms.z0, wanted, 1e-5);

        physics::CoaxialCable coax;
        material(coax);
        coax.muRIns = 1, coax.dIn = 1e-3, coax.dOut = 5e-3;
        // With true the inner diameter is solved for. For 50 ohm, ln(dOut/dIn) = 50·√9.8/59.96 =
        // 2.61, so dIn becomes about 5 mm/13.6 = 0.37 mm.
        ASSERT_TRUE(synthesizeDiameter(coax, true, wanted));
        EXPECT_EQ(coax.dOut, 5e-3); // the outer one is kept
        coax.analyze();
        EXPECT_NEAR(coax.z0, wanted, 1e-9 * wanted);

        physics::TwistedPair pair;
        material(pair);
        pair.epsR = 2.3, pair.epsREnv = 1, pair.twists = 40, pair.dIn = 0.5e-3, pair.dOut = 1e-3;
        // The targets here are 75, 100 and 140 ohm.
        ASSERT_TRUE(synthesizeDiameter(pair, false, wanted + 50));
        pair.analyze();
        EXPECT_NEAR(pair.z0, wanted + 50, 1e-5);
    }
    // A ratio that overflows gives no diameter: both stay.
    physics::CoaxialCable coax;
    coax.epsR = 2.1, coax.muRIns = 1, coax.dIn = 1e-3, coax.dOut = 3e-3;
    // The logarithm of the ratio would be 1e6·√2.1/59.96, about 24,000, while exp() of a double
    // overflows above about 709.
    EXPECT_FALSE(synthesizeDiameter(coax, false, 1e6));
    EXPECT_EQ(coax.dIn, 1e-3);
    EXPECT_EQ(coax.dOut, 3e-3);

    // The waveguide side is exact: the impedance of the guide it gives is the target.
    physics::RectWaveguide wg;
    material(wg);
    wg.epsR = 1, wg.muRIns = 1, wg.frequency = 10e9, wg.wgA = 22.86e-3, wg.wgB = 10.16e-3;
    const double a = sideFor(wg, wg.wgB, 500);
    // Written as a comparison so that a NaN stops the test as well.
    ASSERT_TRUE(a > wg.wgB);
    // sideFor() returns the side, and the caller has to store it before analysing.
    wg.wgA = a;
    wg.analyze();
    EXPECT_NEAR(wg.z0, 500, 1e-9);
}

} // namespace
