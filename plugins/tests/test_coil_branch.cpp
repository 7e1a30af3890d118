// The branch model of the Murata inductors: table choice by the "type"
// characters, the absolute lookup tolerances, the reference row element by
// element, unit entries, noise, messages, and every row of every member
// checked for a complete network.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "inductorbranch.h"
#include "capacitorladder.h"
#include "mna.h"
#include "plugin_fixture.h"
#include "units.h"

#define MU "\xc2\xb5" // UTF-8 micro sign

using namespace comphost;
using testing_plugins::build;
using testing_plugins::loadPlugin;
using testing_plugins::noise;
using K = ElementKind;

namespace {

constexpr int kBase = 100; // host node of instance node 0; shows that nodes[] is used

struct Want {
    K kind;
    int a, b;
    int branch; // inductors; -1 otherwise
    double value;
};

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
        EXPECT_EQ(got[i].value, want[i].value);
        EXPECT_EQ(got[i].extra, 0.0);
        EXPECT_EQ(got[i].flag, 0);
    }
}

double f(float x) { return double(x); }

Instance instance(const char *stem, const char *type, const char *l, const char *mode = "error")
{
    Instance inst(loadPlugin(stem), kBase);
    if (type)
        inst.set("type", type);
    inst.set("L", l);
    inst.set("mode", mode);
    return inst;
}

// The table an instance uses, told apart by its first key and row count as
// the message for a value below every table lists them.
struct TableSeen {
    std::string first;
    int rows;
};

TableSeen tableOf(const char *stem, const char *type)
{
    Instance inst = instance(stem, type, "0.001 nH");
    build(inst);
    if (inst.errors().size() != 1)
        return {"no message", 0};
    const std::string &msg = inst.errors()[0];
    const std::string marker = "Possible values in nH: ";
    const std::size_t at = msg.find(marker);
    if (at == std::string::npos)
        return {"no list", 0};
    const std::string list = msg.substr(at + marker.size());
    int rows = 1;
    for (char c : list)
        rows += c == ',';
    return {list.substr(0, list.find(',')), rows};
}

TEST(BranchModel, ReferenceRowElementByElement)
{
    Instance inst = instance("coil01", "LQW18AN_00", "2.2 nH");
    const auto got = build(inst);
    ASSERT_TRUE(inst.errors().empty());
    // N = 26, Wmax = 15: branch variables 2..15, capacitor nodes 16..25.
    std::vector<Want> want = {
        {K::Resistor, 0, 1, -1, f(5830.0f)},
        {K::Capacitor, 0, 1, -1, f(2.61e-15f)},
        {K::Inductor, 0, 1, 2, f(2.57e-9f)},
        {K::Entry, 2, 2, -1, f(0.032f)},
        {K::Inductor, 0, 1, 3, f(7.57e-9f)},
        {K::Entry, 3, 3, -1, f(0.456f)},
        {K::Inductor, 0, 1, 4, f(4.01e-8f)},
        {K::Entry, 4, 4, -1, f(20.1f)},
        {K::Inductor, 0, 1, 5, f(1.48e-7f)},
        {K::Entry, 5, 5, -1, f(755.0f)},
    };
    for (int k = 6; k <= 25; ++k) // unused branch variables, then capacitor nodes
        want.push_back({K::Entry, k, k, -1, 1.0});
    expectElements(got, want);

    plugin::InductorBranchState s{};
    std::memcpy(&s, inst.state(), sizeof s);
    EXPECT_EQ(s.width, 15);
    EXPECT_GT(s.rowRef, 0);
}

TEST(BranchModel, ReferenceRowNoise)
{
    Instance inst = instance("coil01", "LQW18AN_00", "2.2 nH");
    build(inst);
    expectElements(noise(inst), {
                                    {K::NoiseCurrent, 0, 1, -1, 1200.0 / f(5830.0f)},
                                    {K::NoiseEntry, 2, 2, -1, 1200.0 * f(0.032f)},
                                    {K::NoiseEntry, 3, 3, -1, 1200.0 * f(0.456f)},
                                    {K::NoiseEntry, 4, 4, -1, 1200.0 * f(20.1f)},
                                    {K::NoiseEntry, 5, 5, -1, 1200.0 * f(755.0f)},
                                });
}

