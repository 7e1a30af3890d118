/*
 * Turns sampled line sections into the text of a SPICE subcircuit. spiceNetlist checks the
 * samples, then picks the form: one T element per mode when no sample has loss, otherwise a ladder
 * with its cell count taken from the last sample. For the ladder, writeMode converts a mode's
 * samples to per-metre impedance and admittance, fits both and writes the terms as R, L and C
 * elements. A pair runs through it once per mode, between inner nodes that controlled sources tie
 * to the pins. Samples must ascend in frequency, since the last one serves as the top of the band.
 */
#include "spicenetlist.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "ladderfit.h"
#include "rlgc.h"

namespace lineexport {

namespace {

std::string num(double x)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.12g", x);
    return buf;
}

// Phase error of a symmetric lumped cell of electrical length x: about x^3 / 24.
constexpr double phaseErrorLimit = 0.25 * pi / 180;

bool lossless(const std::vector<Section> &samples)
{
    // The test is for exact zero: a single lossy sample in either mode turns the whole netlist
    // into a ladder.
    for (const Section &s : samples)
        for (int m = 0; m < s.modeCount(); ++m)
            if (s.mode[m].alphaC != 0 || s.mode[m].alphaD != 0)
                return false;
    return true;
}

// One mode between nodes a and b (return: node 0), element names ending in `tag`.
void writeMode(std::ostream &os, const std::vector<Section> &samples, int mode, const std::string &a,
               const std::string &b, const std::string &tag, bool noLoss)
{
    const Section &top = samples.back();
    const Mode &m = top.mode[mode];
    if (noLoss) {
        // The delay is that of the top frequency: 0.3 m at epsEff = 4 gives about 2 ns.
        os << "T" << tag << " " << a << " 0 " << b << " 0 Z0=" << num(m.z0)
           << " TD=" << num(top.length * std::sqrt(m.epsEff) / c0) << "\n";
        return;
    }
    std::vector<double> f, weight;
    std::vector<Complex> series, shunt;
    for (const Section &s : samples) {
        const Rlgc x = rlgc(s.mode[mode]);
        const double w = 2 * pi * s.frequency;
        f.push_back(s.frequency);
        series.emplace_back(x.r, w * x.l);
        shunt.emplace_back(x.g, w * x.c);
        // A relative change e of Z' or Y' changes gamma l by about e gamma l / 2.
        weight.push_back(std::abs(propagation(s, mode)) / 2);
    }
    const FosterFit z = fitFoster(f, series, weight), y = fitFoster(f, shunt, weight);
    const int cells = ladderCells(top);
    // ladderCells() returns 0 for a line that is too long, so spiceNetlist has to refuse that case
    // before this division.
    const double dz = top.length / cells;
    os << "* mode " << tag << ": " << cells << " cells of " << num(dz) << " m; per metre R0 " << num(z.constant)
       << " ohm, L0 " << num(z.slope) << " H, " << z.terms.size() << " R||L terms; G0 " << num(y.constant)
       << " S, C0 " << num(y.slope) << " F, " << y.terms.size() << " R-C branches\n";
    auto node = [&](int k) { return k == 0 ? a : k == cells ? b : "n" + tag + "_" + std::to_string(k); };
    // Shunt part at node k: half a cell's worth at both ends (symmetric pi cells).
    auto shuntAt = [&](int k) {
        // With 4 cells on 1 m, dz is 0.25: the two ends get 0.125 each and the three inner nodes
        // 0.25 each, which adds up to the full metre.
        const double share = (k == 0 || k == cells ? 0.5 : 1.0) * dz;
        const std::string n = node(k), id = tag + "_" + std::to_string(k);
        if (y.slope > 0)
            os << "C" << id << " " << n << " 0 " << num(y.slope * share) << "\n";
        if (y.constant > 0)
            os << "RG" << id << " " << n << " 0 " << num(1 / (y.constant * share)) << "\n";
        for (size_t j = 0; j < y.terms.size(); ++j) {
            // Each branch is 1/g in series with g / (2 pi corner). The two have equal reactance
            // and resistance at the corner frequency, so the branch conductance rises towards g
            // above it.
            const double g = y.terms[j].weight * share;
            const std::string mid = "g" + id + "_" + std::to_string(j);
            os << "RC" << id << "_" << j << " " << n << " " << mid << " " << num(1 / g) << "\n";
            os << "CR" << id << "_" << j << " " << mid << " 0 " << num(g / (2 * pi * y.terms[j].corner)) << "\n";
        }
    };
    for (int k = 0; k <= cells; ++k) {
        shuntAt(k);
        if (k == cells)
            break;
        // Series chain from node k to node k + 1: L0, R0, then the R||L terms.
        const std::string id = tag + "_" + std::to_string(k + 1);
        // This must count exactly the elements written below. to() uses it to see which one is
        // last and has to land on node k + 1; a wrong count would leave the chain open. For L0, R0
        // and two terms it is 4, with three inner nodes between them.
        const int parts = (z.slope > 0) + (z.constant > 0) + int(z.terms.size());
        int done = 0;
        std::string at = node(k);
        auto to = [&]() { return ++done == parts ? node(k + 1) : "s" + id + "_" + std::to_string(done); };
        if (parts == 0) { // no series part at all: the nodes are one
            os << "R" << id << " " << at << " " << node(k + 1) << " 0\n";
            continue;
        }
        if (z.slope > 0) {
            const std::string next = to();
            os << "L" << id << " " << at << " " << next << " " << num(z.slope * dz) << "\n";
            at = next;
        }
        if (z.constant > 0) {
            const std::string next = to();
            os << "R" << id << " " << at << " " << next << " " << num(z.constant * dz) << "\n";
            at = next;
        }
        for (size_t j = 0; j < z.terms.size(); ++j) {
            const std::string next = to();
            const double r = z.terms[j].weight * dz;
            os << "RL" << id << "_" << j << " " << at << " " << next << " " << num(r) << "\n";
            // The inductor's reactance equals r at the corner: below it the current bypasses the
            // resistor, above it the pair tends to r.
            os << "LR" << id << "_" << j << " " << at << " " << next << " " << num(r / (2 * pi * z.terms[j].corner))
               << "\n";
            at = next;
        }
    }
}

} // namespace

