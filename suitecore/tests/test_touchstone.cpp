// The shared Touchstone writer: both versions read back to the matrices,
// frequencies and references they were given, the 2.0 keywords, and what
// either version cannot hold.
#include "touchstonefile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "touchstoneread.h"

namespace {

using C = std::complex<double>;

// n ports over three frequencies, every entry different and not short in
// twelve digits.
TouchstoneData network(std::size_t n, std::vector<double> reference)
{
    TouchstoneData d;
    d.ports = n;
    d.reference = std::move(reference);
    d.comments = {"made by the test", "second line"};
    for (int k = 0; k < 3; ++k) {
        // The offset puts digits behind the round gigahertz: 1000012345.678 has thirteen
        // significant digits, so the default format rounds it to 1000012345.68.
        d.frequency.push_back(1e9 * (k + 1) + 12345.678);
        std::vector<std::vector<C>> m(n, std::vector<C>(n));
        for (std::size_t r = 0; r < n; ++r)
            for (std::size_t c = 0; c < n; ++c)
                m[r][c] = C(std::sin(1.0 + k + 7.0 * r + 3.0 * c) / 3.0, -std::cos(2.0 * k + r + 5.0 * c) / 7.0);
        d.matrix.push_back(std::move(m));
    }
    return d;
}

// An ASSERT that fails here leaves only this helper, not the calling test; `what` names the case
// in the output.
void expectSame(const TouchstoneData& d, const touchstoneread::File& f, const std::string& what)
{
    // The port and frequency counts come first because the loops below index the parsed lists by
    // the counts of d.
    ASSERT_EQ(f.ports, d.ports) << what;
    ASSERT_EQ(f.frequency.size(), d.frequency.size()) << what;
    // An empty list stands for 50 ohms at every port, so it is expanded before the comparison with
    // what was read.
    const std::vector<double> reference = d.reference.empty() ? std::vector<double>(d.ports, 50.0) : d.reference;
    EXPECT_EQ(f.reference, reference) << what;
    for (std::size_t k = 0; k < d.frequency.size(); ++k) {
        // The tolerance is relative, as the digits are: near 1e9 twelve digits round by at most
        // 0.005, and 0.01 is allowed.
        EXPECT_NEAR(f.frequency[k], d.frequency[k], 1e-11 * d.frequency[k]) << what;
        for (std::size_t r = 0; r < d.ports; ++r)
            for (std::size_t c = 0; c < d.ports; ++c) {
                // Twelve significant digits.
                EXPECT_NEAR(f.matrix[k][r][c].real(), d.matrix[k][r][c].real(), 1e-12) << what << " S" << r + 1 << c + 1;
                EXPECT_NEAR(f.matrix[k][r][c].imag(), d.matrix[k][r][c].imag(), 1e-12) << what << " S" << r + 1 << c + 1;
            }
    }
}

TEST(Touchstone, BothVersionsReadBackToTheMatrices)
{
    // 5 ports: rows longer than four values go on further lines.
    for (std::size_t n : {1, 2, 3, 4, 5}) {
        const std::string what = std::to_string(n) + " ports";
        // Version 1.1 refuses references that differ, so all ports share 75 ohms here.
        const TouchstoneData common = network(n, std::vector<double>(n, 75.0));
        std::ostringstream v1;
        ASSERT_EQ(writeTouchstone1(v1, common), "") << what;
        touchstoneread::File f1;
        // The 1.1 text carries no port count, so the reader is given n; the 2.0 call below passes
        // 0, as that text has its [Number of Ports] line.
        ASSERT_EQ(touchstoneread::parse(v1.str(), n, f1), "") << what << "\n" << v1.str();
        EXPECT_EQ(f1.version, 1);
        expectSame(common, f1, what + ", 1.1");

        // 2.0 keeps each port's own reference.
        std::vector<double> own;
        // The steps of 12.5 give 50, 62.5, 75 and so on, exact in binary and short in decimal, so
        // expectSame can compare the references for equality.
        for (std::size_t p = 0; p < n; ++p)
            own.push_back(50.0 + 12.5 * double(p));
        const TouchstoneData mixed = network(n, own);
        std::ostringstream v2;
        ASSERT_EQ(writeTouchstone2(v2, mixed), "") << what;
        touchstoneread::File f2;
        ASSERT_EQ(touchstoneread::parse(v2.str(), 0, f2), "") << what << "\n" << v2.str();
        EXPECT_EQ(f2.version, 2);
        expectSame(mixed, f2, what + ", 2.0");
    }
    // No references given: 50 ohms.
    const TouchstoneData plain = network(2, {});
    std::ostringstream v1, v2;
    ASSERT_EQ(writeTouchstone1(v1, plain), "");
    ASSERT_EQ(writeTouchstone2(v2, plain), "");
    touchstoneread::File f1, f2;
    ASSERT_EQ(touchstoneread::parse(v1.str(), 2, f1), "");
    ASSERT_EQ(touchstoneread::parse(v2.str(), 0, f2), "");
    expectSame(plain, f1, "1.1 without references");
    expectSame(plain, f2, "2.0 without references");
}

TEST(Touchstone, VersionTwoTwoPortFileWordForWord)
{
    TouchstoneData d;
    d.ports = 2;
    // With two different references the expected text shows which goes where: the first alone on
    // the option line, both on the [Reference] line.
    d.reference = {50, 75};
    d.comments = {"a line"};
    d.frequency = {1e9, 2.5e9};
    // Every entry of the second matrix differs, which makes the column order visible: S21 (5 6) is
    // written ahead of S12 (3 4).
    d.matrix = {{{C(0.5, -0.25), C(0.125, 0)}, {C(-0.75, 1), C(0, 0.5)}},
                {{C(1, 2), C(3, 4)}, {C(5, 6), C(7, 8)}}};
    std::ostringstream os;
    ASSERT_EQ(writeTouchstone2(os, d), "");
    EXPECT_EQ(os.str(), "! a line\n"
                        "[Version] 2.0\n"
                        "# Hz S RI R 50\n"
                        "[Number of Ports] 2\n"
                        "[Two-Port Data Order] 21_12\n"
                        "[Number of Frequencies] 2\n"
                        "[Reference] 50 75\n"
                        "[Network Data]\n"
                        "1000000000 0.5 -0.25 -0.75 1 0.125 0 0 0.5\n"
                        "2500000000 1 2 5 6 3 4 7 8\n"
                        "[End]\n");
}

TEST(Touchstone, CallersKeepTheirNumberFormatAndLayout)
{
    // Four ports fill a line exactly with one matrix row, so the single frequency gives four lines
    // and the continuation appears only where a new row starts.
    TouchstoneData d = network(4, std::vector<double>(4, 50.0));
    d.comments.clear();
    // Both lists are cut from three frequencies to one together, since the writer refuses matrices
    // that do not match the frequency list.
    d.frequency.resize(1), d.matrix.resize(1);
    TouchstoneFormat format;
    format.number = [](double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.3f", v);
        return std::string(b);
    };
    // This ignores its argument, so "R50" on the option line proves that the reference formatter
    // was used; the number formatter would give 50.000.
    format.reference = [](double) { return std::string("R50"); };
    format.continuation = "   ";
    std::ostringstream os;
    ASSERT_EQ(writeTouchstone1(os, d, format), "");
    const std::string t = os.str();
    EXPECT_EQ(t.substr(0, t.find('\n') + 1), "# Hz S RI R R50\n");
    std::istringstream lines(t);
    std::string line;
    // The first line is the option line, checked above; the second read yields the line that
    // starts with the frequency.
    std::getline(lines, line);
    std::getline(lines, line);
    // All three decimals survive under the caller's format, where the default would print
    // 1000012345.68.
    EXPECT_EQ(line.rfind("1000012345.678 ", 0), 0u) << line;
    for (int row = 1; row < 4; ++row) {
        ASSERT_TRUE(std::getline(lines, line));
        // Three blanks come from the continuation, the fourth from the blank written ahead of
        // every number.
        EXPECT_EQ(line.rfind("    ", 0), 0u) << "row " << row << " starts with the continuation: " << line;
        // Four complex values make eight words; a frequency repeated on a further row would make
        // nine.
        EXPECT_EQ(touchstoneread::words(line).size(), 8u) << line;
    }
    EXPECT_FALSE(std::getline(lines, line));
}

TEST(Touchstone, WhatAVersionCannotHoldIsRefusedAndNothingWritten)
{
    TouchstoneData differing = network(2, {50, 75});
    TouchstoneData partial;
    partial.ports = 3;
    partial.frequency = {1e9};
    // Each column holds one value because there is one frequency; matrix stays empty, which is
    // what marks the result as partial.
    partial.columns = {{C(0.1, 0)}, {C(0.2, 0)}, {C(0.3, 0)}};
    TouchstoneData wrongSize = network(3, {});
    // Only the second matrix loses a row, so the check has to look beyond the first one.
    wrongSize.matrix[1].pop_back();
    TouchstoneData noPorts;
    TouchstoneData shortReference = network(3, {50, 50});
    struct Case {
        const char* what;
        // The cases refer to the networks above rather than copy them, so those must outlive the
        // loop.
        const TouchstoneData& data;
        bool version2;
        // A fragment that the returned reason must contain, not its whole wording.
        const char* message;
    } cases[] = {
        {"1.1, differing references", differing, false, "one reference"},
        {"2.0, columns only", partial, true, "complete"},
        {"1.1, a short matrix", wrongSize, false, "port count"},
        {"2.0, a short matrix", wrongSize, true, "port count"},
        {"no ports", noPorts, false, "no ports"},
        {"short reference list", shortReference, true, "reference list"},
    };
    for (const Case& c : cases) {
        std::ostringstream os;
        const std::string err = c.version2 ? writeTouchstone2(os, c.data) : writeTouchstone1(os, c.data);
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
        EXPECT_EQ(os.str(), "") << c.what;
    }
    // A partial result is a 1.1 file: one line per frequency with the columns.
    std::ostringstream os;
    ASSERT_EQ(writeTouchstone1(os, partial), "");
    EXPECT_EQ(os.str(), "# Hz S RI R 50\n1000000000 0.1 0 0.2 0 0.3 0\n");
}

} // namespace
