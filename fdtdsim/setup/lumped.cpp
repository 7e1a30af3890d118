/*
 * Reads Lumped and Subcircuit lines from the input, writes them back as text, and turns them into
 * a setup extension that places them on the grid. The parsers append line structures to the
 * model's items; createLumpedExtension turns those into parts, each with a box, an axis and a
 * circuit or a netlist still to be read. At install the netlists are read and circuits with
 * negative elements replaced, then each part's edges are gathered: parallel R and C change the
 * engine's Ca and Cb factors, and the remaining circuit is stepped by a hook. Relative netlist
 * paths use a file-wide folder, so setNetlistFolder has to run before install.
 */
#include "lumped.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "circuitfit.h"
#include "circuitstep.h"
#include "electric.h"
#include "engine.h"
#include "enginesetup.h"
#include "excitation.h"
#include "exitcodes.h"
#include "hookgroup.h"
#include "netlist.h"
#include "setupstate.h"

namespace {

// Written by setNetlistFolder and read by readNetlist at install. While it is empty, a relative
// path is opened against the process's working directory.
std::string gFolder;

// Splits at blanks only, so a tab or a carriage return stays part of its word. A run of blanks
// gives no empty word.
std::vector<std::string> words(const std::string& s)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ')
            ++i;
        std::size_t j = i;
        while (j < s.size() && s[j] != ' ')
            ++j;
        if (j > i)
            out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// The whole word must be a number: "5p" fails because strtod stops at the p, and an empty word
// because it does not advance. strtod also reads "inf" and "nan", hence isfinite. v is overwritten
// even on failure.
bool readReal(const std::string& w, double& v)
{
    const char* s = w.c_str();
    char* end = nullptr;
    v = std::strtod(s, &end);
    return end != s && *end == 0 && std::isfinite(v);
}

// The first two numbers end at a comma and the third at the end of the word, so "1,2" fails for
// want of a comma and "1,2,3,4" because "3,4" is no number. On failure p may be partly filled.
bool readPoint(const std::string& w, Point& p)
{
    std::size_t at = 0;
    for (int k = 0; k < 3; ++k) {
        const std::size_t comma = k < 2 ? w.find(',', at) : w.size();
        if (comma == std::string::npos || !readReal(w.substr(at, comma - at), p[k]))
            return false;
        at = comma + 1;
    }
    return true;
}

// Exactly one digit, so "02" is refused. install uses the result unchecked as an index into arrays
// of three.
bool readAxis(const std::string& w, uint32_t& axis)
{
    if (w.size() != 1 || w[0] < '0' || w[0] > '2')
        return false;
    axis = (uint32_t)(w[0] - '0');
    return true;
}

// Hands the code back so that install can print and return in one statement. The parsers ignore
// the result, having set their code beforehand.
int refuse(int code, std::size_t line, const std::string& what)
{
    std::fprintf(stderr, "ERROR: Line %zu: %s.\n", line, what.c_str());
    return code;
}

std::string number(double v) { return inputNumber(v); }
std::string point(const Point& p) { return inputPoint(p); }

// The rest of the line at p, and p moved past its line feed.
std::string takeLine(char*& p)
{
    // Without a line feed the text runs to the terminating zero, and p then stops on that zero
    // instead of passing it.
    char* lf = std::strchr(p, '\n');
    std::string s(p, lf ? (std::size_t)(lf - p) : std::strlen(p));
    p = lf ? lf + 1 : p + s.size();
    return s;
}

} // namespace