int ladderCells(const Section &top)
{
    double theta = 0;
    for (int m = 0; m < top.modeCount(); ++m)
        theta = std::max(theta, 2 * pi * top.frequency * std::sqrt(top.mode[m].epsEff) * top.length / c0);
    // 0.1 rad a cell keeps the cells' image impedance within 0.13 % of the line's.
    const double perWavelength = std::ceil(theta / 0.1);
    // N cells of theta / N each add up to a phase error of theta^3 / (24 N^2), solved here for N.
    // At one wavelength this asks for 49 cells and the 0.1 rad rule for 63; from about 1.7
    // wavelengths on, the phase rule needs more.
    const double phase = std::ceil(std::sqrt(theta * theta * theta / (24 * phaseErrorLimit)));
    const double cells = std::max({perWavelength, phase, 1.0});
    // Compared as a double, because a very long line could exceed the range of int.
    return cells > maxLadderCells ? 0 : int(cells);
}

std::vector<double> spiceSampleFrequencies(double from, double to)
{
    // from = 0 and to = 1 GHz start at 1 MHz: three decades, so 19 samples.
    const double low = from > 0 && from < to ? from : to / 1000;
    const int count = std::max(2, int(std::ceil(6 * std::log10(to / low))) + 1);
    std::vector<double> f;
    // The last sample is `to` itself, not a power that rounding could shift, because the netlist
    // takes its top frequency from it.
    for (int i = 0; i < count; ++i)
        f.push_back(i == count - 1 ? to : low * std::pow(to / low, double(i) / (count - 1)));
    return f;
}

