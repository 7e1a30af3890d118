// The circuit and noise entries of the ladder model: the reference rows
// element by element, unit entries, branch variables, and every row of
// every member checked for a complete, solvable network.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "capacitorladder.h"
#include "mna.h"
#include "plugin_fixture.h"

using namespace comphost;
using testing_plugins::build;
using testing_plugins::loadPlugin;
using testing_plugins::noise;
using K = ElementKind;

namespace {

constexpr int kBase = 100; // host node of instance node 0; shows that nodes[] is used

// An expected element in instance numbering, where 0 and 1 are the ports; expectElements takes
// kBase off the built element before comparing.
struct Want {
    K kind;
    int a, b;
    int branch;   // inductors; -1 otherwise
    double value; // NAN: not checked (fitted values of ours)
};

// Compares in order, so the sequence of the entries is part of what is checked. A size mismatch
// returns from this helper before any index could run past the end, but the calling test goes on.
void expectElements(const std::vector<Element> &got, const std::vector<Want> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("element " + std::to_string(i) + " " + kindName(want[i].kind));
        EXPECT_EQ(got[i].kind, want[i].kind);
        EXPECT_EQ(got[i].a - kBase, want[i].a);
        EXPECT_EQ(got[i].b - kBase, want[i].b);
        if (want[i].kind == K::Inductor) {
            EXPECT_EQ(got[i].branch - kBase, want[i].branch);
        }
        // NaN compares unequal even to itself, so it can serve as the "do not check" mark but
        // could never pass the comparison below.
        if (!std::isnan(want[i].value)) {
            // Exact equality is intended: the table's floats must reach the host unchanged apart
            // from widening to double.
            EXPECT_EQ(got[i].value, want[i].value);
        }
        // the second argument is always zero
        EXPECT_EQ(got[i].extra, 0.0);
        EXPECT_EQ(got[i].flag, 0);
    }
}

// Widens a float constant the way the expected values need it: 0.162f as a double is not the
// double 0.162, and the exact comparison would tell them apart.
double f(float x) { return double(x); }

// The 25 V, 1 nF row, used by both the circuit and the noise test so that their node numbers
// match.
Instance reference25V(const Plugin &p)
{
    Instance inst(p, kBase);
    inst.set("max", "25V");
    inst.set("C", "1 nF");
    return inst;
}

TEST(LadderCircuit, ReferenceRowOfTheHighDielectricFamily)
{
    const Plugin &p = loadPlugin("mlcc01");
    Instance inst = reference25V(p);
    // N = 23, Wmax = 15: chain nodes 2..15, branch variables 16..22.
    std::vector<Want> want = {
        {K::Capacitor, 0, 2, -1, f(9.84e-10f)},
        {K::Resistor, 0, 2, -1, f(1e10f)},
        {K::Inductor, 2, 3, 16, f(1.47e-10f)},
        {K::Entry, 16, 16, -1, f(0.162f)},
        {K::Capacitor, 3, 4, -1, f(1.23e-7f)},
        {K::Resistor, 3, 4, -1, f(22400.0f)},
        {K::Capacitor, 4, 5, -1, f(4.81e-7f)},
        {K::Resistor, 4, 5, -1, f(1620.0f)},
    };
    // Six RC sections: i = 4 spans nodes 5 and 6, i = 9 spans 10 and 11, where the first section
    // of the tail takes over.
    for (int i = 4; i <= 9; ++i) { // the fitted dielectric sections between
        want.push_back({K::Capacitor, i + 1, i + 2, -1, NAN});
        want.push_back({K::Resistor, i + 1, i + 2, -1, NAN});
    }
    const std::vector<Want> tail = {
        {K::Capacitor, 11, 12, -1, f(2.68e-10f)},
        {K::Resistor, 11, 12, -1, f(0.278f)},
        {K::Inductor, 11, 12, 17, f(5.25e-11f)},
        {K::Capacitor, 12, 1, -1, f(1.9e-12f)}, // last section ends on port 2
        {K::Resistor, 12, 1, -1, f(22.1f)},
        {K::Inductor, 12, 1, 18, f(1.74e-10f)},
        {K::Entry, 13, 13, -1, 1.0}, // unused chain nodes
        {K::Entry, 14, 14, -1, 1.0},
        {K::Entry, 15, 15, -1, 1.0},
        {K::Entry, 19, 19, -1, 1.0}, // unused branch variables
        {K::Entry, 20, 20, -1, 1.0},
        {K::Entry, 21, 21, -1, 1.0},
        {K::Entry, 22, 22, -1, 1.0},
    };
    want.insert(want.end(), tail.begin(), tail.end());
    expectElements(build(inst), want);
}

