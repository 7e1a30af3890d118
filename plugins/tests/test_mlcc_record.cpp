// The record of every capacitor plug-in against its member table: texts,
// counts, property table, symbols and value lists equal to the table keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "capacitorladder.h"
#include "plugin_fixture.h"
#include "units.h"

using namespace comphost;
using testing_plugins::build;
using testing_plugins::loadPlugin;

namespace {

// One table of an HK member: the "max" text that selects it, the width the model must store in its
// state block, and the values its symbol offers.
struct Voltage {
    const char *text;
    int width;
    const char *values; // brace list as stored, micro sign as byte B5
};

// The expected data of one plug-in. The entries are filled by position, so a field that is moved
// or inserted here shifts every row of the table below. HK members leave the TC fields at 0 and
// null; TC members have null "max" texts and no voltages.
struct Member {
    const char *stem;
    const char *name;
    const char *description;
    int nodes;
    int wmax;
    const char *cDefault;
    const char *package;
    const char *symbolText; // "GRM" or "GJM"
    // HK members: "max" default and description, voltages lowest first
    const char *maxDefault;
    const char *maxDescription;
    std::vector<Voltage> voltages;
    // TC members
    int rows;
    // 1 means the table starts at 0.1 pF, 5 at 0.5 pF. The values below 10 pF are generated from
    // this number and only those from 10 pF on are written out in upper.
    int firstTenths; // first value in 0.1 pF
    const char *upper;
};

const std::vector<Member> &members()
{
    // The literals are split after \xb5 because F is a hex digit: written together, the compiler
    // would read "\xb5F" as one longer escape instead of the micro sign and an F. Blanks inside
    // the lists matter too, as the texts are compared exactly.
    static const std::vector<Member> m = {
        {"mlcc01", "GRM155_cap",
         "Murata MLCC (GRM 155, size 0402, 6.3V/10V/16V/25V, high dielectric constant)", 21, 15,
         "100 nF", "SMD0402", "GRM", "16V", "rated voltage [6.3V, 10V, 16V, 25V]",
         {{"6.3V", 14, "22 nF,47 nF,100 nF,150 nF,220 nF,330 nF,470 nF,680 nF,820 nF,1 \xb5" "F,2.2 \xb5" "F"},
          {"10V", 14, "33 nF,39 nF,47 nF,68 nF,100 nF,120 nF,150 nF,180 nF,220 nF,330 nF,470 nF,680 nF,1 \xb5" "F,2.2 \xb5" "F"},
          {"16V", 14, "1.0 nF,4.7 nF,10 nF,15 nF,18 nF,22 nF,33 nF,47 nF,56 nF,68 nF,82 nF,100 nF,150 nF,220 nF,470 nF,1 \xb5" "F,2.2 \xb5" "F"},
          {"25V", 15, "1.0 nF,2.2 nF,4.7 nF,5.6 nF,6.8 nF,8.2 nF,10 nF,12 nF,15 nF,22 nF,27 nF,33 nF,47 nF,68 nF,100 nF,220 nF,470 nF,1 \xb5" "F,2.2 \xb5" "F"}},
         0, 0, nullptr},
        {"mlcc02", "GRM033_cap",
         "Murata MLCC (GRM 033, size 0201, 6.3V/10V/16V/25V, high dielectric constant)", 20, 14,
         "10 nF", "SMD0201", "GRM", "16V", "rated voltage [6.3V, 10V, 16V, 25V]",
         {{"6.3V", 14, "1.5 nF,2.2 nF,3.3 nF,4.7 nF,6.8 nF,10 nF,15 nF,22 nF,27 nF,33 nF,47 nF,68 nF,100 nF,220 nF,470 nF"},
          {"10V", 14, "1.2 nF,1.5 nF,1.8 nF,2.2 nF,2.7 nF,3.3 nF,4.7 nF,5.6 nF,6.8 nF,8.2 nF,10 nF,12 nF,15 nF,18 nF,22 nF,27 nF,33 nF,39 nF,47 nF,100 nF,220 nF,2.2 \xb5" "F"},
          {"16V", 14, "100 pF,150 pF,220 pF,270 pF,330 pF,470 pF,680 pF,1 nF,1.5 nF,1.8 nF,2.2 nF,2.7 nF,3.3 nF,4.7 nF,6.8 nF,10 nF,15 nF,22 nF,27 nF,33 nF,47 nF,68 nF,82 nF,100 nF,220 nF"},
          {"25V", 14, "100 pF,120 pF,150 pF,220 pF,330 pF,470 pF,680 pF,820 pF,1 nF,1.5 nF,1.8 nF,2.2 nF,3.3 nF,4.7 nF,6.8 nF,10 nF,100 nF,220 nF"}},
         0, 0, nullptr},
        {"mlcc07", "GRM011_cap",
         "Murata MLCC (GRM 011, size 008004, 6.3V/10V, high dielectric constant)", 19, 14,
         "470 pF", "SMD008004", "GRM", "10V", "rated voltage [6.3V, 10V]",
         {{"6.3V", 14, "1 nF,1.5 nF,2.2 nF,3.3 nF,4.7 nF,6.8 nF,10 nF,22 nF,47 nF,100 nF"},
          {"10V", 12, "100 pF,150 pF,220 pF,330 pF,470 pF,680 pF"}},
         0, 0, nullptr},
        {"mlcc09", "GRM022_cap",
         "Murata MLCC (GRM 022, size 01005, 6.3V/10V/16V, high dielectric constant)", 20, 15,
         "1 nF", "SMD01005", "GRM", "10V", "rated voltage [6.3V, 10V, 16V]",
         {{"6.3V", 13, "680 pF,1 nF,1.5 nF,1.8 nF,2.2 nF,3.3 nF,3.9 nF,4.7 nF,6.8 nF,8.2 nF,10 nF,22 nF,100 nF,220 nF"},
          {"10V", 13, "68 pF,100 pF,150 pF,220 pF,330 pF,470 pF,680 pF,820 pF,1 nF,1.5 nF,2.2 nF,3.3 nF,4.7 nF,5.6 nF,6.8 nF,10 nF,100 nF"},
          {"16V", 15, "680 pF,1 nF,1.5 nF,2.2 nF,3.3 nF,4.7 nF,6.8 nF,10 nF,100 nF"}},
         0, 0, nullptr},
        {"mlcc03", "GRM033_cap", "Murata MLCC (GRM 0333, size 0201, 50V, temperature compensating)",
         16, 9, "33 pF", "SMD0201", "GRM", nullptr, nullptr, {}, 136, 1,
         "10 pF,11 pF,12 pF,13 pF,15 pF,16 pF,18 pF,20 pF,22 pF,24 pF,27 pF,30 pF,33 pF,36 pF,39 pF,43 pF,47 pF,51 pF,56 pF,62 pF,68 pF,75 pF,82 pF,91 pF,100 pF,120 pF,150 pF,180 pF,220 pF,270 pF,330 pF,390 pF,470 pF,560 pF,680 pF,820 pF,1 nF"},
        {"mlcc04", "GJM033_cap", "Murata MLCC (GJM 0335, size 0201, 25V)", 20, 11, "10 pF",
         "SMD0201", "GJM", nullptr, nullptr, {}, 111, 2,
         "10 pF,11 pF,12 pF,13 pF,15 pF,16 pF,18 pF,20 pF,22 pF,24 pF,27 pF,30 pF,33 pF"},
        {"mlcc05", "GJM155_cap", "Murata MLCC (GJM 1555, size 0402, 50V)", 12, 7, "10 pF",
         "SMD0402", "GJM", nullptr, nullptr, {}, 120, 1,
         "10 pF,11 pF,12 pF,13 pF,15 pF,16 pF,18 pF,20 pF,22 pF,24 pF,27 pF,30 pF,33 pF,36 pF,39 pF,43 pF,47 pF"},
        {"mlcc06", "GRM022_cap",
         "Murata MLCC (GRM 0224, size 01005, 16V/25V, temperature compensating)", 18, 10, "33 pF",
         "SMD01005", "GRM", nullptr, nullptr, {}, 128, 2,
         "10 pF,11 pF,12 pF,13 pF,15 pF,16 pF,18 pF,20 pF,22 pF,24 pF,27 pF,30 pF,33 pF,36 pF,39 pF,43 pF,47 pF,51 pF,56 pF,62 pF,68 pF,75 pF,82 pF,91 pF,100 pF,110 pF,120 pF,150 pF,180 pF,220 pF"},
        {"mlcc08", "GRM155_cap", "Murata MLCC (GRM 1555, size 0402, 50V, temperature compensating)",
         20, 11, "33 pF", "SMD0402", "GRM", nullptr, nullptr, {}, 152, 1,
         "10 pF,11 pF,12 pF,13 pF,15 pF,16 pF,18 pF,20 pF,22 pF,24 pF,27 pF,30 pF,33 pF,36 pF,39 pF,43 pF,47 pF,51 pF,56 pF,62 pF,68 pF,75 pF,82 pF,91 pF,100 pF,120 pF,150 pF,180 pF,220 pF,270 pF,330 pF,360 pF,390 pF,430 pF,470 pF,510 pF,560 pF,680 pF,750 pF,820 pF,1.0 nF, 1.2 nF, 1.5 nF, 1.8 nF, 2.2 nF, 2.7 nF, 3.3 nF, 3.9 nF, 4.7 nF, 5.6 nF, 6.8 nF, 8.2 nF, 10 nF"},
        {"mlcc10", "GRM011_cap",
         "Murata MLCC (GRM 0115, size 008004, 16V/25V, temperature compensating)", 14, 8, "33 pF",
         "SMD008004", "GRM", nullptr, nullptr, {}, 127, 2,
         "10 pF,11 pF,12 pF,13 pF,15 pF,16 pF,18 pF,20 pF,22 pF,24 pF,27 pF,30 pF,33 pF,36 pF,39 pF,43 pF,47 pF,51 pF,56 pF,62 pF,68 pF,75 pF,82 pF,91 pF,100 pF,120 pF,150 pF,180 pF,220 pF"},
        {"mlcc11", "GRM188_cap", "Murata MLCC (GRM 1884, size 0603, 50V, temperature compensating)",
         18, 10, "33 pF", "SMD0603", "GRM", nullptr, nullptr, {}, 141, 5,
         "10 pF,12 pF,15 pF,18 pF,22 pF,27 pF,33 pF,39 pF,47 pF,56 pF,68 pF,82 pF,100 pF,120 pF,150 pF,180 pF,200 pF,220 pF,270 pF,300 pF,330 pF,390 pF,470 pF,560 pF,680 pF,820 pF,1.0 nF, 1.2 nF, 1.5 nF, 1.8 nF, 2.0 nF, 2.2 nF, 2.7 nF, 3.0 nF, 3.3 nF, 3.9 nF, 4.7 nF, 5.6 nF, 6.8 nF, 8.2 nF, 10 nF, 12 nF, 15 nF, 18 nF, 22 nF, 33 nF"},
        {"mlcc12", "GJM022_cap", "Murata MLCC (GJM 0225, size 01005, 25V)", 18, 10, "10 pF",
         "SMD01005", "GJM", nullptr, nullptr, {}, 111, 2,
         "10 pF,11 pF,12 pF,13 pF,14 pF,15 pF,16 pF,17 pF,18 pF,19 pF,20 pF,21 pF,22 pF"},
    };
    return m;
}

// The TC list below 10 pF, written out independently of the generator.
std::string tcLowerList(const Member &m)
{
    std::string s;
    const bool gjm155 = std::strcmp(m.stem, "mlcc05") == 0;
    auto add = [&](const std::string &v) { s += (s.empty() ? "" : ",") + v; };
    // n counts tenths of a pF as an integer, so no rounding error builds up. It stops at 99, that
    // is 9.9 pF, because upper begins with 10 pF.
    for (int n = m.firstTenths; n < 100; ++n) {
        char buf[32];
        // mlcc05 writes whole values without a decimal, "1 pF" where the other members have "1.0
        // pF".
        if (gjm155 && n % 10 == 0)
            std::snprintf(buf, sizeof buf, "%d pF", n / 10);
        else
            std::snprintf(buf, sizeof buf, "%d.%d pF", n / 10, n % 10);
        add(buf);
        // mlcc05 has four values between the 0.1 pF steps. Each is added right after the step
        // below it to keep the list ascending. With them its lower part has 99 + 4 = 103 values,
        // and 17 more from upper give the 120 rows.
        if (gjm155 && n == 1)
            add("0.15 pF");
        if (gjm155 && n == 2) {
            add("0.24 pF");
            add("0.27 pF");
        }
        if (gjm155 && n == 7)
            add("0.75 pF");
    }
    return s;
}

std::string valueList(const Member &m)
{
    return tcLowerList(m) + "," + m.upper;
}

// Splits at commas and drops leading blanks, since some lists have ", " between their values. The
// last item is stored before the return, so an empty text gives one empty item, not none.
std::vector<std::string> split(const std::string &list)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const auto comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        while (!item.empty() && item.front() == ' ')
            item.erase(item.begin());
        out.push_back(item);
        if (comma == std::string::npos)
            return out;
        start = comma + 1;
    }
}