// Takes p just behind the keyword and returns the start of the next line, or null after an error
// message. code is set before any check and stays set on success, so a caller must judge by the
// pointer.
char* parseLumpedLine(char* p, std::size_t line, LumpedLine& out, int& code)
{
    const std::string form = "\"Lumped series|parallel R L C x1,y1,z1 x2,y2,z2 AXIS\" (x for an absent value, AXIS 0, 1 or 2)";
    const std::vector<std::string> w = words(takeLine(p));
    code = kBadLumpedLine;
    out.line.number = line;
    if (w.size() != 7) {
        refuse(code, line, "the Lumped line has " + std::to_string(w.size()) + " fields; it reads " + form);
        return nullptr;
    }
    if (w[0] != "series" && w[0] != "parallel") {
        refuse(code, line, "the Lumped kind \"" + w[0] + "\" is neither series nor parallel");
        return nullptr;
    }
    out.series = w[0] == "series";
    std::optional<double>* values[3] = {&out.resistance, &out.inductance, &out.capacitance};
    const char* names[3] = {"resistance", "inductance", "capacitance"};
    for (int i = 0; i < 3; ++i) {
        // An absent value leaves its optional untouched, so out has to arrive with empty values.
        if (w[1 + i] == "x")
            continue;
        double v = 0;
        // Zero is refused as well: later on, 0 in parallelR and parallelC means that there is
        // none.
        if (!readReal(w[1 + i], v) || !(v > 0)) {
            refuse(code, line, std::string("the Lumped ") + names[i] + " \"" + w[1 + i] +
                                   "\" is not a positive, finite number or x");
            return nullptr;
        }
        *values[i] = v;
    }
    if (!out.resistance && !out.inductance && !out.capacitance) {
        refuse(code, line, "the Lumped line gives no R, L or C (an Electric line with R 0 makes a short)");
        return nullptr;
    }
    if (!readPoint(w[4], out.first) || !readPoint(w[5], out.second)) {
        refuse(code, line, "a Lumped corner is not three finite numbers x,y,z");
        return nullptr;
    }
    if (!readAxis(w[6], out.axis)) {
        refuse(code, line, "the Lumped axis \"" + w[6] + "\" is not 0, 1 or 2");
        return nullptr;
    }
    return p;
}

char* parseSubcircuitLine(char* p, std::size_t line, SubcircuitLine& out, int& code)
{
    const std::string text = takeLine(p);
    code = kBadSubcircuitLine;
    out.line.number = line;
    // The file comes last, so that it may hold blanks.
    std::vector<std::string> w = words(text);
    // Only a lower bound, since each blank in the file name adds a word.
    if (w.size() < 5) {
        refuse(code, line, "the Subcircuit line has " + std::to_string(w.size()) +
                               " fields; it reads \"Subcircuit NAME x1,y1,z1 x2,y2,z2 AXIS FILE\"");
        return nullptr;
    }
    out.name = w[0];
    if (!readPoint(w[1], out.first) || !readPoint(w[2], out.second)) {
        refuse(code, line, "a Subcircuit corner is not three finite numbers x,y,z");
        return nullptr;
    }
    if (!readAxis(w[3], out.axis)) {
        refuse(code, line, "the Subcircuit axis \"" + w[3] + "\" is not 0, 1 or 2");
        return nullptr;
    }
    // Finds the file in the raw text, as splitting would lose its blanks. Each pass goes to the
    // start of a field and then to the blank behind it: for "S 0,0,0 0,0,1 2 my part.cir" `at`
    // becomes 1, 7, 13 and 15, and the path is "my part.cir". The count of at least five words
    // ensures that no search fails. Trailing blanks stay in the path.
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        at = text.find_first_not_of(' ', at);
        at = text.find(' ', at);
    }
    out.path = text.substr(text.find_first_not_of(' ', at));
    return p;
}

// Any keyword other than "Lumped" is read as a Subcircuit, so the caller has to sort out the rest.
// An item is appended only when its line parsed in full.
char* parseLumpedItem(const char* keyword, char* p, std::size_t line, std::vector<ModelItem>& items, int& code)
{
    if (std::strcmp(keyword, "Lumped") == 0) {
        LumpedLine l;
        if ((p = parseLumpedLine(p, line, l, code)))
            items.push_back(l);
        return p;
    }
    SubcircuitLine s;
    if ((p = parseSubcircuitLine(p, line, s, code)))
        items.push_back(s);
    return p;
}