TEST(LadderCircuit, ReferenceRowOfTheTemperatureCompensatingFamily)
{
    Instance inst(loadPlugin("mlcc03"), kBase);
    inst.set("C", "0.1 pF");
    // N = 18, Wmax = 9: chain nodes 2..9, branch variables 10..17.
    std::vector<Want> want = {
        {K::Capacitor, 0, 2, -1, f(1e-13f)},
        {K::Resistor, 0, 2, -1, f(1e10f)},
        {K::Inductor, 2, 3, 10, f(2.74e-10f)},
        {K::Entry, 10, 10, -1, f(0.977f)},
        {K::Capacitor, 3, 1, -1, f(2.52e-11f)},
        {K::Resistor, 3, 1, -1, f(0.631f)},
        {K::Inductor, 3, 1, 11, f(1.15e-12f)},
    };
    // The only RLC section runs from node 3 straight to port 2, so chain nodes 4 to 9 are idle and
    // get unit entries.
    for (int k = 4; k <= 9; ++k)
        want.push_back({K::Entry, k, k, -1, 1.0});
    // Two inductors take branch variables 10 and 11; the other six are idle.
    for (int k = 12; k <= 17; ++k)
        want.push_back({K::Entry, k, k, -1, 1.0});
    expectElements(build(inst), want);
}

TEST(LadderNoise, ReferenceRows)
{
    Instance hk = reference25V(loadPlugin("mlcc01"));
    // The model has to be built first, as the noise call depends on the state that build leaves in
    // the instance.
    ASSERT_FALSE(build(hk).empty());
    // A resistor between two nodes enters as a current of 1200 / R, for 22400 Ohm about 0.0536.
    // The series resistance lies in the inductor's branch equation, so it enters there as 1200 *
    // R, for 0.162 Ohm 194.4.
    std::vector<Want> want = {
        {K::NoiseCurrent, 0, 2, -1, 1200.0 / f(1e10f)},
        {K::NoiseEntry, 16, 16, -1, 1200.0 * f(0.162f)},
        {K::NoiseCurrent, 3, 4, -1, 1200.0 / f(22400.0f)},
        {K::NoiseCurrent, 4, 5, -1, 1200.0 / f(1620.0f)},
    };
    // The same six fitted sections as in the circuit test; only their place is checked.
    for (int i = 4; i <= 9; ++i)
        want.push_back({K::NoiseCurrent, i + 1, i + 2, -1, NAN});
    want.push_back({K::NoiseCurrent, 11, 12, -1, 1200.0 / f(0.278f)});
    want.push_back({K::NoiseCurrent, 12, 1, -1, 1200.0 / f(22.1f)});
    expectElements(noise(hk), want);

    Instance tc(loadPlugin("mlcc03"), kBase);
    tc.set("C", "0.1 pF");
    ASSERT_FALSE(build(tc).empty());
    expectElements(noise(tc), {{K::NoiseCurrent, 0, 2, -1, 1200.0 / f(1e10f)},
                               {K::NoiseEntry, 10, 10, -1, 1200.0 * f(0.977f)},
                               {K::NoiseCurrent, 3, 1, -1, 1200.0 / f(0.631f)}});
}

// A table narrower than Wmax still puts Ls on branch variable Wmax + 1.
TEST(LadderCircuit, NarrowTableKeepsTheSeriesInductanceBranch)
{
    Instance inst(loadPlugin("mlcc01"), kBase);
    inst.set("max", "16V"); // 14 cells wide, Wmax 15
    inst.set("C", "100 nF");
    const auto e = build(inst);
    ASSERT_GE(e.size(), 4u);
    EXPECT_EQ(e[2].kind, K::Inductor);
    // The branch number follows Wmax, not the width of this table: 15 + 1 = 16, where counting
    // from 14 cells would give 15 and collide with the last chain node.
    EXPECT_EQ(e[2].branch - kBase, 16);
    EXPECT_EQ(e[3].kind, K::Entry);
    EXPECT_EQ(e[3].a - kBase, 16);
    const auto n = noise(inst);
    ASSERT_GE(n.size(), 2u);
    EXPECT_EQ(n[1].kind, K::NoiseEntry);
    // The noise entry must land on the same branch variable as the resistance it belongs to.
    EXPECT_EQ(n[1].a - kBase, 16);
    // The last chain node of a 14-cell row is 14; node 15 only gets a unit entry.
    bool unit15 = false;
    // Two conditions on node 15: its entry has the value 1, and no real element is connected to
    // it. Entries on other indices match neither branch and are ignored.
    for (const Element &x : e) {
        if (x.kind == K::Entry && x.a - kBase == 15) {
            unit15 = x.value == 1.0;
        } else if (x.kind != K::Entry) {
            EXPECT_NE(x.a - kBase, 15);
            EXPECT_NE(x.b - kBase, 15);
        }
    }
    EXPECT_TRUE(unit15);
}

// --- noise before (or after a failed) calcModel ----------------------------------