// Only the ID line and the text on the last line differ between the members; the drawing is
// shared. HK members pass an ID line that also carries the value list of one voltage.
std::string capacitorSymbol(const std::string &idLine, const char *text)
{
    return idLine + "\n.PortSym -30 0 1 0\n.PortSym 30 0 2 180\nLine 1 -11 0 22 #000080 4 1\n"
                    "Line 9 -11 0 22 #000080 4 1\nLine -30 0 31 0 #000080 2 1\n"
                    "Line 9 0 21 0 #000080 2 1\nText -30 -19 12 #000000 0 " +
           std::string(text) + "\n";
}

// The "max" default doubles as the family mark: only HK members have that property.
bool isHk(const Member &m) { return m.maxDefault != nullptr; }

// GoogleTest finds this function through the type of its argument and uses it to print a
// parameter. Without it a failure would show the raw bytes of the struct.
void PrintTo(const Member &m, std::ostream *os) { *os << m.stem; }

// The "Possible values" part of the error message, split into its numbers.
std::vector<std::string> listedKeys(const std::string &message)
{
    // The last ": " stands directly before the keys, which contain no colon themselves. The
    // message must have one, so callers first check that an error was reported.
    const auto colon = message.rfind(": ");
    return split(message.substr(colon + 2));
}