// The counterpart of parseLumpedLine, with the keyword put back in front. An absent value is
// written as x, which keeps the seven fields the parser insists on.
std::string lumpedText(const LumpedLine& l)
{
    auto optional = [](const std::optional<double>& v) { return v ? number(*v) : std::string("x"); };
    return std::string("Lumped ") + (l.series ? "series " : "parallel ") + optional(l.resistance) + " " +
           optional(l.inductance) + " " + optional(l.capacitance) + " " + point(l.first) + " " + point(l.second) +
           " " + std::to_string(l.axis) + "\n";
}

std::string subcircuitText(const SubcircuitLine& s)
{
    return "Subcircuit " + s.name + " " + point(s.first) + " " + point(s.second) + " " + std::to_string(s.axis) +
           " " + s.path + "\n";
}

void setNetlistFolder(const std::string& folder)
{
    gFolder = folder;
}

namespace {

// One Lumped or Subcircuit line as the extension needs it.
struct Part {
    std::size_t line = 0;
    // The corners as given, in no particular order; install sorts them axis by axis.
    Point lo{}, hi{};
    unsigned axis = 0;
    double parallelR = 0, parallelC = 0; // into the factors; 0: none
    FlatCircuit circuit;                 // stepped; no elements: none
    std::string what;                    // for messages
    std::optional<SubcircuitLine> sub;   // read at install
};

// The band a fitted subcircuit must hold: the pulse's (from the Freq line),
// from fStart (a hundredth of the top where that is 0) to its highest
// frequency.
struct Band {
    // Both stay 0 when the pulse's kind is not accepted, which fitNegative treats as no band.
    double low = 0, high = 0;
};

// install changes both the parts held here and the engine's factors: a second run on the same
// setup would add the parallel R and C twice.
class LumpedExtension : public SetupExtension {
public:
    LumpedExtension(std::vector<Part> parts, Band band) : parts_(std::move(parts)), band_(band) {}
    const char* name() const override { return "lumped circuit"; }