std::string spiceNetlist(const std::vector<Section> &samples, PortOrder order, const std::string &name,
                         std::string *error)
{
    auto fail = [&](const std::string &why) {
        if (error)
            *error = why;
        return std::string();
    };
    if (samples.empty())
        return fail("no frequency for the SPICE netlist");
    const Section &top = samples.back();
    // Checked before anything is written, since rlgc() would pass NaN for such a mode into the
    // fit.
    for (const Section &s : samples)
        for (int m = 0; m < s.modeCount(); ++m)
            if (!s.mode[m].valid())
                return fail("the line has no impedance or does not propagate at " + num(s.frequency) + " Hz");
    const bool noLoss = lossless(samples);
    if (!noLoss && ladderCells(top) == 0) {
        double wavelengths = 0;
        for (int m = 0; m < top.modeCount(); ++m)
            wavelengths = std::max(wavelengths, top.frequency * std::sqrt(top.mode[m].epsEff) * top.length / c0);
        return fail("the line is " + num(std::round(wavelengths)) + " wavelengths long at " + num(top.frequency) +
                    " Hz: its ladder would need more than " + std::to_string(maxLadderCells) + " cells");
    }
    std::string subckt = "linecalc_" + name;
    // A name "my line-2" becomes linecalc_my_line_2. The cast is needed because isalnum is
    // undefined for negative char values.
    for (char &c : subckt)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';

    std::ostringstream os;
    os << "* " << (top.coupled ? "coupled line" : "line") << " section from linecalc, length " << num(top.length)
       << " m\n";
    if (noLoss)
        os << "* lossless: Z0 and delay at " << num(top.frequency) << " Hz\n";
    else
        os << "* RLGC ladder for " << num(samples.front().frequency) << " Hz to " << num(top.frequency)
           << " Hz; R' and G' follow the line's conductor and dielectric loss over that band\n";
    if (top.coupled) {
        os << "* pins: "
           << (order == PortOrder::Pairs ? "p1 line 1 near end, p2 line 2 near end, p3 line 1 far end, p4 line 2 far end"
                                         : "p1 line 1 near end, p2 line 1 far end, p3 line 2 far end, p4 line 2 near end")
           << "; node 0 the return\n";
        os << "* even and odd mode lines joined to the pins by controlled sources\n";
        os << ".SUBCKT " << subckt << " p1 p2 p3 p4\n";
        // (line, end) -> pin.
        const char *ring[2][2] = {{"p1", "p2"}, {"p4", "p3"}}, *pairs[2][2] = {{"p1", "p3"}, {"p2", "p4"}};
        const auto &pin = order == PortOrder::Pairs ? pairs : ring;
        for (int end = 0; end < 2; ++end) {
            const std::string e = end == 0 ? "n" : "f";
            const std::string me = "me" + e, mo = "mo" + e;
            // Line voltages: V1 = Ve + Vo, V2 = Ve - Vo; mode currents Ie = (I1 + I2)/2, Io = (I1 - I2)/2.
            for (int line = 0; line < 2; ++line) {
                const std::string l = std::to_string(line + 1), s = "s" + e + l, t = "t" + e + l;
                // The 0 V source carries the current entering the pin, which the F sources below
                // need as their control.
                os << "V" << e << l << " " << pin[line][end] << " " << s << " 0\n";
                os << "E" << e << l << "e " << s << " " << t << " " << me << " 0 1\n";
                os << "E" << e << l << "o " << t << " 0 " << mo << " 0 " << (line == 0 ? "1" : "-1") << "\n";
                // The F sources inject into the mode nodes, and both lines add up there: I1 = I2 =
                // 10 mA gives 10 mA in the even mode and 5 - 5 = 0 in the odd mode.
                os << "F" << e << l << "e 0 " << me << " V" << e << l << " 0.5\n";
                os << "F" << e << l << "o 0 " << mo << " V" << e << l << " " << (line == 0 ? "0.5" : "-0.5") << "\n";
            }
            // The mode nodes see only sources and the lines: a path to the return for the operating point.
            os << "RDC" << e << "e " << me << " 0 1e12\nRDC" << e << "o " << mo << " 0 1e12\n";
        }
        writeMode(os, samples, 0, "men", "mef", "e", noLoss);
        writeMode(os, samples, 1, "mon", "mof", "o", noLoss);
    } else {
        os << "* pins: p1 near end, p2 far end; node 0 the return\n";
        os << ".SUBCKT " << subckt << " p1 p2\n";
        writeMode(os, samples, 0, "p1", "p2", "1", noLoss);
    }
    os << ".ENDS " << subckt << "\n";
    return os.str();
}

} // namespace lineexport