class MemberRecord : public ::testing::TestWithParam<Member> {};

TEST_P(MemberRecord, RecordFieldsFollowTheMemberTable)
{
    const Member &m = GetParam();
    const Plugin &p = loadPlugin(m.stem);
    const CompInfo &c = p.info();
    EXPECT_EQ(c.version, 0x2010);
    EXPECT_STREQ(c.name, m.name);
    EXPECT_STREQ(c.description, m.description);
    EXPECT_EQ(c.numPorts, 2);
    EXPECT_EQ(c.numNodes, m.nodes);
    EXPECT_EQ(c.reserved5, 0);
    EXPECT_EQ(c.reserved9, 0);
    EXPECT_EQ(c.reserved10, 0);
    for (const void *r : c.reserved15)
        EXPECT_EQ(r, nullptr);
    // HK members keep two pointer-sized words, the second being the width of the chosen table. TC
    // members have a single table and need one word.
    EXPECT_EQ(c.stateSize, isHk(m) ? 2 * intptr_t(sizeof(intptr_t)) : intptr_t(sizeof(intptr_t)));
    // The symbol array lives inside the record, from word 20 on.
    EXPECT_EQ(reinterpret_cast<const void *>(c.symbols),
              reinterpret_cast<const void *const *>(&c) + COMPINFO_SYMBOL_WORD);
}

