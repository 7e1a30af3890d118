// The wideband model of the Coilcraft inductors: the five-element circuit of
// the reference row, the loss growing with the square root of frequency and
// its noise at the device temperature, "interpolate", "nearest", messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "capacitorladder.h"
#include "plugin_fixture.h"
#include "inductorwideband.h"

// Checks the coil06, coil07 and coil08 plug-ins by building their circuits in a small host and
// comparing each element with known or derived numbers. A plug-in is loaded and given L and a
// mode, a build yields its elements, and these are checked for layout and reduced to five values.
// Noise needs a build first, because it draws on what that build left in the instance. Rows read
// in "error" mode serve as the reference for the other modes.
#define MU "\xc2\xb5" // UTF-8 micro sign

using namespace comphost;
using testing_plugins::build;
using testing_plugins::loadPlugin;
using testing_plugins::noise;
using K = ElementKind;

namespace {

// Checks subtract this to get local node numbers. Because it isn't zero, a number reported without
// the offset stands out: a bare 2 would come out as -98.
constexpr int kBase = 100; // host node of instance node 0

// The default "error" mode accepts only exact table rows, so a test that leaves the mode out
// either names a row or expects a message.
Instance instance(const char *stem, const char *l, const char *mode = "error")
{
    Instance inst(loadPlugin(stem), kBase);
    inst.set("L", l);
    inst.set("mode", mode);
    return inst;
}

struct Circuit {
    double c, r2, r1, l, rf;
};

// Reads the five elements, checking their kinds and nodes on the way.
Circuit circuitOf(const std::vector<Element> &e)
{
    EXPECT_EQ(e.size(), 5u);
    // A gtest ASSERT can't be used in a function that returns a value, so a wrong count is left by
    // hand before anything is indexed. NAN equals nothing, so the caller's comparisons fail too.
    if (e.size() != 5)
        return {NAN, NAN, NAN, NAN, NAN};
    // The circuit runs between local nodes 0 and 1. R1 leads from 0 to 2; from there L runs to 1,
    // in parallel with C and R2 in series through node 3. Number 4 is the branch variable of L,
    // and Rf sits on its diagonal, in series with L.
    const struct {
        K kind;
        int a, b;
    } want[5] = {{K::Capacitor, 2, 3}, {K::Resistor, 3, 1}, {K::Resistor, 0, 2},
                 {K::Inductor, 2, 1}, {K::Entry, 4, 4}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(e[i].kind, want[i].kind) << i;
        EXPECT_EQ(e[i].a - kBase, want[i].a) << i;
        EXPECT_EQ(e[i].b - kBase, want[i].b) << i;
        EXPECT_EQ(e[i].flag, 0) << i;
    }
    EXPECT_EQ(e[3].branch - kBase, 4);
    EXPECT_EQ(e[1].extra, 0.0);
    EXPECT_EQ(e[2].extra, 0.0);
    EXPECT_EQ(e[4].extra, 0.0);
    return {e[0].value, e[1].value, e[2].value, e[3].value, e[4].value};
}

Circuit circuit(const char *stem, const char *l, const char *mode, double f)
{
    Instance inst = instance(stem, l, mode);
    const auto e = build(inst, f);
    EXPECT_TRUE(inst.errors().empty()) << l;
    return circuitOf(e);
}

// The tolerance scales with the expected value, so a want of 0 demands exactly 0, as for Rf at
// zero frequency.
void expectNear(double got, double want, const char *what)
{
    EXPECT_NEAR(got, want, std::fabs(want) * 1e-12) << what;
}

TEST(WidebandModel, ReferenceRowElementByElement)
{
    Instance inst = instance("coil06", "3.3 nH");
    const Circuit c = circuitOf(build(inst, 1e8));
    ASSERT_TRUE(inst.errors().empty());
    EXPECT_EQ(c.c, 5.1e-14);
    EXPECT_EQ(c.r2, 12.0);
    EXPECT_EQ(c.r1, 0.1);
    EXPECT_EQ(c.l, 3.4e-9);
    EXPECT_EQ(c.rf, 4.35e-6 * 1e4); // Rs * sqrt(100 MHz)

    plugin::InductorWidebandState s{};
    std::memcpy(&s, inst.state(), sizeof s);
    EXPECT_EQ(s.r2, 12.0);
    EXPECT_EQ(s.r1, 0.1);
    EXPECT_EQ(s.rf, 4.35e-6 * 1e4);
}

TEST(WidebandModel, LossFollowsTheSquareRootOfFrequency)
{
    struct Case {
        double f, rf;
    };
    // The square root of 4e8 is 2e4, giving Rf = 4.35e-6 * 2e4 = 8.7e-2. Zero and negative
    // frequencies must both give 0; a plain square root of -1e6 would be NaN.
    for (const Case &k : {Case{1e6, 4.35e-3}, Case{4e8, 4.35e-6 * 2e4}, Case{0.0, 0.0},
                          Case{-1e6, 0.0}}) {
        SCOPED_TRACE(k.f);
        const Circuit c = circuit("coil06", "3.3 nH", "error", k.f);
        expectNear(c.rf, k.rf, "Rf");
        EXPECT_EQ(c.l, 3.4e-9); // the other elements do not move
        EXPECT_EQ(c.r1, 0.1);
    }
}

// 4T with T = Temp + 273.15; the series loss is a voltage noise on the branch
// variable of L, from the Rf of the last calcModel.
TEST(WidebandModel, NoiseAtTheDeviceTemperature)
{
    struct Case {
        const char *temp;
        double f, v, rf;
    };
    // 16.85 C is 290 K, so 4T is 1160: R1 gives 1160 / 0.1 = 11600 and Rf at 100 MHz gives 1160 *
    // 0.0435 = 50.46. At zero frequency the noise entry of Rf stays in the list with the value 0.
    const std::vector<Case> cases = {
        {"16.85", 1e8, 4 * 290.0, 4.35e-2},
        {"100", 4e8, 4 * 373.15, 8.7e-2},
        {"16.85", 0.0, 4 * 290.0, 0.0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.temp) + " C");
        Instance inst = instance("coil06", "3.3 nH");
        inst.set("Temp", k.temp);
        build(inst, k.f);
        const auto n = noise(inst, k.f);
        ASSERT_TRUE(inst.errors().empty());
        ASSERT_EQ(n.size(), 3u);
        EXPECT_EQ(n[0].kind, K::NoiseCurrent);
        EXPECT_EQ(n[0].a - kBase, 0);
        EXPECT_EQ(n[0].b - kBase, 2);
        expectNear(n[0].value, k.v / 0.1, "R1");
        EXPECT_EQ(n[1].kind, K::NoiseCurrent);
        EXPECT_EQ(n[1].a - kBase, 3);
        EXPECT_EQ(n[1].b - kBase, 1);
        expectNear(n[1].value, k.v / 12.0, "R2");
        EXPECT_EQ(n[2].kind, K::NoiseEntry);
        EXPECT_EQ(n[2].a - kBase, 4);
        EXPECT_EQ(n[2].b - kBase, 4);
        expectNear(n[2].value, k.v * k.rf, "Rf");
        for (const Element &e : n)
            EXPECT_EQ(e.extra, 0.0);
    }
}