// A branch with a series capacitance runs p1 -> L -> capacitor node -> C -> p2;
// the capacitor nodes are handed out from Wmax + 1 on.
TEST(BranchModel, SeriesCapacitanceBranch)
{
    Instance inst = instance("coil01", "LQW18AN_00", "100 nH");
    const auto got = build(inst);
    ASSERT_TRUE(inst.errors().empty());
    bool seen = false;
    for (std::size_t i = 0; i + 2 < got.size(); ++i) {
        if (got[i].kind != K::Inductor || got[i].b - kBase == 1)
            continue;
        seen = true;
        EXPECT_EQ(got[i].a - kBase, 0);
        EXPECT_EQ(got[i].b - kBase, 16);
        EXPECT_EQ(got[i + 1].kind, K::Entry);
        EXPECT_EQ(got[i + 1].a, got[i].branch);
        EXPECT_EQ(got[i + 2].kind, K::Capacitor);
        EXPECT_EQ(got[i + 2].a - kBase, 16);
        EXPECT_EQ(got[i + 2].b - kBase, 1);
        EXPECT_GT(got[i + 2].value, 0.0);
    }
    EXPECT_TRUE(seen) << "the 100 nH row models the winding's series resonance";
    // capacitor node 16 is used, so the unit entries of that range start at 17
    std::set<int> units;
    for (const Element &e : got)
        if (e.kind == K::Entry && e.value == 1.0)
            units.insert(e.a - kBase);
    EXPECT_EQ(units.count(16), 0u);
    for (int k = 17; k <= 25; ++k)
        EXPECT_EQ(units.count(k), 1u) << k;
}

struct Tolerance {
    const char *stem, *type, *l;
    bool found;
};

TEST(BranchModel, AbsoluteLookupTolerance)
{
    const std::vector<Tolerance> cases = {
        // 10 nH and 470 nH are exact floats
        {"coil01", "LQW18AN_00", "10.0000039 nH", true},
        {"coil01", "LQW18AN_00", "9.9999961 nH", true},
        {"coil01", "LQW18AN_00", "10.00001 nH", false},
        {"coil01", "LQW18AN_00", "9.99999 nH", false},
        // the float key of 2.2 nH lies 4.8e-8 above 2.2: 4e-6 still counts
        {"coil01", "LQW18AN_00", "2.200004 nH", true},
        {"coil01", "LQW18AN_00", "2.20001 nH", false},
        {"coil03", "LQW15AN_10", "8.400001 nH", true},
        {"coil03", "LQW15AN_10", "8.40001 nH", false},
        {"coil05", nullptr, "470.000039 nH", true},
        {"coil05", nullptr, "469.999961 nH", true},
        {"coil05", nullptr, "470.000041 nH", false},
        {"coil05", nullptr, "470.0001 nH", false},
        {"coil05", nullptr, "2.20000003 " MU "H", true},
    };
    for (const Tolerance &c : cases) {
        SCOPED_TRACE(std::string(c.stem) + " " + c.l);
        Instance inst = instance(c.stem, c.type, c.l);
        const auto got = build(inst);
        EXPECT_EQ(inst.errors().empty(), c.found);
        EXPECT_EQ(got.empty(), !c.found);
    }
}

// "nearest": halfway goes to the smaller key; outside the table the end row.
// (11.5 and 17 survive the nH scaling exactly; 10.5 would not.)
TEST(BranchModel, NearestRow)
{
    struct Case {
        const char *l, *as;
    };
    const std::vector<Case> cases = {
        {"11.5 nH", "11 nH"}, {"17 nH", "16 nH"}, {"11.6 nH", "12 nH"}, {"11.4 nH", "11 nH"},
        {"0.5 nH", "2.2 nH"}, {"-3 nH", "2.2 nH"},  {"1 " MU "H", "470 nH"},
        {"0", "2.2 nH"},      {"junk", "470 nH"}, // NaN runs off the top of the search
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.l);
        Instance near = instance("coil01", "LQW18AN_00", c.l, "nearest");
        Instance exact = instance("coil01", "LQW18AN_00", c.as);
        const auto got = build(near);
        const auto want = build(exact);
        EXPECT_TRUE(near.errors().empty());
        ASSERT_FALSE(want.empty());
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].value, want[i].value) << i;
    }
}