TEST_P(MemberRecord, PropertyTable)
{
    const Member &m = GetParam();
    const CompInfo &c = loadPlugin(m.stem).info();
    // def and description are std::string because some descriptions are put together at run time;
    // a plain pointer to such a temporary would dangle.
    struct Expected {
        const char *name;
        std::string def;
        intptr_t display;
        std::string description;
    };
    std::vector<Expected> want;
    const char *mode = "behaviour for not existing capacitance values [error, nearest]";
    if (isHk(m)) {
        want = {{"C", m.cDefault, 1, "capacitance"},
                {"max", m.maxDefault, 1, m.maxDescription},
                {"mode", "error", 0, mode},
                {"Package", m.package, 0, "footprint for PCB layouter"}};
        // 1 is the position of "max" in the list above, the property that selects the symbol. TC
        // members have one symbol only and store -1.
        EXPECT_EQ(c.variantProperty, 1);
    } else {
        // TC members carry their value list in the description of C. HK members cannot, as their
        // list depends on the voltage, so it stands in the symbol of each voltage.
        want = {{"C", m.cDefault, 1, "capacitance{" + valueList(m) + "}"},
                {"mode", "error", 0, mode},
                {"Package", m.package, 0, "footprint for PCB layouter"}};
        EXPECT_EQ(c.variantProperty, -1);
    }
    // A wrong count has to stop the test, because the loop below would otherwise read properties
    // the record does not have.
    ASSERT_EQ(c.numProperties, intptr_t(want.size()));
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_STREQ(c.properties[i].name, want[i].name);
        // With a std::string on one side the texts are compared. The name above is a pointer on
        // both sides, where EXPECT_EQ would only compare addresses.
        EXPECT_EQ(c.properties[i].defaultValue, want[i].def);
        EXPECT_EQ(c.properties[i].display, want[i].display);
        EXPECT_EQ(c.properties[i].description, want[i].description);
    }
}