TEST(LadderNoise, BeforeAnyModelReportsAndEntersNothing)
{
    for (const char *stem : {"mlcc01", "mlcc03"}) {
        const Plugin &p = loadPlugin(stem);
        Instance fresh(p);
        // Nothing may be entered and exactly one message reported, since a fresh instance has no
        // circuit to take resistances from.
        EXPECT_TRUE(noise(fresh).empty()) << stem;
        ASSERT_EQ(fresh.errors().size(), 1u) << stem;
        EXPECT_EQ(fresh.errors()[0], plugin::kNoiseBeforeModel);

        // Garbage in the host's state block is not trusted either.
        for (unsigned char fill : {0xFF, 0x7F, 0x01}) {
            Instance garbage(p);
            // Overwrites the entire state block, so a check that merely looks for a nonzero flag
            // or pointer would take these bytes for a finished model.
            std::memset(garbage.state(), fill, std::size_t(p.info().stateSize));
            EXPECT_TRUE(noise(garbage).empty()) << stem << " fill " << int(fill);
            EXPECT_EQ(garbage.errors().size(), 1u);
        }
    }
}

TEST(LadderNoise, AfterAFailedModelNothingIsEntered)
{
    Instance inst(loadPlugin("mlcc01"));
    // A successful build with working noise comes first; otherwise the empty result at the end
    // could simply mean that no model had ever existed.
    ASSERT_FALSE(build(inst).empty());
    EXPECT_FALSE(noise(inst).empty());
    inst.set("C", "3 nF"); // not in the 16 V table, mode "error"
    EXPECT_TRUE(build(inst).empty());
    // The failed build must invalidate the state of the earlier good one, or noise of the old
    // capacitance would be entered for a circuit that is no longer there.
    EXPECT_TRUE(noise(inst).empty());
    EXPECT_EQ(inst.errors().size(), 1u);
}

// --- every row of every member ----------------------------------------------------

std::vector<std::string> braceList(const char *text)
{
    std::vector<std::string> out;
    const char *open = std::strchr(text, '{');
    const char *close = open ? std::strchr(open, '}') : nullptr;
    std::string item;
    for (const char *p = open + 1; open && p <= close; ++p) {
        // The closing brace ends an item just as a comma does, so "{1 pF,2 pF}" gives two items.
        // Blanks are kept as part of the item.
        if (*p == ',' || p == close) {
            out.push_back(item);
            item.clear();
        } else {
            item += *p;
        }
    }
    return out;
}

// Every node of the instance is touched, indices stay inside it, the network
// is capacitive at low frequency, and each resistive element has one noise entry.
TEST(LadderRows, EveryRowBuildsACompleteNetwork)
{
    const char *stems[] = {"mlcc01", "mlcc02", "mlcc03", "mlcc04", "mlcc05", "mlcc06",
                           "mlcc07", "mlcc08", "mlcc09", "mlcc10", "mlcc11", "mlcc12"};
    int rows = 0;
    for (const char *stem : stems) {
        const Plugin &p = loadPlugin(stem);
        const CompInfo &c = p.info();
        const int n = p.nodeCount();
        std::vector<std::pair<std::string, std::vector<std::string>>> variants;
        // Parts with a voltage variant keep one value list per option, symbols[i] belonging to
        // options[i]. The others have a single list in the description of their first property;
        // the empty voltage marks them so that "max" is not set.
        if (c.variantProperty >= 0) {
            const auto options = p.variantOptions();
            for (std::size_t i = 0; i < options.size(); ++i)
                variants.emplace_back(options[i], braceList(c.symbols[i]));
        } else {
            variants.emplace_back("", braceList(c.properties[0].description));
        }
        for (const auto &[voltage, values] : variants) {
            for (const std::string &v : values) {
                SCOPED_TRACE(std::string(stem) + " " + voltage + " " + v);
                Instance inst(p, kBase);
                if (!voltage.empty())
                    inst.set("max", voltage);
                inst.set("C", v);
                const auto e = build(inst);
                ASSERT_TRUE(inst.errors().empty());
                std::set<int> touched;
                int resistive = 1; // Rs as a branch entry
                for (const Element &x : e) {
                    // Only inductors have a branch index. For other kinds a is repeated, because
                    // their -1 would fail the range check below.
                    for (int node : {x.a, x.b, x.kind == K::Inductor ? x.branch : x.a}) {
                        ASSERT_GE(node - kBase, 0);
                        ASSERT_LT(node - kBase, n);
                        touched.insert(node - kBase);
                    }
                    resistive += x.kind == K::Resistor;
                }
                // Chain nodes and branch variables that a row does not use count as well, so this
                // fails as soon as one unit entry is left out.
                EXPECT_EQ(int(touched.size()), n);
                const PortImpedance z = portImpedance(e, n, kBase, 1e3);
                ASSERT_TRUE(z.ok) << z.error;
                // A negative reactance at 1 kHz means the port looks capacitive.
                EXPECT_LT(z.z.imag(), 0.0);
                // For the 25 V, 1 nF row this is 11 resistors plus the series resistance, 12 noise
                // entries.
                EXPECT_EQ(int(noise(inst).size()), resistive);
                ++rows;
            }
        }
    }
    // Guards against an empty run: if the value lists were not found, the loops above would pass
    // without having checked a single row.
    EXPECT_GT(rows, 1200);
}

} // namespace