TEST(WidebandModel, InterpolateHalfwayGivesTheMean)
{
    struct Case {
        const char *stem, *lower, *upper, *half;
    };
    const std::vector<Case> cases = {
        {"coil06", "3.3 nH", "6.8 nH", "5.05 nH"},
        {"coil06", "1 " MU "H", "1.2 " MU "H", "1.1 " MU "H"},
        {"coil07", "3 nH", "4.1 nH", "3.55 nH"},
        {"coil08", "6.8 " MU "H", "8.2 " MU "H", "7.5 " MU "H"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.stem) + " " + k.half);
        const Circuit a = circuit(k.stem, k.lower, "error", 1e8);
        const Circuit b = circuit(k.stem, k.upper, "error", 1e8);
        const Circuit m = circuit(k.stem, k.half, "interpolate", 1e8);
        expectNear(m.c, (a.c + b.c) / 2, "C");
        expectNear(m.r2, (a.r2 + b.r2) / 2, "R2");
        expectNear(m.r1, (a.r1 + b.r1) / 2, "R1");
        expectNear(m.l, (a.l + b.l) / 2, "L");
        expectNear(m.rf, (a.rf + b.rf) / 2, "Rf");
        // Two equal rows would let the mean check pass without any interpolation.
        EXPECT_NE(a.l, b.l);
    }
    // coil07 stores L as its key: interpolating gives the value asked for,
    // also off the midpoint (which would hide a reversed interpolation)
    expectNear(circuit("coil07", "3.275 nH", "interpolate", 1e8).l, 3.275e-9, "L");
    // 90 nH lies 8/18 of the way from 82 to 100 nH; reversed weights would give 92 nH.
    expectNear(circuit("coil07", "90 nH", "interpolate", 1e8).l, 90e-9, "L");
}