TEST_P(MemberRecord, SymbolsOnePerVariantWithTheirValueLists)
{
    const Member &m = GetParam();
    const Plugin &p = loadPlugin(m.stem);
    const CompInfo &c = p.info();
    if (!isHk(m)) {
        ASSERT_EQ(p.symbolCount(), 1);
        EXPECT_EQ(c.symbols[0], capacitorSymbol(".ID -20 14 C", m.symbolText));
        return;
    }
    // The variants must come in the order of the voltages, lowest first, because option, symbol
    // and value list are matched by their index alone.
    ASSERT_EQ(p.variantOptions().size(), m.voltages.size());
    for (std::size_t i = 0; i < m.voltages.size(); ++i) {
        SCOPED_TRACE(m.voltages[i].text);
        EXPECT_EQ(p.variantOptions()[i], m.voltages[i].text);
        // For mlcc07 at 6.3 V this gives .ID -20 14 C "1=C=470 pF=capacitance{1 nF,1.5 nF,...}".
        // The default of C is the same for all voltages, even where the list does not contain it.
        const std::string id = std::string(".ID -20 14 C \"1=C=") + m.cDefault + "=capacitance{" +
                               m.voltages[i].values + "}\"";
        EXPECT_EQ(c.symbols[i], capacitorSymbol(id, "GRM"));
    }
}

// Every listed value builds in "error" mode, and the error message of a
// missing value lists exactly the same keys in the same order.
TEST_P(MemberRecord, ValueListsEqualTableKeys)
{
    const Member &m = GetParam();
    const Plugin &p = loadPlugin(m.stem);
    // One entry per voltage for HK members and a single one with a null voltage for TC members, so
    // the loop below serves both families.
    std::vector<std::pair<const char *, std::string>> variants;
    if (isHk(m)) {
        for (const Voltage &v : m.voltages)
            variants.emplace_back(v.text, v.values);
    } else {
        variants.emplace_back(nullptr, valueList(m));
    }

    for (const auto &[voltage, list] : variants) {
        SCOPED_TRACE(voltage ? voltage : "single table");
        const std::vector<std::string> values = split(list);
        if (!isHk(m)) {
            EXPECT_EQ(int(values.size()), m.rows);
        }
        // One instance is used for the whole list. The errors must stay empty after each listed
        // value, so the single error expected further down can only come from the missing one.
        Instance inst(p);
        if (voltage)
            inst.set("max", voltage);
        for (const std::string &v : values) {
            inst.set("C", v);
            EXPECT_FALSE(build(inst).empty()) << v;
            EXPECT_TRUE(inst.errors().empty()) << v;
        }
        // 1 F is far above the largest table value, 2.2 \xb5F in the HK lists, so the build must
        // fail and its message lists the complete table.
        inst.set("C", "1 F");
        EXPECT_TRUE(build(inst).empty());
        ASSERT_EQ(inst.errors().size(), 1u);
        const std::vector<std::string> listed = listedKeys(inst.errors()[0]);
        ASSERT_EQ(listed.size(), values.size());
        const bool nano = std::strcmp(m.stem, "mlcc01") == 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // The text goes through float as the table keys do, so that both sides print the same
            // stored number.
            const double key = double(float(parseNumber(values[i].c_str())));
            // Rebuilds the number format of each row. mlcc01 lists nF with one decimal, the other
            // HK members whole pF, so 1 nF reads "1000". TC members print the first row and keys
            // below 9.95 pF with one decimal, giving "9.9" and then "10"; mlcc05 uses %.2g after
            // its first row.
            char want[32];
            if (isHk(m))
                std::snprintf(want, sizeof want, nano ? "%1.1f" : "%1.0f", key * (nano ? 1e9 : 1e12));
            else if (std::strcmp(m.stem, "mlcc05") == 0 && i > 0)
                std::snprintf(want, sizeof want, "%.2g", key * 1e12);
            else
                std::snprintf(want, sizeof want, (i == 0 || key * 1e12 < 9.95f) ? "%1.1f" : "%1.0f",
                              key * 1e12);
            EXPECT_EQ(listed[i], want) << i;
        }
    }
}

