/*
 * Computes the S-parameters of a line section and writes a sweep of them as Touchstone text. A
 * pair is treated as two independent lines, its even and odd modes; twoPort solves each, and
 * sParameters combines them by sum and difference into the four-port. mixedMode then changes the
 * basis to differential and common mode, which requires its input in pairs order. touchstoneText
 * runs this chain for each point and passes the result to the Touchstone writer.
 */
#include "mixedmode.h"

#include <cmath>
#include <sstream>

#include "touchstonefile.h"

namespace lineexport {

namespace {

// S11 and S21 of a line of impedance zc and propagation gl between ports of zref.
std::pair<Complex, Complex> twoPort(double zc, Complex gl, double zref)
{
    const Complex sh = std::sinh(gl), ch = std::cosh(gl);
    const Complex d = 2.0 * zc * zref * ch + (zc * zc + zref * zref) * sh;
    // No line (zero impedance and length) is a short at both ports, not 0/0.
    if (d == Complex(0))
        return {Complex(-1), Complex(0)};
    // A matched line, zc = zref, reduces to no reflection and a transmission of exp(-gl).
    return {(zc * zc - zref * zref) * sh / d, 2.0 * zc * zref / d};
}

std::string number(double x)
{
    return touchstoneNumber(x);
}

} // namespace

Matrix sParameters(const Section &s, double zref, PortOrder order)
{
    if (!s.coupled) {
        const auto [s11, s21] = twoPort(s.mode[0].z0, propagation(s, 0), zref);
        // The line looks the same from both ends, so S22 equals S11 and S12 equals S21.
        return {{s11, s21}, {s21, s11}};
    }
    const auto e = twoPort(s.mode[0].z0, propagation(s, 0), zref);
    const auto o = twoPort(s.mode[1].z0, propagation(s, 1), zref);
    // Port -> (line, end).
    const int ringLine[4] = {0, 0, 1, 1}, ringEnd[4] = {0, 1, 1, 0};
    const int pairLine[4] = {0, 1, 0, 1}, pairEnd[4] = {0, 0, 1, 1};
    const int *line = order == PortOrder::Ring ? ringLine : pairLine;
    const int *end = order == PortOrder::Ring ? ringEnd : pairEnd;
    Matrix m(4, std::vector<Complex>(4));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Reflection or transmission of the two mode lines.
            const Complex se = end[i] == end[j] ? e.first : e.second;
            const Complex so = end[i] == end[j] ? o.first : o.second;
            // Ports on the same line take half the sum of the modes, ports on different lines half
            // the difference. Two identical modes therefore give no coupling.
            m[i][j] = line[i] == line[j] ? (se + so) / 2.0 : (se - so) / 2.0;
        }
    return m;
}

Matrix mixedMode(const Matrix &s)
{
    // Rows of M: d1 = (a1 - a2)/sqrt2, d2 = (a3 - a4)/sqrt2, c1 = (a1 + a2)/sqrt2, c2 = (a3 + a4)/sqrt2.
    const double h = 1.0 / std::sqrt(2.0);
    const double M[4][4] = {{h, -h, 0, 0}, {0, 0, h, -h}, {h, h, 0, 0}, {0, 0, h, h}};
    // M is orthogonal: Smm = M S M^T.
    Matrix out(4, std::vector<Complex>(4));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            Complex sum = 0;
            // The first element works out as (s11 - s12 - s21 + s22) / 2. For a matrix from
            // sParameters that is the odd mode's reflection, and the blocks between differential
            // and common mode cancel to zero.
            for (int k = 0; k < 4; ++k)
                for (int l = 0; l < 4; ++l)
                    sum += M[i][k] * s[size_t(k)][size_t(l)] * M[j][l];
            out[size_t(i)][size_t(j)] = sum;
        }
    return out;
}

std::string touchstoneText(const std::vector<Section> &sweep, double zref, PortOrder order, bool mixed,
                           std::string *error)
{
    // The caller may pass a null error; the empty string still signals the failure.
    auto fail = [&](const char *why) {
        if (error)
            *error = why;
        return std::string();
    };
    if (sweep.empty())
        return fail("no frequency to write");
    // Coupling and length are read from the first point only, so all points of a sweep must
    // describe the same section.
    const bool coupled = sweep.front().coupled;
    if (mixed && !coupled)
        return fail("mixed-mode S-parameters need a coupled line");
    TouchstoneData d;
    const std::string length = number(sweep.front().length);
    if (mixed) {
        // With zref = 50 these lines state 100 and 25 ohms.
        d.comments = {"mixed-mode S-parameters of a coupled line section, length " + length + " m",
                      "ports: 1 differential near ends, 2 differential far ends, 3 common mode near ends, "
                      "4 common mode far ends (Sdd Sdc / Scd Scc; line 1 is the positive line)",
                      "differential ports referred to " + number(2 * zref) + " ohms, common-mode ports to " +
                          number(zref / 2) + " ohms (single-ended " + number(zref) + " ohms)"};
    } else {
        d.comments = {"S-parameters of a " + std::string(coupled ? "coupled" : "single") + " line section, length " +
                      length + " m"};
        if (coupled)
            d.comments.push_back(order == PortOrder::Pairs
                                     ? "ports: 1 line 1 near end, 2 line 2 near end, 3 line 1 far end, 4 line 2 far end"
                                     : "ports: 1 line 1 near end, 2 line 1 far end, 3 line 2 far end, 4 line 2 near end");
    }
    d.ports = coupled ? 4 : 2;
    d.reference.assign(d.ports, zref);
    for (const Section &s : sweep) {
        d.frequency.push_back(s.frequency);
        // The order argument has no effect on mixed output, because mixedMode pairs up ports 1, 2
        // and 3, 4.
        const Matrix m = sParameters(s, zref, mixed ? PortOrder::Pairs : order);
        d.matrix.push_back(mixed ? mixedMode(m) : m);
    }
    TouchstoneFormat format;
    format.continuation = "   ";
    std::ostringstream text;
    // When the writer reports an error, whatever it has put into text is dropped and only the
    // message is passed on.
    if (const std::string err = writeTouchstone1(text, d, format); !err.empty())
        return fail(err.c_str());
    return text.str();
}

} // namespace lineexport
