/*
 * Turns an instance's circuit into text: record, sweep table, Touchstone two-port, SPICE
 * subcircuit or noise list. For a sweep, the circuit is built and solved anew at each frequency,
 * and the resulting impedances are converted to S-parameters only when they are printed, so one
 * set of points serves either fixture. The netlist and noise writers work on recorded elements,
 * whose host node numbers are mapped to names relative to the instance's node base. Text from the
 * plug-in is mostly passed through displayText, which yields UTF-8, and file stem plus property
 * values decide the subcircuit's name and the stated origin of the data.
 */
#include "output.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <set>

#include "touchstonefile.h"
#include "units.h"

namespace comphost {

namespace {

// `f` must hold exactly one conversion for a double. Results longer than 63 characters are cut.
std::string fmt(const char *f, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// Recognises a sequence of two to four bytes by its lead byte and sets `len` on success only. The
// text's closing zero is no continuation byte, so the check stops there and does not read past the
// end.
bool validUtf8At(const unsigned char *p, int &len)
{
    int n = 0;
    if ((p[0] & 0xE0) == 0xC0)
        n = 1;
    else if ((p[0] & 0xF0) == 0xE0)
        n = 2;
    else if ((p[0] & 0xF8) == 0xF0)
        n = 3;
    else
        return false;
    for (int i = 1; i <= n; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return false;
    len = n + 1;
    return true;
}

} // namespace

// Needs start > 0 and at least one point. Three points from 1e6 to 1e8 give 1e6, 1e7 and 1e8:
// equal ratios, not equal distances.
std::vector<double> logFrequencies(double start, double stop, int points)
{
    std::vector<double> f;
    // A single point would divide by points - 1 = 0 below.
    if (points == 1) {
        f.push_back(start);
        return f;
    }
    const double ratio = std::log(stop / start);
    for (int i = 0; i < points; ++i)
        f.push_back(start * std::exp(ratio * double(i) / double(points - 1)));
    // exp(log(...)) may miss the stop frequency by a rounding error; the last point is set to it
    // exactly.
    f.back() = stop;
    return f;
}

// Stops at the first frequency that cannot be built or solved and passes that message on. `out`
// then holds the points before it, so callers must look at the result before using them.
bool sweep(Instance &instance, const std::vector<double> &frequencies,
           std::vector<SweepPoint> &out, std::string &error)
{
    RecordingNetlist net;
    out.clear();
    for (double f : frequencies) {
        if (!instance.build(f, net)) {
            error = instance.errors().front();
            return false;
        }
        const PortImpedance p =
            portImpedance(net.elements(), instance.plugin().nodeCount(), instance.nodeBase(), f);
        if (!p.ok) {
            error = p.error;
            return false;
        }
        out.push_back({f, p.z});
    }
    return true;
}

// Takes zero-terminated text in UTF-8, Latin-1 or a mixture and returns UTF-8. Control characters
// pass unchanged; writeSpice replaces them itself in its comments.
std::string displayText(const char *text)
{
    std::string out;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    while (*p) {
        int len = 0;
        if (*p < 0x80) {
            out += char(*p++);
        } else if (validUtf8At(p, len)) {
            out.append(reinterpret_cast<const char *>(p), std::size_t(len));
            p += len;
        } else { // Latin-1 byte
            // Splits the byte into its top two and low six bits: 0xB5 (the micro sign) becomes
            // 0xC2 0xB5.
            out += char(0xC0 | (*p >> 6));
            out += char(0x80 | (*p & 0x3F));
            ++p;
        }
    }
    return out;
}

namespace {

std::string fileStem(const std::string &path)
{
    // "/opt/parts/mlcc01.so" gives "mlcc01". A file called just ".so" keeps its name, so the stem
    // does not become empty.
    std::string stem = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, ".so") == 0)
        stem.resize(stem.size() - 3);
    return stem;
}

} // namespace

namespace {

// The parts whose rows are fixed reference values, not values of the physical model
// (the reference rows of tools/plugingen/family_mlcc.py and family_coil.py).
struct ReferencePart {
    // Compared with the plug-in's file stem, so a renamed plug-in file no longer matches its row.
    const char *stem;
    // Compared with the instance's first property, in base units (farad or henry).
    double value;
    const char *variant; // null: the series has no variant property
    // Text for printInfo; it takes no part in the matching.
    const char *shown;
};
const ReferencePart referenceParts[] = {
    {"mlcc01", 1e-9, "25V", "C=1 nF max=25V"},
    {"mlcc03", 1e-13, nullptr, "C=0.1 pF"},
    {"coil01", 2.2e-9, "LQW18AN_00", "L=2.2 nH type=LQW18AN_00"},
    {"coil06", 3.3e-9, nullptr, "L=3.3 nH"},
};

const char *const modelOrigin = "element values from a physical model of the series, not measured data";

} // namespace

// Gives the name and then the properties in the record's order, with the instance's current
// values, so defaults that were not assigned appear as well.
std::string describeInstance(const Instance &instance)
{
    const CompInfo &info = instance.plugin().info();
    std::string s = displayText(info.name);
    for (intptr_t i = 0; i < info.numProperties; ++i)
        s += std::string(" ") + info.properties[i].name + "=" +
             displayText(instance.value(int(i)).c_str());
    return s;
}

void printInfo(std::ostream &os, const Plugin &plugin)
{
    const CompInfo &c = plugin.info();
    os << "name: " << displayText(c.name) << "\n"
       << "description: " << displayText(c.description) << "\n"
       << "data: " << modelOrigin;
    const std::string stem = fileStem(plugin.path());
    // The record describes the whole series, so the file stem alone decides here; dataOrigin also
    // checks the value and variant of one instance.
    for (const ReferencePart &r : referenceParts)
        if (stem == r.stem)
            os << "; except the reference row " << r.shown << ", measured data";
    os << "\n"
       << "ports: " << c.numPorts << "\n"
       << "internal nodes: " << c.numNodes << "\n"
       << "state block: " << c.stateSize << " bytes\n"
       << "properties:\n";
    for (intptr_t i = 0; i < c.numProperties; ++i) {
        const PropertyEntry &p = c.properties[i];
        os << "  " << p.name << " = \"" << displayText(p.defaultValue) << "\""
           << (p.display ? " (shown)" : "") << "  " << displayText(p.description) << "\n";
    }
    const auto options = plugin.variantOptions();
    // A negative index means that the plug-in has no variant property.
    if (c.variantProperty >= 0)
        os << "variant property: " << c.properties[c.variantProperty].name << "\n";
    // Symbols and options are paired by position. A symbol beyond the options, as in a
    // single-variant plug-in, is shown by its number alone.
    for (int i = 0; i < plugin.symbolCount(); ++i) {
        os << "symbol " << (i + 1);
        if (std::size_t(i) < options.size())
            os << " (" << options[std::size_t(i)] << ")";
        os << ":\n" << displayText(c.symbols[i]);
    }
}

void printSweep(std::ostream &os, const Instance &instance, const std::vector<SweepPoint> &points,
                double z0, Fixture fixture)
{
    os << "# " << describeInstance(instance) << "\n"
       << "# f/Hz |Z|/Ohm phase(Z)/deg Re(Z)/Ohm Im(Z)/Ohm |S21|/dB phase(S21)/deg ("
       << (fixture == Fixture::Shunt ? "shunt to ground, " : "series, ") << fmt("%g", z0) << " Ohm)\n";
    for (const SweepPoint &p : points) {
        const FixtureS s = fixture == Fixture::Shunt ? shuntToGround(p.z, z0) : seriesThrough(p.z, z0);
        const double deg = 180.0 / std::numbers::pi;
        char line[256];
        // Magnitudes convert to decibels as 20 log10: an |S21| of 0.5 prints as about -6.02. The
        // phases come from arg and lie between -180 and 180 degrees, so they can jump by 360
        // between neighbouring points.
        std::snprintf(line, sizeof line, "%.12g %.12g %.8g %.12g %.12g %.8g %.8g\n", p.frequency,
                      std::abs(p.z), std::arg(p.z) * deg, p.z.real(), p.z.imag(),
                      20.0 * std::log10(std::abs(s.s21)), std::arg(s.s21) * deg);
        os << line;
    }
}

void writeTouchstone(std::ostream &os, const Instance &instance,
                     const std::vector<SweepPoint> &points, double z0, Fixture fixture)
{
    TouchstoneData d;
    d.comments = {describeInstance(instance) + (fixture == Fixture::Shunt
                                                    ? ", shunt element from the through line to ground"
                                                    : ", series element between the two ports"),
                  dataOrigin(instance)};
    d.ports = 2;
    d.reference = {z0, z0};
    for (const SweepPoint &p : points) {
        const FixtureS s = fixture == Fixture::Shunt ? shuntToGround(p.z, z0) : seriesThrough(p.z, z0);
        d.frequency.push_back(p.frequency);
        // The fixture is symmetric and reciprocal, so S11 also stands for S22 and S21 for S12.
        d.matrix.push_back({{s.s11, s.s21}, {s.s21, s.s11}});
    }
    TouchstoneFormat format;
    format.reference = [](double r) { return fmt("%g", r); };
    writeTouchstone1(os, d, format);
}

// With a node base of 3, host nodes 3 and 4 are p1 and p2, node 5 is n2 and node 0 is ground,
// written "0" as SPICE expects. Other nodes below the base get an x, which keeps them apart from
// the instance's own.
std::string nodeName(const Instance &instance, int32_t host)
{
    const int i = host - instance.nodeBase();
    if (i == 0)
        return "p1";
    if (i == 1)
        return "p2";
    if (i < 0)
        return host == 0 ? "0" : "x" + std::to_string(host);
    return "n" + std::to_string(i);
}

// Value with an engineering prefix in place of the decimal point, the way
// part values are marked: 2.2e-9 F -> "2n2F", 1e-7 F -> "100nF".
std::string markedValue(double v, const char *unit)
{
    static const char prefixes[] = "afpnum kMGT";
    // An empty result tells the caller that there is no such marking; subcircuitName then falls
    // back to the property's text.
    if (!std::isfinite(v) || v <= 0.0)
        return "";
    // The power of 1000: for 2.2e-9, log10 is about -8.66, a third of that rounds down to -3, and
    // the digits become 2.2. The clamp keeps k + 6 inside the prefix table, from 'a' at 0 to 'T'
    // at 10.
    int k = int(std::floor(std::log10(v) / 3.0));
    k = std::clamp(k, -6, 4);
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.6g", v / std::pow(10.0, 3.0 * k));
    const char prefix = prefixes[k + 6];
    std::string out = digits;
    // %.6g changes to exponent form when the clamped prefix is too far from the value, as for 1e18
    // and above.
    if (out.find_first_of("e") != std::string::npos)
        return "";
    const auto dot = out.find('.');
    // Without a prefix an 'r' takes the point's place: 4.7 becomes "4r7".
    if (prefix == ' ') {
        if (dot != std::string::npos)
            out[dot] = 'r';
    } else if (dot != std::string::npos) {
        out[dot] = prefix;
    } else {
        out += prefix;
    }
    return out + unit;
}

std::string dataOrigin(const Instance &instance)
{
    const CompInfo &info = instance.plugin().info();
    const std::string stem = fileStem(instance.plugin().path());
    const double value = parseNumber(instance.value(0).c_str());
    for (const ReferencePart &r : referenceParts) {
        // The relative tolerance absorbs rounding between spellings such as "1 nF" and "0.001uF".
        // The negated comparison makes a value that parsed to NaN count as no match.
        if (stem != r.stem || !(std::fabs(value - r.value) <= 1e-5 * r.value))
            continue;
        // The variant must match the table's text exactly. A row that names a variant cannot match
        // a plug-in without such a property.
        if (r.variant && (info.variantProperty < 0 || instance.value(int(info.variantProperty)) != r.variant))
            continue;
        return "element values: the series' reference row, measured data";
    }
    return modelOrigin;
}

// Joins stem, series, value, variant, package and suffix, then reduces the result to SPICE
// characters: mlcc01 with series GRM155_cap, 1 nF and 25V gives "mlcc01_GRM155_cap_1nF_25V" when
// there is no package. Needs at least one property, since the first is taken as the part's value.
std::string subcircuitName(const Instance &instance, const std::string &suffix)
{
    const Plugin &plugin = instance.plugin();
    const CompInfo &info = plugin.info();
    // The file stem tells plug-ins apart that share a series name (mlcc01 and
    // mlcc08 are both "GRM155_cap").
    const std::string stem = fileStem(plugin.path()), series = displayText(info.name);
    std::string name = series == stem ? stem : stem + "_" + series;
    // The value by its number, so that "100 nF" and "0.1uF" give one name.
    const PropertyEntry &valueProperty = info.properties[0];
    const char *unit = std::strcmp(valueProperty.name, "C") == 0   ? "F"
                       : std::strcmp(valueProperty.name, "L") == 0 ? "H"
                                                                  : "";
    const std::string value = markedValue(parseNumber(instance.value(0).c_str()), unit);
    name += "_" + (value.empty() ? displayText(instance.value(0).c_str()) : value);
    if (info.variantProperty >= 0)
        name += "_" + displayText(instance.value(int(info.variantProperty)).c_str());
    const int package = plugin.propertyIndex("Package");
    if (package >= 0)
        name += "_" + displayText(instance.value(package).c_str());
    name += suffix;
    // SPICE identifiers: letters, digits and underscores, starting with a letter.
    // A decimal point between digits becomes "p" ("6.3V" -> "6p3V").
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::string out;
    // A run of other characters shrinks to one underscore, so "a - b" becomes "a_b".
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char ch = name[i];
        if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || digit(ch))
            out += ch;
        else if (ch == '.' && i > 0 && digit(name[i - 1]) && i + 1 < name.size() && digit(name[i + 1]))
            out += 'p';
        else if (out.empty() || out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    // A leading digit or underscore is put behind an X, which also covers a name that came out
    // empty.
    if (out.empty() || !((out[0] >= 'a' && out[0] <= 'z') || (out[0] >= 'A' && out[0] <= 'Z')))
        out = "X" + out;
    return out;
}

// Three significant digits are kept: 2.45e9 gives "2.45 GHz". Values below 1 Hz stay in Hz, and
// values beyond the table stay in THz.
std::string frequencyText(double f)
{
    static const char *const units[] = {"Hz", "kHz", "MHz", "GHz", "THz"};
    const int k = std::isfinite(f) && f >= 1.0 ? std::min(4, int(std::floor(std::log10(f) / 3.0))) : 0;
    return fmt("%.3g", f / std::pow(1000.0, k)) + " " + units[k];
}

// Collects branches, used nodes and series resistances in passes of their own before writing,
// because an entry may be recorded ahead of the inductor it belongs to. Elements are then written
// in recorded order, with a separate counter for each letter so that names stay unique.
void writeSpice(std::ostream &os, const Instance &instance, const std::vector<Element> &elements,
                const std::string &name, const std::vector<std::string> &comments,
                const std::map<int32_t, SeriesLadder> &ladders)
{
    std::map<int32_t, double> series; // branch variable -> series resistance
    std::set<int32_t> branches, used;
    for (const Element &e : elements)
        if (e.kind == ElementKind::Inductor)
            branches.insert(e.branch);
    for (const Element &e : elements) {
        if (e.kind == ElementKind::Resistor || e.kind == ElementKind::Capacitor ||
            e.kind == ElementKind::Inductor) {
            used.insert(e.a);
            used.insert(e.b);
        }
    }
    // A diagonal entry on an inductor's branch variable is resistance in series with it; several
    // on one branch add up.
    for (const Element &e : elements)
        if (e.kind == ElementKind::Entry && e.a == e.b && branches.count(e.a))
            series[e.a] += e.value;

    // Comment texts carry property values from outside: a line break in one
    // must not start an element or a control line.
    for (std::string c : comments) {
        // The cast matters: UTF-8 bytes would be negative in a signed char and be replaced as
        // control characters.
        for (char &ch : c)
            if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f)
                ch = '?';
        os << "* " << c << "\n";
    }
    os << ".SUBCKT " << name << " p1 p2\n";
    int nr = 0, nc = 0, nl = 0;
    // 17 significant digits let a double be read back unchanged.
    auto v = [](double x) { return fmt("%.17g", x); };
    for (const Element &e : elements) {
        const std::string a = nodeName(instance, e.a), b = nodeName(instance, e.b);
        switch (e.kind) {
        case ElementKind::Resistor:
            os << "R" << ++nr << " " << a << " " << b << " " << v(e.value) << "\n";
            break;
        case ElementKind::Capacitor:
            os << "C" << ++nc << " " << a << " " << b << " " << v(e.value) << "\n";
            break;
        case ElementKind::Inductor: {
            const std::string mid = "b" + std::to_string(e.branch - instance.nodeBase());
            // A fitted ladder takes the place of both the inductor's value and its summed series
            // resistance.
            const auto ladder = ladders.find(e.branch);
            if (ladder != ladders.end()) {
                // L0, R0, then the R || L sections, in series from a to b.
                const SeriesLadder &s = ladder->second;
                std::vector<std::string> parts;
                std::string at = a;
                int step = 0;
                // The last part must end at b; the others end at a new inner node. With L0, R0 and
                // two sections on branch b5, the chain runs a, b5_1, b5_2, b5_3, b.
                auto next = [&](bool last) {
                    return last ? b : mid + "_" + std::to_string(++step);
                };
                const bool hasR0 = s.r0 > 0.0;
                const std::size_t n = s.sections.size();
                if (s.l0 > 0.0) {
                    const std::string to = next(!hasR0 && n == 0);
                    os << "L" << ++nl << " " << at << " " << to << " " << v(s.l0) << "\n";
                    at = to;
                }
                if (hasR0) {
                    const std::string to = next(n == 0);
                    os << "R" << ++nr << " " << at << " " << to << " " << v(s.r0) << "\n";
                    at = to;
                }
                // The resistor and inductor of a section share both end nodes, which puts them in
                // parallel; `at` moves on after the pair.
                for (std::size_t k = 0; k < n; ++k) {
                    const std::string to = next(k + 1 == n);
                    os << "R" << ++nr << " " << at << " " << to << " " << v(s.sections[k].r) << "\n";
                    os << "L" << ++nl << " " << at << " " << to << " " << v(s.sections[k].l) << "\n";
                    at = to;
                }
                // If nothing was written, `at` is still a, and a zero resistor keeps the two nodes
                // connected.
                if (at != b) // nothing but a short
                    os << "R" << ++nr << " " << at << " " << b << " 0\n";
                break;
            }
            const auto it = series.find(e.branch);
            // A nonzero sum needs an inner node between L and R; a zero sum needs neither the node
            // nor the resistor.
            if (it != series.end() && it->second != 0.0) {
                os << "L" << ++nl << " " << a << " " << mid << " " << v(e.value) << "\n";
                os << "R" << ++nr << " " << mid << " " << b << " " << v(it->second) << "\n";
            } else {
                os << "L" << ++nl << " " << a << " " << b << " " << v(e.value) << "\n";
            }
            break;
        }
        case ElementKind::Entry:
            if (e.a == e.b && branches.count(e.a))
                break; // written as the inductor's series resistance
            if (e.a == e.b && !used.count(e.a))
                break; // a unit entry that keeps an unused node regular
            // A real diagonal entry is a conductance to ground: 0.02 is written as 50 Ohm. Zero is
            // excluded because of the division.
            if (e.a == e.b && e.extra == 0.0 && e.value != 0.0) {
                os << "R" << ++nr << " " << a << " 0 " << v(1.0 / e.value)
                   << " ; matrix entry as a conductance to ground\n";
            } else {
                // Kept as a comment line, so that a reader of the netlist sees which part of the
                // matrix it does not carry.
                os << "* matrix entry (" << a << ", " << b << ") = " << v(e.value) << " + j"
                   << v(e.extra) << " has no SPICE element\n";
            }
            break;
        default:
            break;
        }
    }
    os << ".ENDS " << name << "\n";
}

// Picks the two noise kinds out of the recording and prints their values unscaled. Row and column
// of a branch entry also go through nodeName, so a branch variable appears there like an inner
// node, as n and its offset.
void printNoise(std::ostream &os, const Instance &instance, const std::vector<Element> &elements,
                double frequency)
{
    os << "# noise entries of " << describeInstance(instance) << " at "
       << fmt("%.12g", frequency) << " Hz\n"
       << "# values as entered: 4*T/R for current sources, 4*T*R for branch entries (T in K)\n";
    for (const Element &e : elements) {
        if (e.kind != ElementKind::NoiseCurrent && e.kind != ElementKind::NoiseEntry)
            continue;
        char line[160];
        std::snprintf(line, sizeof line, "%s %s %s %.12g\n", kindName(e.kind),
                      nodeName(instance, e.a).c_str(), nodeName(instance, e.b).c_str(), e.value);
        os << line;
    }
}

} // namespace comphost