    // Returns 0 or an exit code, and sets hook only when a circuit has to be stepped. Parts are
    // placed in input order, so where two share an edge the later one starts from the factors the
    // earlier one left. A refusal in the placing loop can leave factors already changed.
    int install(EngineSetup& setup, std::unique_ptr<StepHook>& hook) override
    {
        // Netlists first, since only reading one shows whether it has a negative element; both
        // passes finish before any factor is touched.
        for (Part& part : parts_)
            if (part.sub)
                if (const int status = readNetlist(*part.sub, part.circuit))
                    return status;
        for (Part& part : parts_)
            if (!part.circuit.negative.empty())
                if (const int status = fitNegative(part))
                    return status;
        auto group = std::make_unique<HookGroup>();
        FdtdEngine& e = setup.e;
        float* Ca = setup.state.factors.Ca();
        float* Cb = setup.state.factors.Cb();
        const double dt = e.dt();
        bool steppedAcrossRanks = false;
        for (Part& part : parts_) {
            // The two axes across the part in cyclic order: axis 2 gives b = 0 and c = 1.
            const unsigned a = part.axis, b = (a + 1) % 3, c = (a + 2) % 3;
            unsigned from[3], to[3];
            for (unsigned k = 0; k < 3; ++k) {
                from[k] = e.nearestNode(k, std::fmin(part.lo[k], part.hi[k]));
                to[k] = e.nearestNode(k, std::fmax(part.lo[k], part.hi[k]));
            }
            // Both ends can snap to one node when the part is shorter than a cell. Across its axis
            // a part may have no extent: it then takes a single row of edges.
            if (from[a] == to[a])
                return refuse(kLumpedNotPlaced, part.line,
                              "the " + part.what + " has no length along its axis on the grid");
            // Parallel R and C share the edges as a conductor filling the box would.
            const double F = boxFillFactor(e, a, b, c, from, to);
            auto hookPart = std::make_unique<CircuitHook>();
            double Z = 0;
            unsigned node[3];
            // Vacuum capacitance of each layer over eps0, for the weight of
            // the circuit's energy in the run's decay test.
            std::vector<double> vacuum, layerEdges;
            // Edge i runs from node i to i + 1, so the last node starts no layer: nodes 3 to 5
            // give layers 3 and 4. Across the axis both end nodes count, so the loops over j and k
            // include them.
            for (unsigned i = from[a]; i < to[a]; ++i) {
                std::vector<std::size_t> layer;
                double sum = 0, open = 0;
                for (unsigned j = from[b]; j <= to[b]; ++j)
                    for (unsigned k = from[c]; k <= to[c]; ++k) {
                        node[a] = i;
                        node[b] = j;
                        node[c] = k;
                        // Across ranks each corrects the edges of its stored planes.
                        if (!e.stores(node[2]))
                            continue;
                        const std::size_t at = e.index(node[0], node[1], node[2], a);
                        // This test also keeps the divisions by Cb further down from dividing by
                        // zero.
                        if (Cb[at] == 0.0f)
                            continue; // a metal or wall edge keeps its short
                        const double ratio =
                            e.dualWidth(b, (int)j) * e.dualWidth(c, (int)k) / e.primaryLength(a, (int)i);
                        open += ratio;
                        // The factors are Ca = (C - Gh) / (C + Gh) and Cb = dt / (C + Gh), with Gh
                        // the conductance times dt / 2. With Ca = 0.5 and dt / Cb = 4, plus is 4
                        // and minus 2, so C = 3 and Gh = 1; adding 1 to C gives Ca = 0.6 and dt /
                        // Cb = 5.
                        if (part.parallelR > 0 || part.parallelC > 0) {
                            // The edge's own C and G back from its factors, the part's added.
                            const double plus = dt / Cb[at], minus = Ca[at] * plus;
                            double C = (plus + minus) / 2, Gh = (plus - minus) / 2;
                            C += part.parallelC * F * ratio;
                            // 0 stands for no resistor and must not become a divisor.
                            if (part.parallelR > 0)
                                Gh += F / part.parallelR * ratio * dt / 2;
                            Ca[at] = (float)((C - Gh) / (C + Gh));
                            Cb[at] = (float)(dt / (C + Gh));
                        }
                        layer.push_back(at);
                        // Uses Cb after the part's own R and C went in, so that the shares and Z
                        // below match the factors the run will use.
                        sum += 1.0 / Cb[at];
                    }
                // A layer without usable edges adds nothing to Z, as a short in the chain would.
                if (layer.empty())
                    continue;
                vacuum.push_back(open);
                layerEdges.push_back(double(layer.size()));
                // Edges of a layer act in parallel and the layers in series, so Z is the sum of
                // the layers' 1 / sum.
                Z += 1 / sum;
                for (std::size_t at : layer) {
                    // The shares of a layer add up to 1, and each edge's drop comes to 1 / sum, so
                    // a current through the part changes all edges of a layer by the same amount.
                    // With Cb of 1 and 3, sum is 4/3, the shares are 0.75 and 0.25, and both drops
                    // are 0.75.
                    const double w = 1.0 / Cb[at] / sum;
                    hookPart->indices.push_back(at);
                    hookPart->share.push_back(w);
                    hookPart->drop.push_back(Cb[at] * w);
                }
            }
            if (verbose >= 1)
                std::printf("%s (line %zu): %zu edges, %zu circuit elements, %u nodes\n", part.what.c_str(),
                            part.line, hookPart->indices.size(), part.circuit.elements.size(), part.circuit.nodes);
            // Parallel R and C without L are complete once they are in the factors, so they need
            // no hook.
            if (part.circuit.elements.empty())
                continue;
            // The circuit's step hook cannot run across ranks, and a rank sees
            // only its own planes' edges: decide from the input alone, so that
            // every rank refuses alike.
            if (e.distributed()) {
                // Only noted here and refused after the loop, so that a later part without length
                // is still reported first.
                steppedAcrossRanks = true;
                continue;
            }
            // Has to come before the energy weight, which would otherwise divide by a series sum
            // of zero.
            if (hookPart->indices.empty())
                return refuse(kLumpedNotPlaced, part.line, "every edge of the " + part.what + " lies in metal or a wall");
            // Energy W held at terminal voltage V by the part's edges were
            // they vacuum: C V^2 / 2 with C their series and parallel
            // capacitance, while the field energy would count
            // eps0 sum(V_edge^2) for them. W in the circuit counts alike.
            double series = 0;
            // The inverse of the layers' capacitances in series, over eps0.
            for (double g : vacuum)
                series += 1 / g;
            // Layer l takes the fraction 1 / (vacuum[l] * series) of V, and each of its edges
            // counts that fraction squared. Two layers of two edges with vacuum 2 each give series
            // = 1, half of V per layer, squares = 4 * 0.25 = 1 and a weight of 2.
            double squares = 0;
            for (std::size_t l = 0; l < vacuum.size(); ++l)
                squares += layerEdges[l] / (vacuum[l] * series) / (vacuum[l] * series);
            hookPart->energyWeight = 2 * squares * series;
            std::string reason;
            if (!hookPart->stepper.build(part.circuit, dt, Z, reason))
                return refuse(kLumpedNotPlaced, part.line, "the " + part.what + " cannot be stepped: " + reason);
            group->hooks.push_back(std::move(hookPart));
        }
        if (steppedAcrossRanks)
            return refuseAcrossRanks(name());
        if (!group->hooks.empty())
            hook = std::move(group);
        return 0;
    }

private:
    static int readNetlist(const SubcircuitLine& s, FlatCircuit& circuit)
    {
        std::filesystem::path path(s.path);
        if (path.is_relative() && !gFolder.empty())
            path = std::filesystem::path(gFolder) / path;
        std::error_code ec;
        std::ifstream in;
        // Checked before opening because some systems open a directory as a stream and fail only
        // on reading. With ec the check reports an error as false instead of throwing.
        if (std::filesystem::is_regular_file(path, ec))
            in.open(path, std::ios::binary);
        if (!in.is_open() || !in)
            return refuse(kNetlistUnreadable, s.line.number, "cannot read the netlist file " + path.string());
        std::ostringstream text;
        text << in.rdbuf();
        std::string error;
        if (const int status = flattenSubcircuit(text.str(), s.path, s.name, circuit, error))
            return refuse(status, s.line.number, error);
        return 0;
    }

