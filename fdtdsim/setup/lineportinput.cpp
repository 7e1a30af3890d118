// LinePort lines read from and written to input text.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "exitcodes.h"
#include "lineport.h"

// Converts a LinePort line between input text and a LinePortLine. readLinePort walks through the
// text field by field with small readers that return the position after the field and its
// separator, or null; on null it reports through fail and stops, leaving out partly filled. Checks
// that link several fields come as soon as their values are known. writeLinePort emits the same
// fields in the same order, so a change to the form has to reach the reader, the writer and this
// text.
const char kLinePortForm[] = "\"LinePort N KIND LINE VOLTAGE R X1,Y1,Z1 X2,Y2,Z2 PROBE SPACING SHIFT [GAP]\"";

namespace {

// The accepted spellings. A new kind also needs its name in the reader's error message, and an
// entry in takesGap if its line ends with GAP.
const char* const kKinds[] = {"microstrip", "stripline", "cpw", "cpwg", "coax"};

// The kinds whose box leaves the slot to the ground conductor open.
bool takesGap(const std::string& kind) { return kind == "cpw" || kind == "cpwg" || kind == "coax"; }

// Prints the message and sets the status. The readers return a pointer, so callers write
// "fail(...), nullptr", where the comma operator drops this result.
int fail(int& status, std::size_t line, const std::string& what, const std::string& expected)
{
    std::fprintf(stderr, "ERROR: Line %zu: %s (expected %s; the line reads %s).\n", line, what.c_str(),
                 expected.c_str(), kLinePortForm);
    status = kBadLinePort;
    return 0;
}

// The token at p up to the next blank or line feed, for messages.
std::string token(const char* p)
{
    if (*p == '\n' || *p == 0)
        return "nothing";
    // Cuts a long token after 40 characters and marks it with "...", so a garbled line cannot
    // flood the message.
    const std::size_t n = std::strcspn(p, " \n");
    return "\"" + std::string(p, n > 40 ? 40 : n) + (n > 40 ? "...\"" : "\"");
}

// A direction "+x" ... "-z" followed by one blank.
char* readDirection(char* p, int& axis, int& sign)
{
    // The tests run left to right and stop at the first mismatch, so a text that ends early is not
    // read past its NUL. "-y " gives sign -1 and axis 1.
    if ((p[0] != '+' && p[0] != '-') || p[1] < 'x' || p[1] > 'z' || p[2] != ' ')
        return nullptr;
    sign = p[0] == '+' ? 1 : -1;
    axis = p[1] - 'x';
    return p + 3;
}

// A finite real followed by `after`.
char* readFinite(char* p, double& v, char after)
{
    char* end;
    // strtod skips leading blanks and also accepts "inf" and "nan"; the test below refuses both
    // cases, so fields are separated by exactly one blank. v is written even when the reader
    // fails.
    v = std::strtod(p, &end);
    if (end == p || *end != after || !std::isfinite(v) || *p == ' ')
        return nullptr;
    return end + 1;
}

std::string number(double v) { return inputNumber(v); }

// The inverse of readDirection without the trailing blank: axis 2 with sign -1 gives "-z".
std::string direction(int axis, int sign) { return std::string(sign > 0 ? "+" : "-") + char('x' + axis); }

} // namespace