TEST(BranchModel, TableChoiceByTypeCharacters)
{
    struct Case {
        const char *stem, *type, *first;
        int rows;
    };
    const std::vector<Case> cases = {
        // coil01 and coil03: the 9th character
        {"coil01", "LQW18AN_00", "2.2", 51},
        {"coil01", "LQW18AN_10", "2.2", 12},
        {"coil01", "LQW18AN_80", "2.2", 75},
        {"coil01", "ABCDEFGH1", "2.2", 12},
        {"coil01", "LQW18AN_5", "2.2", 75},
        {"coil01", "LQW18", "2.2", 75}, // shorter than 9 characters: the fallback
        {"coil01", "", "2.2", 75},
        {"coil03", "LQW15AN_00", "1.5", 83},
        {"coil03", "LQW15AN_10", "1.3", 33},
        {"coil03", "LQW15AN_80", "1.3", 109},
        {"coil03", "LQW15", "1.3", 109},
        // coil02: 6th "H", else the 7th
        {"coil02", "LQP03TG", "0.1", 67},
        {"coil02", "LQP03TN", "0.6", 81},
        {"coil02", "LQP03TQ", "0.6", 50},
        {"coil02", "LQP03HQ", "0.6", 93},
        {"coil02", "LQP03HG", "0.6", 93},
        {"coil02", "LQP03TX", "0.6", 50},
        {"coil02", "LQP03", "0.6", 50},
        // coil04: 6th "H" then 7th "Q"; else 7th "N"
        {"coil04", "LQP02TN", "0.2", 65},
        {"coil04", "LQP02TQ", "0.2", 59},
        {"coil04", "LQP02HQ", "0.4", 67},
        {"coil04", "LQP02HV", "0.4", 59},
        {"coil04", "LQP02HN", "0.4", 59},
        {"coil04", "LQP02H", "0.4", 59},
        {"coil04", "LQP02", "0.2", 59},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.stem) + " \"" + c.type + "\"");
        const TableSeen t = tableOf(c.stem, c.type);
        EXPECT_EQ(t.first, c.first);
        EXPECT_EQ(t.rows, c.rows);
    }
}

TEST(BranchModel, Messages)
{
    {
        Instance inst = instance("coil01", "LQW18AN_10", "11.5 nH");
        EXPECT_TRUE(build(inst).empty());
        ASSERT_EQ(inst.errors().size(), 1u);
        EXPECT_EQ(inst.errors()[0],
                  "This inductance value doesn't exist. Nearest value is 12.0 nH.\n"
                  "    Possible values in nH: 2.2, 3.9, 5.6, 6.8, 8.2, 10.0, 12.0, 15.0, 18.0, "
                  "22.0, 27.0, 33.0");
    }
    {
        Instance inst = instance("coil05", nullptr, "1.1 " MU "H");
        EXPECT_TRUE(build(inst).empty());
        ASSERT_EQ(inst.errors().size(), 1u);
        EXPECT_EQ(inst.errors()[0],
                  "Inductance with this value doesn't exist. Nearest value is 1000.0 nH.\n"
                  "    Possible values in nH: 470.0, 560, 680, 820, 1000, 1200, 1500, 1800, 2200");
    }
}

// calcNoise without a model built (never, or the last calcModel failed) has no
// row to read: it reports that and enters nothing.
TEST(BranchModel, NoiseWithoutModel)
{
    struct Case {
        const char *stem, *l;
    };
    for (const Case &c : {Case{"coil01", "10 nH"}, Case{"coil05", "1 " MU "H"}}) {
        const char *stem = c.stem;
        SCOPED_TRACE(stem);
        Instance fresh = instance(stem, nullptr, c.l);
        EXPECT_TRUE(noise(fresh).empty());
        ASSERT_EQ(fresh.errors().size(), 1u);
        EXPECT_EQ(fresh.errors()[0], plugin::kNoiseBeforeModel);

        Instance failed = instance(stem, nullptr, c.l);
        EXPECT_FALSE(build(failed).empty());
        EXPECT_FALSE(noise(failed).empty());
        failed.set("L", "7.77 nH");
        EXPECT_TRUE(build(failed).empty());
        EXPECT_TRUE(noise(failed).empty());
        EXPECT_EQ(failed.errors().size(), 1u);
    }
    // a width that does not belong to the row's table is not trusted
    Instance inst = instance("coil01", "LQW18AN_00", "10 nH");
    build(inst);
    plugin::InductorBranchState s{};
    std::memcpy(&s, inst.state(), sizeof s);
    s.width = 9;
    std::memcpy(inst.state(), &s, sizeof s);
    EXPECT_TRUE(noise(inst).empty());
    EXPECT_EQ(inst.errors().size(), 1u);
}