// Exact values keep their row in every mode; outside the table "interpolate"
// uses the end row; "nearest" and a tie go as in the branch model.
TEST(WidebandModel, ModesAndTableEnds)
{
    struct Case {
        const char *stem, *l, *mode, *as;
    };
    // The last column names the row whose circuit must come out. Values below the table, zero and
    // negative ones included, end at the first row, larger ones at the last, and so does text that
    // is no number. 62 nH is 6 nH from both 56 and 68, and the tie goes to the lower row. An
    // unknown mode acts like "nearest".
    const std::vector<Case> cases = {
        {"coil06", "6.8 nH", "interpolate", "6.8 nH"},
        {"coil06", "6.8 nH", "nearest", "6.8 nH"},
        {"coil06", "1 nH", "interpolate", "3.3 nH"},
        {"coil06", "0", "interpolate", "3.3 nH"},
        {"coil06", "-5 nH", "interpolate", "3.3 nH"},
        {"coil06", "2 " MU "H", "interpolate", "1.2 " MU "H"},
        {"coil06", "junk", "interpolate", "1.2 " MU "H"},
        {"coil08", "100 " MU "H", "interpolate", "8.2 " MU "H"},
        {"coil07", "1 nH", "interpolate", "3 nH"},
        {"coil07", "1 " MU "H", "interpolate", "100 nH"},
        // 62 nH lies exactly halfway in doubles (11 nH would not)
        {"coil06", "62 nH", "nearest", "56 nH"},
        {"coil06", "62.1 nH", "nearest", "68 nH"},
        {"coil06", "5 " MU "H", "nearest", "1.2 " MU "H"},
        {"coil06", "62 nH", "anything", "56 nH"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.stem) + " " + k.l + " " + k.mode);
        const Circuit got = circuit(k.stem, k.l, k.mode, 2e8);
        const Circuit want = circuit(k.stem, k.as, "error", 2e8);
        EXPECT_EQ(got.c, want.c);
        EXPECT_EQ(got.r2, want.r2);
        EXPECT_EQ(got.r1, want.r1);
        EXPECT_EQ(got.l, want.l);
        EXPECT_EQ(got.rf, want.rf);
    }
}