char* readLinePort(char* p, LinePortLine& out, std::size_t line, int& status)
{
    out.line.number = line;
    char* end;
    const long n = std::strtol(p, &end, 10);
    if (end == p || *end != ' ' || n < 1 || n > 99)
        return fail(status, line, "the port number is " + token(p), "a port number of 1 or more"), nullptr;
    out.port = (int32_t)n;
    p = end + 1;
    // Length and characters must both match; otherwise "cpw" would be accepted as the beginning of
    // "cpwg".
    const std::size_t kindLength = std::strcspn(p, " \n");
    bool known = false;
    for (const char* k : kKinds)
        known = known || (std::strlen(k) == kindLength && std::strncmp(p, k, kindLength) == 0);
    if (!known || p[kindLength] != ' ')
        return fail(status, line, "the line kind is " + token(p), "microstrip, stripline, cpw, cpwg or coax"), nullptr;
    out.kind.assign(p, kindLength);
    p += kindLength + 1;
    // Keeps the start of the field, since p becomes null when a reader fails and the message still
    // has to quote the token.
    const char* at = p;
    if (!(p = readDirection(p, out.lineAxis, out.lineSign)))
        return fail(status, line, "the line direction is " + token(at), "+x, -x, +y, -y, +z or -z"), nullptr;
    at = p;
    if (!(p = readDirection(p, out.voltageAxis, out.voltageSign)))
        return fail(status, line, "the voltage direction is " + token(at), "+x, -x, +y, -y, +z or -z"), nullptr;
    // Compares axes only, so opposite signs on one axis are refused too. The third axis computed
    // further down depends on the two being different.
    if (out.voltageAxis == out.lineAxis)
        return fail(status, line, "the voltage runs along the line",
                    "a voltage direction across the line direction"),
               nullptr;
    at = p;
    if (std::strncmp(p, "Z0 ", 3) == 0) {
        // An empty reference stands for Z0, which writeLinePort turns back into that word. The
        // reset clears a value left in out by earlier use.
        out.reference.reset();
        p += 3;
    } else {
        double r;
        if (!(p = readFinite(p, r, ' ')) || !(r > 0))
            return fail(status, line, "R is " + token(at), "a positive resistance in ohms, or Z0"), nullptr;
        out.reference = r;
    }
    // Reads both corners in one pass: commas inside a corner, a blank after its third value (c = 2
    // and c = 5).
    for (int c = 0; c < 6; ++c) {
        double& v = c < 3 ? out.first[c] : out.second[c - 3];
        at = p;
        if (!(p = readFinite(p, v, c == 2 || c == 5 ? ' ' : ',')))
            return fail(status, line, "a corner coordinate is " + token(at), "X1,Y1,Z1 X2,Y2,Z2 in metres"), nullptr;
    }
    // The axis numbers add up to 3, so the remainder is the axis across both directions: line x
    // (0) and voltage z (2) give 1, y.
    const int w = 3 - out.lineAxis - out.voltageAxis;
    const bool coplanar = out.kind == "cpw" || out.kind == "cpwg";
    // A coplanar line's metal may be a sheet: its box may be flat normal to it.
    if (out.first[out.voltageAxis] == out.second[out.voltageAxis] || (!coplanar && out.first[w] == out.second[w]))
        return fail(status, line, "the feed box is flat across the line",
                    out.kind == "stripline" ? "a box from one ground to the other and across the strip's width"
                    : coplanar              ? "a box from one side ground's edge to the other's"
                    : out.kind == "coax"    ? "the inner conductor's cross section"
                                            : "a box from the reference conductor to the strip and across the strip's width"),
               nullptr;
    at = p;
    if (!(p = readFinite(p, out.probe, ' ')) || !(out.probe > 0))
        return fail(status, line, "PROBE is " + token(at), "the probes' distance from the feed, above 0"), nullptr;
    at = p;
    if (*p == 'x' && p[1] == ' ') {
        out.spacing.reset();
        p += 2;
    } else {
        double d;
        if (!(p = readFinite(p, d, ' ')) || !(d > 0))
            return fail(status, line, "SPACING is " + token(at), "a probe spacing above 0, or x for one cell"),
                   nullptr;
        out.spacing = d;
    }
    at = p;
    // SHIFT ends the line for kinds without GAP and must then be followed directly by the line
    // feed; for the others a blank and GAP follow. A GAP on a microstrip line is therefore an
    // error, not ignored.
    const bool gap = takesGap(out.kind);
    if (!(p = readFinite(p, out.shift, gap ? ' ' : '\n')) || out.shift < 0)
        return fail(status, line, "SHIFT is " + token(at),
                    gap ? "the reference plane's distance from the feed, 0 or more, then GAP"
                        : "the reference plane's distance from the feed, 0 or more, at the end of the line"),
               nullptr;
    out.gap.reset();
    if (gap) {
        at = p;
        double g;
        if (!(p = readFinite(p, g, '\n')) || !(g > 0))
            return fail(status, line, "GAP is " + token(at),
                        coplanar ? "the slot width from the centre strip to the ground, above 0, at the end of the line"
                                 : "the slot width from the inner conductor to the outer one, above 0, at the end "
                                   "of the line"),
                   nullptr;
        out.gap = g;
        // Both slots lie within the box along the voltage axis, and some width must remain for the
        // strip. A 3 mm box with a 1 mm gap leaves 1 mm; a 1.5 mm gap leaves nothing and is
        // refused.
        if (coplanar && !(2 * g < std::fabs(out.second[out.voltageAxis] - out.first[out.voltageAxis])))
            return fail(status, line, "the two slots of GAP fill the feed box",
                        "a box from one side ground's edge to the other's, wider than two slots"),
                   nullptr;
    }
    // Equality is refused as well: PROBE 0.01 with SPACING 0.01 fails, 0.009 passes. With x the
    // spacing is not known here, so this check is left out.
    if (out.spacing && *out.spacing >= out.probe)
        return fail(status, line, "the first probe plane reaches the feed", "SPACING below PROBE"), nullptr;
    return p;
}

std::string writeLinePort(const LinePortLine& l)
{
    const auto point = inputPoint;
    std::string gap;
    if (l.gap)
        gap = " " + number(*l.gap);
    // Optional fields before the end are written as Z0 and x, because the reader goes by position
    // and cannot skip one; only GAP, the last, may be absent.
    return "LinePort " + std::to_string(l.port) + " " + l.kind + " " + direction(l.lineAxis, l.lineSign) + " " +
           direction(l.voltageAxis, l.voltageSign) + " " + (l.reference ? number(*l.reference) : "Z0") + " " +
           point(l.first) + " " + point(l.second) + " " + number(l.probe) + " " +
           (l.spacing ? number(*l.spacing) : "x") + " " + number(l.shift) + gap + "\n";
}