struct Layout {
    const char *stem;
    int wmax, nodes; // nodes = ports + internal nodes
    std::vector<const char *> types;
};

std::vector<std::string> valuesOf(const char *symbolOrDescription)
{
    const std::string s = symbolOrDescription;
    const std::size_t open = s.find('{'), close = s.find('}');
    std::vector<std::string> out;
    std::size_t start = open + 1;
    while (start < close) {
        std::size_t comma = s.find(',', start);
        if (comma == std::string::npos || comma > close)
            comma = close;
        out.push_back(s.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

// Every row of every member: Rp and Cp across the ports, branches from port
// 1 with consecutive branch variables, each followed by its series resistance
// (and capacitor from a consecutive capacitor node), every other node a unit
// entry, every node touched, the network solvable and inductive at 1 MHz.
TEST(BranchModel, EveryRowIsACompleteNetwork)
{
    const std::vector<Layout> layouts = {
        {"coil01", 15, 26, {"LQW18AN_00", "LQW18AN_10", "LQW18AN_80"}},
        {"coil02", 12, 21, {"LQP03TG", "LQP03TN", "LQP03TQ", "LQP03HQ"}},
        {"coil03", 11, 18, {"LQW15AN_00", "LQW15AN_10", "LQW15AN_80"}},
        {"coil04", 8, 12, {"LQP02TN", "LQP02TQ", "LQP02HQ", "LQP02HV"}},
        {"coil05", 4, 7, {nullptr}},
    };
    int rows = 0;
    for (const Layout &lay : layouts) {
        const Plugin &p = loadPlugin(lay.stem);
        for (std::size_t v = 0; v < lay.types.size(); ++v) {
            const char *list =
                lay.types[v] ? p.info().symbols[v] : p.info().properties[0].description;
            for (const std::string &value : valuesOf(list)) {
                SCOPED_TRACE(std::string(lay.stem) + " " + (lay.types[v] ? lay.types[v] : "") +
                             " " + value);
                Instance inst = instance(lay.stem, lay.types[v], value.c_str());
                const auto got = build(inst);
                ASSERT_TRUE(inst.errors().empty());
                ASSERT_GE(got.size(), 4u);
                EXPECT_EQ(got[0].kind, K::Resistor);
                EXPECT_EQ(got[1].kind, K::Capacitor);
                std::set<int> touched;
                std::size_t i = 2;
                int branch = 2, cap = lay.wmax + 1;
                while (i < got.size() && got[i].kind == K::Inductor) {
                    EXPECT_EQ(got[i].a - kBase, 0);
                    EXPECT_EQ(got[i].branch - kBase, branch);
                    ASSERT_LT(i + 1, got.size());
                    EXPECT_EQ(got[i + 1].kind, K::Entry);
                    EXPECT_EQ(got[i + 1].a - kBase, branch);
                    EXPECT_GT(got[i + 1].value, 0.0);
                    touched.insert(branch++);
                    if (got[i].b - kBase != 1) {
                        EXPECT_EQ(got[i].b - kBase, cap);
                        ASSERT_LT(i + 2, got.size());
                        EXPECT_EQ(got[i + 2].kind, K::Capacitor);
                        EXPECT_EQ(got[i + 2].a - kBase, cap);
                        EXPECT_EQ(got[i + 2].b - kBase, 1);
                        touched.insert(cap++);
                        i += 3;
                    } else {
                        i += 2;
                    }
                }
                EXPECT_LE(branch, lay.wmax + 1);
                EXPECT_LE(cap, lay.nodes);
                for (; i < got.size(); ++i) {
                    EXPECT_EQ(got[i].kind, K::Entry);
                    EXPECT_EQ(got[i].value, 1.0);
                    EXPECT_TRUE(touched.insert(got[i].a - kBase).second) << "twice";
                }
                touched.insert(0);
                touched.insert(1);
                EXPECT_EQ(int(touched.size()), lay.nodes);
                const PortImpedance z = portImpedance(got, lay.nodes, kBase, 1e6);
                ASSERT_TRUE(z.ok) << z.error;
                EXPECT_GT(z.z.imag(), 0.0);
                EXPECT_GT(z.z.real(), 0.0);
                ++rows;
            }
        }
    }
    EXPECT_EQ(rows, 51 + 12 + 75 + 67 + 81 + 50 + 93 + 83 + 33 + 109 + 65 + 59 + 67 + 59 + 9);
}

} // namespace