TEST(WidebandModel, Messages)
{
    struct Case {
        const char *stem, *l, *text;
    };
    // The nearest row goes by distance: 4 nH is 1 from 3.0 but 0.1 from 4.1. The answer is in nH
    // whatever unit was asked for, so 20 uH, past the end of its table, gets 8200.0 nH.
    const std::vector<Case> cases = {
        {"coil07", "4 nH",
         "Inductance with this value doesn't exist. Nearest value is 4.1 nH.\n"
         "    Possible values in nH: 3.0, 4.1, 7.8, 10, 12, 18, 22, 33, 39, 47, 56, 68, 82, 100"},
        {"coil06", "6 nH",
         "Inductance with this value doesn't exist. Nearest value is 6.8 nH.\n"
         "    Possible values in nH: 3.3, 6.8, 10, 12, 15, 18, 22, 27, 33, 39, 47, 56, 68, 82, "
         "100, 120, 150, 180, 220, 270, 330, 390, 470, 560, 620, 680, 750, 820, 910, 1000, 1200"},
        {"coil08", "20 " MU "H",
         "Inductance with this value doesn't exist. Nearest value is 8200.0 nH.\n"
         "    Possible values in nH: 10.0, 12, 15, 18, 22, 27, 33, 39, 47, 56, 68, 82, 100, 120, "
         "150, 180, 220, 270, 330, 390, 470, 560, 620, 680, 750, 820, 910, 1000, 1200, 1500, "
         "1800, 2200, 2700, 3300, 3900, 4700, 5600, 6800, 8200"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.stem);
        Instance inst = instance(k.stem, k.l);
        EXPECT_TRUE(build(inst).empty());
        ASSERT_EQ(inst.errors().size(), 1u);
        EXPECT_EQ(inst.errors()[0], k.text);
    }
}

TEST(WidebandModel, NoiseWithoutModel)
{
    Instance fresh = instance("coil06", "3.3 nH");
    EXPECT_TRUE(noise(fresh).empty());
    ASSERT_EQ(fresh.errors().size(), 1u);
    EXPECT_EQ(fresh.errors()[0], plugin::kNoiseBeforeModel);

    // The refused build must also drop the model of the good one before it, or noise would answer
    // for the old 3.3 nH circuit. One message after both calls means that noise adds no second
    // one.
    Instance failed = instance("coil06", "3.3 nH");
    build(failed);
    EXPECT_EQ(noise(failed).size(), 3u);
    failed.set("L", "4 nH");
    EXPECT_TRUE(build(failed).empty());
    EXPECT_TRUE(noise(failed).empty());
    EXPECT_EQ(failed.errors().size(), 1u);
}

// A temperature that is no number, or lies below absolute zero, would give
// NaN or negative noise powers: the error slot gets a message and nothing is
// entered. Absolute zero itself and cold devices are valid.
TEST(WidebandModel, UnusableTemperatureIsAnError)
{
    struct Case {
        const char *temp;
        bool valid;
    };
    // -273.15 gives T = 0 and so noise powers of 0, which is why the valid cases are checked for
    // >= 0 and not > 0.
    const Case cases[] = {
        {"warm", false}, {"", false}, {"nan", false}, {"inf", false}, {"-273.2", false},
        {"-1e300", false}, {"-273.15", true}, {"-40", true}, {"125", true},
    };
    for (const char *stem : {"coil06", "coil07", "coil08"}) {
        for (const Case &k : cases) {
            SCOPED_TRACE(std::string(stem) + " Temp=" + k.temp);
            // stem[5] is the last digit of the stem. Each plug-in gets an inductance that is a row
            // of its table, so only the temperature can be refused.
            Instance inst = instance(stem, stem[5] == '7' ? "10 nH" : "100 nH");
            inst.set("Temp", k.temp);
            ASSERT_EQ(build(inst, 1e8).size(), 5u);
            const auto n = noise(inst, 1e8);
            if (k.valid) {
                EXPECT_TRUE(inst.errors().empty());
                ASSERT_EQ(n.size(), 3u);
                for (const Element &e : n)
                    EXPECT_GE(e.value, 0.0);
                continue;
            }
            EXPECT_TRUE(n.empty());
            ASSERT_EQ(inst.errors().size(), 1u);
            char want[256];
            std::snprintf(want, sizeof want, plugin::kBadTemperature, k.temp);
            EXPECT_EQ(inst.errors()[0], want);
            // The comparison above uses the plug-in's own format string; this one pins down that
            // the text is quoted as it was entered.
            EXPECT_NE(inst.errors()[0].find("Temp = \"" + std::string(k.temp) + "\""),
                      std::string::npos);
        }
    }
}

} // namespace