// The stem becomes the end of the test name, as in Mlcc/MemberRecord.PropertyTable/mlcc03.
// GoogleTest needs these names to be unique and made of letters, digits and underscores, which a
// new stem must respect.
INSTANTIATE_TEST_SUITE_P(Mlcc, MemberRecord, ::testing::ValuesIn(members()),
                         [](const auto &info) { return std::string(info.param.stem); });

// HK members: the state block records the width of the table "max" chose.
TEST(MlccTables, WidthPerVoltage)
{
    for (const Member &m : members()) {
        if (!isHk(m))
            continue;
        const Plugin &p = loadPlugin(m.stem);
        for (const Voltage &v : m.voltages) {
            Instance inst(p);
            inst.set("max", v.text);
            // The first value of a voltage's own list is sure to exist in its table, so the build
            // succeeds in "error" mode as well.
            inst.set("C", split(v.values)[0]);
            ASSERT_FALSE(build(inst).empty());
            intptr_t words[2];
            // The state is read after the build, which fills it. For mlcc07 the second word must
            // be 14 at 6.3 V and 12 at 10 V.
            std::memcpy(words, inst.state(), sizeof words);
            EXPECT_EQ(words[1], v.width) << m.stem << " " << v.text;
        }
    }
}

// The micro sign of the capacitor value lists is the single byte B5.
TEST(MlccTexts, MicroSignIsLatin1Byte)
{
    const CompInfo &c = loadPlugin("mlcc01").info();
    // Symbol 0 belongs to 6.3 V, whose value list ends with the two microfarad values.
    const std::string s = c.symbols[0];
    EXPECT_NE(s.find("1 \xb5" "F"), std::string::npos);
    // C2 B5 is the same sign in UTF-8. It would appear if the texts were saved again in that
    // encoding, and a host reading single bytes would show an extra character.
    EXPECT_EQ(s.find("\xc2\xb5"), std::string::npos);
}

// Only the record and the host slots are visible to a host.
TEST(MlccExports, OnlyRecordAndSlots)
{
    for (const Member &m : members()) {
        // -D lists the dynamic symbols, the ones a host can look up, and --defined-only leaves out
        // those the plug-in imports. Error output is discarded, so a system without nm yields just
        // an empty list and a failing exit status.
        const std::string cmd = "nm -D --defined-only " + testing_plugins::pluginPath(m.stem) + " 2>/dev/null";
        FILE *f = popen(cmd.c_str(), "r");
        ASSERT_NE(f, nullptr);
        std::vector<std::string> names;
        char line[512];
        while (std::fgets(line, sizeof line, f)) {
            std::string l(line);
            while (!l.empty() && (l.back() == '\n' || l.back() == '\r'))
                l.pop_back();
            // nm prints address, type and name, so the name is what follows the last blank. The
            // line break is removed first, or it would become part of the name.
            names.push_back(l.substr(l.rfind(' ') + 1));
        }
        // The pipe is closed before the skip below, which leaves the whole test and not only this
        // member. The exit status is only known once it is closed.
        const int rc = pclose(f);
        if (rc != 0 || names.empty())
            GTEST_SKIP() << "nm is not available";
        // Sorting by byte value makes the comparison independent of the order nm prints. Capitals
        // come before small letters, so GND is first, and a name added to the expected list must
        // keep this order.
        std::sort(names.begin(), names.end());
        const std::vector<std::string> want = {"GND", "compInfo", "dllFuncWrapper", "dllGetNumber",
                                               "dllPrintError", "dllPrintWarning"};
        EXPECT_EQ(names, want) << m.stem;
    }
}

} // namespace