    // A circuit with a negative element (a fitted model's) has a growing
    // mode in time although its impedance over the band is that of a
    // passive part: it is replaced by a passive fit of that impedance,
    // checked to 1 % in |Z| and 1 degree over the run's band.
    int fitNegative(Part& part) const
    {
        // The first is relative, the second in degrees.
        constexpr double kMagTolerance = 0.01, kPhaseTolerance = 1.0;
        PassiveFit fit;
        std::string reason;
        // Without a usable band the fit is not attempted and reason stays empty, which the message
        // below turns into "the run has no band".
        const bool made = band_.high > band_.low && band_.low > 0 &&
                          fitPassive(part.circuit, band_.low, band_.high, fit, reason);
        // Written as a negated "within limits" so that an error that is not a number is refused
        // too.
        if (!made || !(fit.magError <= kMagTolerance && fit.phaseError <= kPhaseTolerance)) {
            char detail[200];
            if (made)
                std::snprintf(detail, sizeof detail, "worst error %.3g %% in |Z| and %.3g deg in phase",
                              100 * fit.magError, fit.phaseError);
            else
                std::snprintf(detail, sizeof detail, "%s", reason.empty() ? "the run has no band" : reason.c_str());
            char band[120];
            std::snprintf(band, sizeof band, "%g...%g Hz", band_.low, band_.high);
            // Reads part.sub, so a part that gets here must come from a Subcircuit line.
            return refuse(kNetlistRefused, part.line,
                          "the " + part.what + " has a negative element, " + part.circuit.negative +
                              " of " + part.sub->path + ", and cannot be stepped as it is; its passive fit misses "
                              "1 % in |Z| and 1 deg in phase over the run's band " + band + " (" + detail + ")");
        }
        if (verbose >= 0) {
            std::printf("%s (line %zu): negative element %s; stepped as a passive fit over %g...%g Hz, %u sections, "
                        "worst error %.3g %% in |Z| and %.3g deg over the run's band %g...%g Hz (%.3g %%, %.3g deg "
                        "over the fit's)\n",
                        part.what.c_str(), part.line, part.circuit.negative.c_str(), fit.fitLow, fit.fitHigh,
                        fit.sections, 100 * fit.magError, fit.phaseError, band_.low, band_.high,
                        100 * fit.wideMagError, fit.widePhaseError);
            if (verbose >= 1)
                for (const FlatCircuit::Element& el : fit.circuit.elements)
                    std::printf("  %c %u %u %.6g\n", el.kind, el.a, el.b, el.value);
        }
        // Comes last because it overwrites circuit.negative, which the messages above print. From
        // here on install sees only the fit.
        part.circuit = fit.circuit;
        return 0;
    }

