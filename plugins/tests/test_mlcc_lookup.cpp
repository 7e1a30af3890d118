// Row choice of the capacitor models: search, direct index, tolerances,
// "max" and "mode" fallbacks, and values far outside the tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lookup.h"
#include "plugin_fixture.h"

using namespace comphost;
using testing_plugins::build;
using testing_plugins::loadPlugin;

namespace {

// --- the shared search code ------------------------------------------------------

const float kKeys[] = {1.0f, 2.0f, 4.0f, 8.0f};

TEST(BinarySearch, FoundNearestAndBounds)
{
    // Four ascending keys in rows 0 to 3. The expected row is the nearest one even when found is
    // false, so a caller that falls back to the nearest row can use it without a second search.
    const plugin::KeyColumn keys(kKeys, 1, 4);
    struct Case {
        double value;
        int row;
        bool found;
    } cases[] = {
        {2.0, 1, true},
        {2.0 * (1 + 0.9e-5), 1, true},  // inside the relative tolerance
        {2.0 * (1 + 1.1e-5), 1, false}, // just outside: nearest is still row 1
        {3.0, 1, false},                // halfway: the smaller key
        {3.01, 2, false},
        {0.5, 0, false},                // below the range
        {0.0, 0, false},
        {-5.0, 0, false},
        {9.0, 3, false},                // above the range
        {NAN, 3, false},
        {INFINITY, 3, false},
    };
    for (const Case &c : cases) {
        // The absolute tolerance is 0, so the relative one decides alone: around key 2.0 it allows
        // 2e-5. An offset of 1.8e-5 is still found, one of 2.2e-5 is not. For 3.01 the distances
        // are 1.01 to key 2 and 0.99 to key 4, which gives row 2.
        const plugin::SearchResult r = plugin::binarySearch(keys, 0, 3, c.value, 1e-5, 0.0);
        EXPECT_EQ(r.row, c.row) << c.value;
        EXPECT_EQ(r.found, c.found) << c.value;
    }
}

TEST(BinarySearch, NeighboursAndSubrangeAndAbsoluteTolerance)
{
    const plugin::KeyColumn keys(kKeys, 1, 4);
    // 5.0 lies between row 2 (4.0) and row 3 (8.0). After a miss the two bounds have crossed, so
    // hi names the row below the value and lo the row above it.
    plugin::SearchResult r = plugin::binarySearch(keys, 0, 3, 5.0, 0.0, 1e-9);
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.hi, 2); // lower neighbour
    EXPECT_EQ(r.lo, 3); // upper neighbour
    // 1.0 equals the key of row 0, but the search starts at row 2 and has to answer with the
    // nearest row inside its own range.
    r = plugin::binarySearch(keys, 2, 3, 1.0, 1e-5, 0.0);
    EXPECT_EQ(r.row, 2) << "a search over rows 2..3 never leaves them";
    // With a relative tolerance of 0 only the absolute 4e-6 counts: 3e-6 away from key 4.0 is a
    // hit, 1e-5 away is a miss.
    EXPECT_TRUE(plugin::binarySearch(keys, 0, 3, 4.0 + 3e-6, 0.0, 4e-6).found);
    EXPECT_FALSE(plugin::binarySearch(keys, 0, 3, 4.0 + 1e-5, 0.0, 4e-6).found);
}

