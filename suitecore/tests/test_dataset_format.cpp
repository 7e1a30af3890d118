// The dataset format's one definition: its bytes against a file spelled out
// by hand, and its reading back, the values bit for bit.
#include "dataset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "datasetbytes.h"

namespace {

using C = std::complex<double>;

// The file mixes complex and real variables, zero to two dependency names and a variable without
// values, so each branch of the entry layout is met.
TEST(DatasetFormat, BytesAreThoseSpelledOutAndReadBackBitForBit)
{
    // A NaN compares unequal even to itself, and -0.0 compares equal to 0.0, so these two values
    // need the byte comparison further down; EXPECT_EQ on them would mislead.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Dataset d;
    d.variables = {{"S11", "frequency", false, {C(0.5, -0.25), C(nan, -0.0)}},
                   {"port_impedance", "", true, {C(50.0, 0.0)}},
                   {"E_azi", "azimuth elevation", false, {C(1e-300, 3.0)}},
                   {"empty", "", true, {}},
                   {"frequency", "", true, {C(1e9, 0.0), C(2e9, 0.0)}}};
    const std::vector<unsigned char> bytes = encodeDataset(d);

    // Complex values are spelled out as flat real and imaginary parts, real ones as single
    // numbers: the two values of S11 take four doubles, port_impedance takes one.
    const datasetbytes::Bytes expected =
        datasetbytes::datasetOf({{"S11", false, "frequency", {0.5, -0.25, nan, -0.0}},
                                 {"port_impedance", true, "", {50.0}},
                                 {"E_azi", false, "azimuth elevation", {1e-300, 3.0}},
                                 {"empty", true, "", {}},
                                 {"frequency", true, "", {1e9, 2e9}}},
                                true);
    EXPECT_EQ(bytes, expected.b);

    Dataset back;
    ASSERT_EQ(parseDataset(bytes, back), "");
    ASSERT_EQ(back.variables.size(), d.variables.size());
    for (std::size_t i = 0; i < d.variables.size(); ++i) {
        const DatasetVariable &a = d.variables[i], &b = back.variables[i];
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.dependency, a.dependency);
        EXPECT_EQ(b.real, a.real);
        // The sizes must agree before memcmp reads that many values from b.
        ASSERT_EQ(b.values.size(), a.values.size()) << a.name;
        if (!a.values.empty()) { // data() of an empty vector may be null, which memcmp must not get
            EXPECT_EQ(std::memcmp(b.values.data(), a.values.data(), a.values.size() * sizeof(C)), 0) << a.name;
        }
    }
}

TEST(DatasetFormat, RealVariablesStoreOnlyTheRealPart)
{
    Dataset d;
    // The 7.0 is there to be lost: a variable marked real keeps 2.0 in the file, and reading it
    // gives (2, 0).
    d.variables = {{"x", "", true, {C(2.0, 7.0)}}};
    const std::vector<unsigned char> bytes = encodeDataset(d);
    EXPECT_EQ(bytes, datasetbytes::datasetOf({{"x", true, "", {2.0}}}, true).b);
    Dataset back;
    ASSERT_EQ(parseDataset(bytes, back), "");
    EXPECT_EQ(back.variables[0].values[0], C(2.0, 0.0));
}

} // namespace
