// The unit parser every program of the suite reads prefixes and unit spellings with.
#include <gtest/gtest.h>

#include <cmath>

#include "unitparser.h"

using namespace suitecore::units;

namespace {

// The micro prefix in all its spellings, beside the other prefixes and plain numbers.
TEST(UnitParser, PrefixedNumbers)
{
    const struct {
        const char *text;
        double value;
    } cases[] = {
        {"100 nF", 1e-7},       {"1 uF", 1e-6},         {"1 \xb5" "F", 1e-6}, {"1 \xc2\xb5" "F", 1e-6},
        {"1\xce\xbcH", 1e-6},   {"16V", 16.0},          {"16.85", 16.85},     {"0.1 pF", 1e-13},
        {"3.3 mH", 3.3e-3},     {"10 kOhm", 1e4},       {"2 MHz", 2e6},       {"1 GHz", 1e9},
        {"1 THz", 1e12},        {"5 fF", 5e-15},        {"7 aF", 7e-18},      {"-1 nF", -1e-9},
        {"  5 pF", 5e-12},      {"1 F", 1.0},           {"0", 0.0},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(parsePrefixed(c.text), c.value, std::fabs(c.value) * 1e-12) << c.text;
    for (const char *bad : {"nF", "", " ", "\xc2\xb5" "F"})
        EXPECT_TRUE(std::isnan(parsePrefixed(bad))) << bad;
    EXPECT_TRUE(std::isnan(parsePrefixed(nullptr)));
}

TEST(UnitParser, MicroSpellingsMapToTheMicroSign)
{
    const std::string um = "\xc2\xb5m";
    for (const char *spelling : {"um", "\xc2\xb5m", "\xce\xbcm", "\xb5m"})
        EXPECT_EQ(canonicalUnit(spelling), um) << spelling;
    // No prefix, or a prefix alone: unchanged.
    for (const char *other : {"mm", "m", "mil", "inch", "u", "\xc2\xb5", ""})
        EXPECT_EQ(canonicalUnit(other), other) << other;
    EXPECT_EQ(unitSpellings(um), (std::vector<std::string>{um, "um", "\xce\xbcm"}));
    EXPECT_EQ(unitSpellings("mm"), std::vector<std::string>{"mm"});
    for (const std::string &s : unitSpellings(um))
        EXPECT_EQ(canonicalUnit(s), um) << s;
}

} // namespace