TEST(DirectIndex, RoundsToTheNearestStepAndStaysInTheTable)
{
    // The in-range rows follow value * scale - offset, cut to an integer. 0.16 pF gives 1.6 - 0.5
    // = 1.1, so row 1; 14.6 pF in 1 pF steps gives 14.6 + 88.5 = 103.1, so row 103. The half step
    // inside the offset is what turns cutting into rounding.
    struct Case {
        double value, scale, offset;
        int max, index;
    } cases[] = {
        {0.16e-12, 1e13, 0.5, 98, 1}, // 0.16 pF -> 0.2 pF row (first value 0.1 pF)
        {0.14e-12, 1e13, 0.5, 98, 0},
        {0.26e-12, 1e13, 1.5, 97, 1}, // first value 0.2 pF
        {0.9e-12, 1e13, 4.5, 94, 4},  // first value 0.5 pF
        {0.0, 1e13, 0.5, 98, 0},
        {-1.0, 1e13, 0.5, 98, 0},
        {-1e300, 1e13, 0.5, 98, 0},
        {NAN, 1e13, 0.5, 98, 0},
        {1.0, 1e13, 0.5, 98, 98},
        {INFINITY, 1e13, 0.5, 98, 98},
        {14.6e-12, 1e12, -88.5, 110, 103},
        {1.0, 1e12, -88.5, 110, 110},
    };
    // NaN, infinity and -1e300 have no int value, and converting them directly is undefined in
    // C++. The expected results are therefore the limits 0 and max, with NaN going to row 0,
    // unlike in the binary search, where it ends on the last row.
    for (const Case &c : cases)
        EXPECT_EQ(plugin::directIndex(c.value, c.scale, c.offset, c.max), c.index) << c.value;
}

TEST(MissingValueMessage, BoundedByTheBuffer)
{
    // A thousand keys from 1 nF to 1000 nF make the list longer than the message buffer, so the
    // text has to be cut.
    std::vector<float> many(1000);
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = float(i + 1) * 1e-9f;
    const plugin::KeyColumn keys(many.data(), 1, int(many.size()));
    // The first text takes two numbers, the nearest key and the first key of the list; 1e9 turns
    // farads into nF. Both formats for further rows are equal here, so it makes no difference
    // which one a row gets.
    const plugin::MessageFormat f{"Nearest value is %1.1f nF.\n    Possible values in nF: %1.1f", 1,
                                  1e9, ", %1.1f", ", %1.1f", 1e30f};
    // The 16 extra bytes filled with 'x' belong to the test. A terminator or character written one
    // place too far would replace the 'x' at index PLUGIN_MESSAGE_SIZE.
    std::vector<char> buf(PLUGIN_MESSAGE_SIZE + 16, 'x');
    plugin::formatMissingValue(buf.data(), PLUGIN_MESSAGE_SIZE, f, keys, 5e-9);
    EXPECT_EQ(std::strlen(buf.data()), std::size_t(PLUGIN_MESSAGE_SIZE - 1));
    EXPECT_EQ(buf[PLUGIN_MESSAGE_SIZE], 'x') << "nothing written behind the buffer";
    // Searching backwards from position 0 can only match at the start, so this is a "begins with"
    // test.
    EXPECT_EQ(std::string(buf.data()).rfind("Nearest value is 5.0 nF.", 0), 0u);

    // Eight bytes hold the seven letters of "Nearest" and the terminating zero.
    char tiny[8];
    plugin::formatMissingValue(tiny, sizeof tiny, f, keys, 5e-9);
    EXPECT_STREQ(tiny, "Nearest");
}

// --- through the plug-ins ---------------------------------------------------------

struct Outcome {
    bool built;
    std::string message;
};

// Each call makes its own Instance, so neither properties nor errors carry over from one case to
// the next. A property that is not passed is left as the Instance has it.
Outcome run(const char *stem, const std::vector<std::pair<const char *, std::string>> &props)
{
    Instance inst(loadPlugin(stem));
    for (const auto &[n, v] : props)
        EXPECT_TRUE(inst.set(n, v)) << n;
    // The errors are read after the build, because the lookup that reports a missing value runs
    // during it. An empty element list counts as not built.
    const bool built = !build(inst).empty();
    return {built, inst.errors().empty() ? "" : inst.errors()[0]};
}

// Cuts out the text between the head and the first ".\n", for example "15.0 nF". The decimal point
// does not end it, as no line break follows. Without a message a marker is returned, so the
// comparison fails readably instead of substr throwing.
std::string nearestIn(const std::string &message)
{
    const std::string head = "Nearest value is ";
    const auto p = message.find(head);
    if (p == std::string::npos)
        return "<no message>";
    return message.substr(p + head.size(), message.find(".\n") - p - head.size());
}