    std::vector<Part> parts_;
    Band band_;
};

} // namespace

// Returns null when the model has neither kind of line. No file is opened here: a subcircuit's
// circuit stays empty until install.
std::unique_ptr<SetupExtension> createLumpedExtension(const Model& m, const std::vector<unsigned>&)
{
    std::vector<Part> parts;
    for (const ModelItem& item : m.items) {
        Part part;
        if (const auto* l = std::get_if<LumpedLine>(&item)) {
            part.line = l->line.number;
            part.lo = l->first;
            part.hi = l->second;
            part.axis = l->axis;
            part.what = l->series ? "series lumped element" : "parallel lumped element";
            FlatCircuit& fc = part.circuit;
            if (l->series) {
                // R, L, C in a chain from terminal 1 to terminal 2 (node 0).
                std::vector<FlatCircuit::Element> chain;
                // The node numbers are placeholders until the length of the chain is known.
                if (l->resistance)
                    chain.push_back({'R', 0, 0, *l->resistance});
                if (l->inductance)
                    chain.push_back({'L', 0, 0, *l->inductance});
                if (l->capacitance)
                    chain.push_back({'C', 0, 0, *l->capacitance});
                fc.nodes = 1 + (unsigned)chain.size();
                // With R and C given there are three nodes: R runs from 1 to 2 and C from 2 to 0.
                // A single element runs from 1 straight to 0.
                for (std::size_t i = 0; i < chain.size(); ++i) {
                    chain[i].a = i == 0 ? 1u : (unsigned)(i + 1);
                    chain[i].b = i + 1 == chain.size() ? 0u : (unsigned)(i + 2);
                    fc.elements.push_back(chain[i]);
                }
            } else {
                part.parallelR = l->resistance ? *l->resistance : 0;
                part.parallelC = l->capacitance ? *l->capacitance : 0;
                // In a parallel part only L is stepped, across the terminals 1 and 0; R and C go
                // into the factors.
                if (l->inductance)
                    fc.elements.push_back({'L', 1, 0, *l->inductance});
            }
        } else if (const auto* s = std::get_if<SubcircuitLine>(&item)) {
            part.line = s->line.number;
            part.lo = s->first;
            part.hi = s->second;
            part.axis = s->axis;
            part.what = "subcircuit " + s->name;
            part.sub = *s;
        } else {
            continue;
        }
        parts.push_back(std::move(part));
    }
    if (parts.empty())
        return nullptr;
    Band band;
    // Made without an engine, just to learn the pulse's highest frequency from the Freq line.
    Excitation pulse(nullptr);
    if (pulse.setKind(m.freq.kind, m.freq.fStart, m.freq.fStop)) {
        band.high = pulse.fMax;
        // The lower end must be above zero for fitNegative: with fStart 0 and a top of 10 GHz it
        // becomes 100 MHz.
        band.low = m.freq.fStart > 0 ? m.freq.fStart : band.high / 100;
    }
    return std::make_unique<LumpedExtension>(std::move(parts), band);
}
