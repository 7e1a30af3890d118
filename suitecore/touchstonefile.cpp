/*
 * Writes S-parameters as Touchstone text in version 1.1 or 2.0. Both writers run checkShape and
 * then the limits of their own version before the first output, so a refusal leaves the stream
 * untouched and the later indexing stays in range. Then come the comments, the option line and the
 * data, with a Writer joining the stream to the caller's format. Full matrices take the same path,
 * matrixLines, in both versions; a partial result is laid out by the 1.1 writer itself.
 */
#include "touchstonefile.h"

#include <cstdio>

namespace {

using Complex = std::complex<double>;

// Holds references only, so it must not outlive the stream or the format it was made from.
struct Writer {
    std::ostream& os;
    const TouchstoneFormat& format;

    // An unset std::function tests false, and calling it would throw, hence the fallbacks:
    // reference falls back to number, and number to touchstoneNumber.
    std::string number(double v) const { return format.number ? format.number(v) : touchstoneNumber(v); }
    std::string reference(double v) const { return format.reference ? format.reference(v) : number(v); }
    // Each number brings its own leading blank, so the frequency and the continuation are written
    // without one behind them.
    void pair(const Complex& v) const { os << ' ' << number(v.real()) << ' ' << number(v.imag()); }

    // One frequency of the full matrix, in the order both versions share:
    // one and two ports on one line (two ports column by column), more
    // ports row by row, four values a line.
    void matrixLines(double f, const std::vector<std::vector<Complex>>& m) const
    {
        os << number(f);
        const std::size_t n = m.size();
        if (n <= 2) {
            // The column is the outer loop, so two ports come out as S11 S21 S12 S22. The 21_12
            // keyword of version 2.0 states this order and must change with it.
            for (std::size_t col = 0; col < n; ++col)
                for (std::size_t row = 0; row < n; ++row)
                    pair(m[row][col]);
            os << '\n';
            return;
        }
        for (std::size_t row = 0; row < n; ++row) {
            if (row > 0)
                os << format.continuation;
            for (std::size_t col = 0; col < n; ++col) {
                // With five ports the break falls before column 4, giving lines of four values and
                // one. Column 0 is left out because the row's start has already been dealt with.
                if (col > 0 && col % 4 == 0)
                    os << '\n' << format.continuation;
                pair(m[row][col]);
            }
            os << '\n';
        }
    }
};

// Needs a port below d.ports and a list that checkShape has passed, either empty or one entry per
// port.
double referenceOf(const TouchstoneData& d, std::size_t port)
{
    return d.reference.empty() ? 50.0 : d.reference[port];
}

// Empty when every matrix, column and reference list has the declared size.
std::string checkShape(const TouchstoneData& d)
{
    if (d.ports == 0)
        return "no ports";
    if (!d.reference.empty() && d.reference.size() != d.ports)
        return "the reference list does not match the port count";
    if (!d.matrix.empty()) {
        if (d.matrix.size() != d.frequency.size())
            return "the matrices do not match the frequency list";
        for (const auto& m : d.matrix) {
            if (m.size() != d.ports)
                return "a matrix does not match the port count";
            for (const auto& row : m)
                if (row.size() != d.ports)
                    return "a matrix does not match the port count";
        }
        // Columns are not looked at once there are matrices, because the writers then ignore them
        // too.
        return {};
    }
    if (d.columns.empty())
        return "no S-parameters";
    for (const auto& c : d.columns)
        if (c.size() != d.frequency.size())
            return "a column does not match the frequency list";
    return {};
}

void comments(std::ostream& os, const TouchstoneData& d)
{
    for (const std::string& line : d.comments)
        os << "! " << line << '\n';
}

} // namespace

std::string touchstoneNumber(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.12g", v);
    return buf;
}

std::string writeTouchstone1(std::ostream& os, const TouchstoneData& d, const TouchstoneFormat& format)
{
    if (std::string err = checkShape(d); !err.empty())
        return err;
    // The comparison is exact, so values that differ only by rounding are refused. An empty list
    // passes and is written as 50 ohms.
    for (double r : d.reference)
        if (r != d.reference.front())
            return "Touchstone 1.1 has one reference resistance for all ports";
    const Writer w{os, format};
    comments(os, d);
    os << "# Hz S RI R " << w.reference(referenceOf(d, 0)) << '\n';
    for (std::size_t k = 0; k < d.frequency.size(); ++k) {
        if (!d.matrix.empty()) {
            w.matrixLines(d.frequency[k], d.matrix[k]);
            continue;
        }
        os << w.number(d.frequency[k]);
        for (const auto& column : d.columns)
            w.pair(column[k]);
        os << '\n';
    }
    return {};
}

std::string writeTouchstone2(std::ostream& os, const TouchstoneData& d, const TouchstoneFormat& format)
{
    if (std::string err = checkShape(d); !err.empty())
        return err;
    if (d.matrix.empty())
        return "Touchstone 2.0 needs the complete S-matrix";
    const Writer w{os, format};
    comments(os, d);
    // [Reference] below gives every port its own resistance; the option
    // line's is port 1's, for readers that look there.
    os << "[Version] 2.0\n"
       << "# Hz S RI R " << w.reference(referenceOf(d, 0)) << '\n'
       << "[Number of Ports] " << d.ports << '\n';
    if (d.ports == 2)
        os << "[Two-Port Data Order] 21_12\n";
    os << "[Number of Frequencies] " << d.frequency.size() << '\n' << "[Reference]";
    for (std::size_t p = 0; p < d.ports; ++p)
        os << ' ' << w.reference(referenceOf(d, p));
    os << '\n' << "[Network Data]\n";
    for (std::size_t k = 0; k < d.frequency.size(); ++k)
        w.matrixLines(d.frequency[k], d.matrix[k]);
    os << "[End]\n";
    return {};
}