// 17 significant digits bring a double back unchanged through text. The halfway tests need that,
// since one lost bit would move the value off the exact middle.
std::string fmt17(double v)
{
    char b[64];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

// Twelve digits are enough for the tolerance cases, whose offsets start near 4e-6: 1.0000039e-12
// keeps its last digits.
std::string fmt(double v)
{
    char b[64];
    std::snprintf(b, sizeof b, "%.12g", v);
    return b;
}

TEST(MlccLookup, ErrorModeNamesTheNearestRow)
{
    // A null max marks a member with a single table. The garbage rows differ by lookup: mlcc03
    // ends on its last row through the binary search, mlcc12 on its first through the direct
    // index. 12.6 nF is 2.4 from 15 and 2.6 from 10, hence 15.0 nF.
    struct Case {
        const char *stem, *max, *c, *nearest;
    } cases[] = {
        {"mlcc01", "16V", "12.6 nF", "15.0 nF"},
        {"mlcc01", "16V", "12.6 nF", "15.0 nF"},
        {"mlcc01", "16V", "12.4 nF", "10.0 nF"},
        {"mlcc01", "16V", "0.1 nF", "1.0 nF"},    // below the table
        {"mlcc01", "16V", "0", "1.0 nF"},
        {"mlcc01", "16V", "-1 nF", "1.0 nF"},
        {"mlcc01", "16V", "1 F", "2200.0 nF"},    // above the table
        {"mlcc01", "16V", "garbage", "2200.0 nF"},// NaN ends the search on the last row
        {"mlcc02", "25V", "130 pF", "120 pF"},
        {"mlcc03", nullptr, "0.16 pF", "0.2 pF"}, // direct index rounds to the nearest step
        {"mlcc03", nullptr, "0.14 pF", "0.1 pF"},
        {"mlcc03", nullptr, "0.01 pF", "0.1 pF"},
        {"mlcc03", nullptr, "-3 pF", "0.1 pF"},
        {"mlcc03", nullptr, "10.04 pF", "10.0 pF"},// last direct step
        {"mlcc03", nullptr, "10.6 pF", "11.0 pF"},// binary part
        {"mlcc03", nullptr, "5 nF", "1000.0 pF"},
        {"mlcc03", nullptr, "garbage", "1000.0 pF"},
        {"mlcc03", nullptr, "1e400", "1000.0 pF"},// infinite value is no catalogue value
        {"mlcc04", nullptr, "0.15 pF", "0.2 pF"}, // binary-only member
        {"mlcc05", nullptr, "0.2 nF", "47.0 pF"},
        {"mlcc12", nullptr, "14.4 pF", "14.0 pF"},// 1 pF direct index
        {"mlcc12", nullptr, "14.6 pF", "15.0 pF"},
        {"mlcc12", nullptr, "1 nF", "22.0 pF"},   // clamped to the last row
        {"mlcc12", nullptr, "garbage", "0.2 pF"},
    };
    for (const Case &c : cases) {
        std::vector<std::pair<const char *, std::string>> props{{"C", c.c}};
        // A std::string must not be made from a null pointer, so "max" is only added where the
        // case has one.
        if (c.max)
            props.emplace_back("max", c.max);
        const Outcome o = run(c.stem, props);
        EXPECT_FALSE(o.built) << c.stem << " " << c.c;
        EXPECT_EQ(nearestIn(o.message), c.nearest) << c.stem << " " << c.c;
    }
}

// Exactly halfway between the stored keys the smaller row wins, in both families.
TEST(MlccLookup, HalfwayTakesTheSmallerValue)
{
    // The keys are stored as floats, so the middle is taken between the widened float values. The
    // decimal 12.5 nF could lie slightly to one side of it and would not test the tie.
    const double hk = (double(10e-9f) + double(15e-9f)) / 2;
    EXPECT_EQ(nearestIn(run("mlcc01", {{"C", fmt17(hk)}, {"max", "16V"}}).message), "10.0 nF");
    const double tc = (double(100e-12f) + double(120e-12f)) / 2;
    EXPECT_EQ(nearestIn(run("mlcc03", {{"C", fmt17(tc)}}).message), "100.0 pF");
    EXPECT_EQ(nearestIn(run("mlcc04", {{"C", fmt17((double(1e-12f) + double(1.1e-12f)) / 2)}}).message),
              "1.0 pF");
}

TEST(MlccLookup, Tolerances)
{
    // Storing a key as float moves it by at most about 6e-8 relative. The tightest case, 3.9e-6
    // against a limit of 4e-6, leaves 1e-7, so that rounding cannot flip a result.
    struct Case {
        const char *stem, *max;
        double c;
        bool exists;
    } cases[] = {
        {"mlcc01", "16V", 10e-9 * (1 + 0.9e-5), true},  // HK: 1e-5 relative
        {"mlcc01", "16V", 10e-9 * (1 - 0.9e-5), true},
        {"mlcc01", "16V", 10e-9 * (1 + 1.1e-5), false},
        {"mlcc03", nullptr, 1e-12 * (1 + 3.9e-6), true}, // TC direct: 4e-6 relative
        {"mlcc03", nullptr, 1e-12 * (1 + 4.2e-6), false},
        {"mlcc03", nullptr, 100e-12 * (1 + 3.9e-6), true},
        {"mlcc03", nullptr, 100e-12 * (1 + 6e-6), false}, // found by the search, fails the test
        {"mlcc04", nullptr, 10e-12 * (1 + 6e-6), true},   // binary-only: the search decides
        {"mlcc04", nullptr, 10e-12 * (1 + 1.1e-5), false},
        {"mlcc12", nullptr, 15e-12 * (1 + 3.9e-6), true},
        {"mlcc12", nullptr, 15e-12 * (1 + 4.2e-6), false},
    };
    for (const Case &c : cases) {
        std::vector<std::pair<const char *, std::string>> props{{"C", fmt(c.c)}};
        if (c.max)
            props.emplace_back("max", c.max);
        EXPECT_EQ(run(c.stem, props).built, c.exists) << c.stem << " " << fmt(c.c);
    }
}

// "nearest" (anything not starting with 'e') builds the nearest row.
TEST(MlccLookup, ModeTexts)
{
    // Only the first letter matters and its case counts: "e" reports an error, while "Error" and
    // the empty text build the nearest row.
    struct Case {
        const char *mode;
        bool built;
    } cases[] = {{"error", false}, {"e", false}, {"nearest", true}, {"", true},
                 {"Error", true},  {"xyz", true}};
    for (const Case &c : cases) {
        const Outcome o = run("mlcc01", {{"C", "12.5 nF"}, {"mode", c.mode}});
        EXPECT_EQ(o.built, c.built) << '"' << c.mode << '"';
        // The message has to be empty exactly when a circuit was built; using the nearest row is
        // not reported as an error.
        EXPECT_EQ(o.message.empty(), c.built) << '"' << c.mode << '"';
    }
}

TEST(MlccLookup, NearestBuildsTheSameCircuitAsTheCatalogueValue)
{
    Instance a(loadPlugin("mlcc08")), b(loadPlugin("mlcc08"));
    a.set("C", "3.4 nF");
    a.set("mode", "nearest");
    b.set("C", "3.3 nF");
    const auto ea = build(a), eb = build(b);
    // Two empty lists would compare as equal, so a failed build has to stop the test here. The
    // size check after it keeps eb[i] within range.
    ASSERT_FALSE(ea.empty());
    ASSERT_EQ(ea.size(), eb.size());
    for (std::size_t i = 0; i < ea.size(); ++i) {
        EXPECT_EQ(ea[i].kind, eb[i].kind);
        // Exact equality is right because both instances should read the same row, 3.3 nF being
        // the nearest key to 3.4 nF. A model that used the requested value in its elements would
        // fail here.
        EXPECT_EQ(ea[i].value, eb[i].value);
    }
}

// The whole "max" text must match one of the series' voltages; any other text is refused
// through the error slot with nothing built (it took the 6.3 V table and kept its own name).
TEST(MlccLookup, MaxTextChoosesTheTable)
{
    struct Case {
        const char *max;
        bool builds820n; // 820 nF exists only at 6.3 V
    } cases[] = {{"6.3V", true}, {"16V", false}, {"25V", false}, {"10V", false}};
    for (const Case &c : cases)
        EXPECT_EQ(run("mlcc01", {{"C", "820 nF"}, {"max", c.max}}).built, c.builds820n)
            << '"' << c.max << '"';
    for (const char *max : {"100V", "16V ", "16", "63V", ""}) {
        const auto r = run("mlcc01", {{"C", "100 nF"}, {"max", max}, {"mode", "nearest"}});
        EXPECT_FALSE(r.built) << '"' << max << '"';
        EXPECT_EQ(r.message, "max=" + std::string(max) +
                                 " is not a value of this series; possible values: 6.3V, 10V, 16V, 25V");
    }
}

// A host that leaves the "max" and "mode" texts null gets the fallbacks.
TEST(MlccLookup, MissingTextsFollowTheFallbacks)
{
    const Plugin &p = loadPlugin("mlcc07");
    Instance handle(p);
    std::vector<int32_t> nodes;
    for (int i = 0; i < p.nodeCount(); ++i)
        nodes.push_back(i + 1);
    // 1 nF exists only in the 6.3 V table; "470 pF" in neither: nearest used.
    for (const char *c : {"1 nF", "470 pF"}) {
        // calcModel is called directly so that the texts can really be null. The entries must
        // stand in the record's property order: C, max, mode, Package.
        PropertyValue props[4] = {{c, {}}, {nullptr, {}}, {nullptr, {}}, {"SMD008004", {}}};
        alignas(16) unsigned char state[64] = {};
        RecordingNetlist net;
        p.info().calcModel(&handle, nodes.data(), props, state, net.object(), 1e9);
        EXPECT_TRUE(handle.errors().empty()) << c;
        EXPECT_FALSE(net.elements().empty()) << c;
        intptr_t width;
        // The second word of the state block holds the table width. It is 12 for the 10 V table,
        // so 14 proves that a null "max" led to the 6.3 V one, although the property's default is
        // "10V".
        std::memcpy(&width, state + sizeof(intptr_t), sizeof width);
        EXPECT_EQ(width, 14) << "the 6.3 V table is 14 cells wide";
    }
}

} // namespace

namespace {

// The message texts and number formats of the member groups.
TEST(MlccMessages, ExactTexts)
{
    const std::string head = "This capacitance value doesn't exist. Nearest value is ";
    EXPECT_EQ(run("mlcc07", {{"C", "1 nF"}, {"max", "10V"}}).message,
              head + "680 pF.\n    Possible values in pF: 100, 150, 220, 330, 470, 680");
    EXPECT_EQ(run("mlcc09", {{"C", "1 pF"}, {"max", "16V"}}).message,
              head + "680 pF.\n    Possible values in pF: 680, 1000, 1500, 2200, 3300, 4700, 6800, "
                     "10000, 100000");

    const std::string tc12 = run("mlcc12", {{"C", "30 pF"}}).message;
    // 30 pF is above the table, so its last row is named, with one decimal. In the list the keys
    // below 10 pF keep one decimal and those from 10 pF on have none.
    EXPECT_EQ(tc12.rfind(head + "22.0 pF.\n    Possible values in pF: 0.2, 0.3, 0.4,", 0), 0u) << tc12;
    EXPECT_NE(tc12.find(", 9.8, 9.9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22"),
              std::string::npos) << tc12;
    EXPECT_EQ(tc12.substr(tc12.size() - 4), ", 22");

    // mlcc05 writes every further row with %.2g.
    const std::string tc05 = run("mlcc05", {{"C", "0.22 pF"}}).message;
    EXPECT_EQ(tc05.rfind(head + "0.2 pF.\n    Possible values in pF: 0.1, 0.15, 0.2, 0.24, 0.27, 0.3,", 0),
              0u) << tc05;
    // %.2g drops trailing zeros, so 1 pF appears as "1" while 0.15 pF keeps both of its digits.
    EXPECT_NE(tc05.find(", 0.9, 1, 1.1,"), std::string::npos);
    EXPECT_NE(tc05.find(", 9.9, 10, 11,"), std::string::npos);
    EXPECT_EQ(tc05.substr(tc05.size() - 8), ", 43, 47");
}

} // namespace
