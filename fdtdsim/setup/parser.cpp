// Input file parser. Works in place on the loaded text; the first error ends
// the parse with its negative code.
#include "parser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "electric.h"
#include "engine.h"
#include "enginesetup.h"
#include "excitation.h"
#include "exitcodes.h"
#include "farfield.h"
#include "geometry.h"
#include "materials.h"
#include "simulation.h"

namespace {

// Line numbers for messages. The parser overwrites separators with NUL
// bytes, so the line breaks are noted before it starts.
class LineIndex {
public:
    explicit LineIndex(const char* text) : text(text)
    {
        for (const char* p = text; *p; ++p)
            if (*p == '\n')
                breaks.push_back((std::size_t)(p - text));
    }
    std::size_t at(const char* p) const
    {
        const std::size_t offset = (std::size_t)(p - text);
        return 1 + (std::size_t)(std::lower_bound(breaks.begin(), breaks.end(), offset) - breaks.begin());
    }

private:
    const char* text;
    std::vector<std::size_t> breaks;
};

bool startsWith(const char* p, const char* word)
{
    return std::strncmp(p, word, std::strlen(word)) == 0;
}

// Unsigned decimal followed by exactly the byte `after`. A value that does
// not fit into 32 bits counts as unreadable rather than being cut short.
char* readUnsigned(char* p, uint32_t& value, char after)
{
    char* end;
    const unsigned long v = std::strtoul(p, &end, 10);
    if (end == p || *end != after || v > 0xffffffffUL)
        return nullptr;
    value = (uint32_t)v;
    return end + 1;
}

char* readReal(char* p, double& value, char after)
{
    char* end;
    value = std::strtod(p, &end);
    if (end == p || *end != after)
        return nullptr;
    return end + 1;
}

// One real, or several separated by commas, followed by one blank.
char* readRealList(char* p, std::vector<double>& values)
{
    for (;;) {
        char* end;
        const double v = std::strtod(p, &end);
        if (end == p || (*end != ' ' && *end != ','))
            return nullptr;
        values.push_back(v);
        if (*end == ' ')
            return end + 1;
        p = end + 1;
    }
}

// Shapes after a material line up to and including the "/" line. A shape
// with a number that is not finite sets *refusal.
char* parseShapes(char* p, MatMaterial* material, const LineIndex& lines, int* refusal)
{
    while (*p != '/') {
        while (*p == ' ')
            ++p;
        char* blank = std::strchr(p, ' ');
        if (!blank)
            return nullptr;
        *blank = 0;
        const char* keyword = p;
        GeoObject* shape;
        if (std::strcmp(p, "Cube") == 0)
            shape = new GeoCube(material);
        else if (std::strcmp(p, "Cylinder") == 0)
            shape = new GeoCylinder(material);
        else if (std::strcmp(p, "Polygon") == 0)
            shape = new GeoPolygon(material);
        else
            return nullptr;
        p = shape->parseParams(blank + 1);
        if (!p) {
            material->shapes.pop_back();
            delete shape;
            return nullptr;
        }
        // A NaN bound makes every inside test false and the shape vanishes.
        if (!shape->finite()) {
            std::fprintf(stderr, "ERROR: Line %zu: a number of the %s is not finite.\n", lines.at(keyword), keyword);
            *refusal = kNonFiniteShape;
            return nullptr;
        }
    }
    char* lf = std::strchr(p, '\n');
    return lf ? lf + 1 : nullptr;
}

// One real of a value check, then the single blank after it; false when
// there is no number (the line's own parser reports that).
bool peekReal(const char*& p, double& value)
{
    // Not into the next line, which the conversion would skip to.
    while (*p == ' ')
        ++p;
    if (*p == '\n')
        return false;
    char* end;
    value = std::strtod(p, &end);
    if (end == p)
        return false;
    p = *end == ' ' ? end + 1 : end;
    return true;
}

// A permittivity below 1 or a negative loss tangent gives a growing or
// meaningless field; the run would end with NaN results.
int checkDielectric(const char* p, std::size_t line)
{
    double epsR, tanDelta;
    if (!peekReal(p, epsR))
        return 0;
    if (!(epsR >= 1) || !std::isfinite(epsR)) {
        std::fprintf(stderr, "ERROR: Line %zu: the relative permittivity %g is below 1 or not finite.\n", line, epsR);
        return kBadPermittivity;
    }
    if (!peekReal(p, tanDelta))
        return 0;
    if (!(tanDelta >= 0) || !std::isfinite(tanDelta)) {
        std::fprintf(stderr, "ERROR: Line %zu: the loss tangent %g is negative or not finite.\n", line, tanDelta);
        return kBadLossTangent;
    }
    return 0;
}

// A negative or non-finite value gives a meaningless sheet resistance
// (resistivity 0 stays: perfectly conducting metal).
int checkMetal(const char* p, std::size_t line)
{
    for (const char* name : {"resistivity", "thickness", "roughness"}) {
        double value;
        if (!peekReal(p, value))
            return 0;
        if (!(value >= 0) || !std::isfinite(value)) {
            std::fprintf(stderr, "ERROR: Line %zu: the Metal %s %g is negative or not finite.\n", line, name, value);
            return kBadMetal;
        }
    }
    return 0;
}

// Reads a whole Electric line ahead of the element's own parser: an
// unreadable field is named, a meaningless value refused, so that the
// element's parser only meets lines it can read.
int checkElectric(const char* p, std::size_t line)
{
    auto unreadable = [line](const char* field) {
        std::fprintf(stderr,
                     "ERROR: Line %zu: the Electric line has no readable %s; it reads \"Electric PORT DIRECTION R C "
                     "x1,y1,z1 x2,y2,z2\" with R in ohms and C in farads (x for none).\n",
                     line, field);
        return -105;
    };
    char* end;
    const long port = std::strtol(p, &end, 10);
    if (end == p || *end != ' ' || port < -2147483647L - 1 || port > 2147483647L)
        return unreadable("port number");
    p = end + 1;
    // Read as wide as the conversion goes: a large code must not wrap into
    // a valid one.
    const unsigned long code = std::strtoul(p, &end, 10);
    if (end == p || *end != ' ')
        return unreadable("direction code");
    if (code > 6) {
        std::fprintf(stderr, "ERROR: Line %zu: the Electric direction code %.*s is not 0, 1, 2, 4, 5 or 6.\n", line,
                     (int)(end - p), p);
        return kBadDirection;
    }
    p = end + 1;
    double values[2] = {0, 0};
    bool given[2] = {false, false};
    const char* const names[2] = {"resistance", "capacitance"};
    for (int i = 0; i < 2; ++i) {
        if (*p == 'x') {
            ++p;
        } else {
            values[i] = std::strtod(p, &end);
            if (end == p)
                return unreadable(names[i]);
            given[i] = true;
            p = end;
        }
        if (*p != ' ')
            return unreadable(names[i]);
        ++p;
        if (i == 0 && given[0]) {
            // A port divides by its resistance; elsewhere 0 is a short.
            const double resistance = values[0];
            if (port >= 1 ? !(resistance > 0) || !std::isfinite(resistance)
                          : !(resistance >= 0) || !std::isfinite(resistance)) {
                std::fprintf(stderr, "ERROR: Line %zu: the resistance %g %s.\n", line, resistance,
                             port >= 1 ? "of a port must be positive and finite" : "must be finite and not negative");
                return kBadResistance;
            }
        }
    }
    if (given[1] && !std::isfinite(values[1])) {
        std::fprintf(stderr, "ERROR: Line %zu: the capacitance %g is not finite.\n", line, values[1]);
        return kBadCapacitance;
    }
    double corners[6];
    for (double& v : corners) {
        v = std::strtod(p, &end);
        if (end == p)
            return unreadable("corner coordinates");
        p = *end ? end + 1 : end;
    }
    for (const double v : corners)
        if (!std::isfinite(v)) {
            std::fprintf(stderr, "ERROR: Line %zu: the Electric corner coordinate %g is not finite.\n", line, v);
            return kBadElectricBox;
        }
    return 0;
}

const char kAxisName[3] = {'x', 'y', 'z'};

// First and last node of the mesh the input gives (without PML cells).
std::size_t firstGiven(const FdtdEngine& e, unsigned k)
{
    return e.layerCells[2 * k];
}
std::size_t lastGiven(const FdtdEngine& e, unsigned k)
{
    return e.n[k] - 1 - e.layerCells[2 * k + 1];
}

// A box beyond the mesh would be clipped to the outermost nodes without a
// word. Up to half the outermost cell is what snapping to the nearest node
// does anyway.
int checkInsideMesh(const FdtdEngine& e, const ElectricElement& element, std::size_t line)
{
    for (unsigned k = 0; k < 3; ++k) {
        const std::vector<double>& l = e.lines[k];
        const std::size_t first = firstGiven(e, k), last = lastGiven(e, k);
        const double low = l[first] - (l[first + 1] - l[first]) / 2;
        const double high = l[last] + (l[last] - l[last - 1]) / 2;
        for (const double v : {element.lo[k], element.hi[k]})
            if (v < low || v > high) {
                std::fprintf(stderr,
                             "ERROR: Line %zu: the Electric box reaches %c = %g m, more than half a cell beyond the "
                             "mesh (%g to %g m).\n",
                             line, kAxisName[k], v, l[first], l[last]);
                return kBadElectricBox;
            }
    }
    return 0;
}

// Where the items of the object section stand, for the checks after the
// parse.
struct ItemLines {
    std::vector<std::size_t> materials; // parallel to the geometry's materials
    std::vector<std::size_t> elements;  // parallel to its elements
    std::size_t meshLine = 0;           // the x mesh line
    double fStop = 0;
};

int parseObjects(Simulation& sim, char* p, const LineIndex& lines, ItemLines& items)
{
    while (*p) {
        char* blank = std::strchr(p, ' ');
        if (!blank)
            return -101;
        *blank = 0;
        char* rest = blank + 1;
        const std::size_t line = lines.at(p);
        const bool electric = std::strcmp(p, "Electric") == 0;
        const bool dielectric = std::strcmp(p, "Dielectric") == 0;
        const bool metal = std::strcmp(p, "Metal") == 0;
        if (electric || dielectric || metal) {
            const int refusal = electric     ? checkElectric(rest, line)
                                : dielectric ? checkDielectric(rest, line)
                                             : checkMetal(rest, line);
            if (refusal)
                return refusal;
        }
        if (electric) {
            auto* element = new ElectricElement;
            p = element->parse(rest, sim.engine.get(), &sim.results, sim.excitation.get());
            if (!p) {
                delete element;
                return -105;
            }
            sim.geometry.elements.push_back(element);
            items.elements.push_back(line);
        } else if (dielectric || metal) {
            MatMaterial* material;
            if (p[0] == 'D')
                material = new MatDielectric;
            else
                material = new MatMetal;
            p = material->parseParams(rest, sim.engine.get(), &sim.results);
            if (!p) {
                delete material;
                return -104;
            }
            sim.geometry.materials.push_back(material);
            items.materials.push_back(line);
            int refusal = 0;
            p = parseShapes(p, material, lines, &refusal);
            if (!p)
                return refusal ? refusal : -103;
        } else if (std::strcmp(p, "Dump") == 0) {
            int code = 0;
            sim.dumpRequests.emplace_back();
            if (!(p = parseDumpLine(rest, lines.at(p), *sim.engine, sim.dumpRequests.back(), code)))
                return code;
        } else if (std::strcmp(p, "Signals") == 0) {
            int code = 0;
            if (!sim.signalsPath.empty()) {
                std::fprintf(stderr, "ERROR: Line %zu: only one Signals line is allowed.\n", lines.at(p));
                return kBadDumpLine;
            }
            if (!(p = parseSignalsLine(rest, lines.at(p), sim.signalsPath, code)))
                return code;
        } else {
            return -102;
        }
    }
    return 0;
}

// The result tables are indexed by port number, so the numbers must be a
// permutation of 1 to P.
bool portsNumbered(const ResultWriter& results)
{
    const std::size_t count = results.ports.size();
    std::vector<bool> seen(count + 1, false);
    for (const VoltageProbe* probe : results.ports) {
        const long number = probe->number;
        if (number < 1 || (std::size_t)number > count || seen[number])
            return false;
        seen[number] = true;
    }
    return true;
}

// Two ports on one edge stamp over each other's termination and measure
// the same voltage.
int checkPortEdges(const FdtdEngine& e, const Geometry& geometry, const ItemLines& items)
{
    struct Edges {
        const ElectricElement* element;
        std::size_t line;
        unsigned from[3], to[3];
    };
    std::vector<Edges> ports;
    for (std::size_t i = 0; i < geometry.elements.size(); ++i) {
        const ElectricElement* element = geometry.elements[i];
        if (element->port < 1)
            continue;
        Edges edges{element, items.elements[i], {}, {}};
        for (unsigned k = 0; k < 3; ++k) {
            edges.from[k] = e.nearestNode(k, element->lo[k]);
            edges.to[k] = e.nearestNode(k, element->hi[k]);
        }
        const unsigned a = (unsigned)element->direction;
        if (edges.from[a] == edges.to[a])
            continue; // no edge at all (port 1 is refused for it later)
        for (const Edges& other : ports) {
            if (other.element->direction != element->direction)
                continue;
            bool shared = true;
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned lo = std::max(edges.from[k], other.from[k]);
                const unsigned hi = std::min(edges.to[k], other.to[k]);
                shared = shared && (k == a ? lo < hi : lo <= hi);
            }
            if (shared) {
                std::fprintf(stderr,
                             "ERROR: Line %zu: port %d lies on a grid edge of port %d (line %zu); each port needs "
                             "edges of its own.\n",
                             edges.line, element->port, other.element->port, other.line);
                return kPortsShareEdge;
            }
        }
        ports.push_back(edges);
    }
    return 0;
}

// Neighbouring cells of very different size: waves reflect at the step,
// and a few huge cells can shrink the time step far below what the small
// cells need.
void warnCellRatio(const FdtdEngine& e, std::size_t xMeshLine)
{
    for (unsigned k = 0; k < 3; ++k) {
        const std::vector<double>& l = e.lines[k];
        double worst = 1, small = 0, large = 0;
        for (std::size_t i = 1; i + 1 < l.size(); ++i) {
            const double a = l[i] - l[i - 1], b = l[i + 1] - l[i];
            const double ratio = a > b ? a / b : b / a;
            if (ratio > worst) {
                worst = ratio;
                small = a < b ? a : b;
                large = a < b ? b : a;
            }
        }
        if (worst > 10)
            std::fprintf(stderr,
                         "WARNING: Line %zu: neighbouring %c cells of %g m and %g m differ by a factor of %.3g "
                         "(more than 10); the time step and the accuracy suffer.\n",
                         xMeshLine + k, kAxisName[k], small, large, worst);
    }
}

// Fewer than 10 cells per wavelength at the top of the band, in the
// background or in a dielectric: the numerical dispersion spoils the result.
void warnCoarseCells(const Simulation& sim, const ItemLines& items)
{
    const double fStop = items.fStop;
    const FdtdEngine& e = *sim.engine;
    // The largest cell of axis k that the range [lo, hi] reaches.
    auto largest = [&e](unsigned k, double lo, double hi) {
        const std::vector<double>& l = e.lines[k];
        double cell = 0;
        for (std::size_t i = 0; i + 1 < l.size(); ++i) {
            const double from = std::max(l[i], lo), to = std::min(l[i + 1], hi);
            if ((from < to || (lo == hi && from <= to)) && l[i + 1] - l[i] > cell)
                cell = l[i + 1] - l[i];
        }
        return cell;
    };
    auto check = [&](double epsR, const std::vector<const double*>& boxes, std::size_t line) {
        double cell = 0;
        unsigned axis = 0;
        for (const double* box : boxes)
            for (unsigned k = 0; k < 3; ++k) {
                const double c = largest(k, box[2 * k], box[2 * k + 1]);
                if (c > cell) {
                    cell = c;
                    axis = k;
                }
            }
        const double wavelength = 299792458.0 / (fStop * std::sqrt(epsR));
        if (!(cell > 0) || !(wavelength < 10 * cell))
            return;
        if (line)
            std::fprintf(stderr, "WARNING: Line %zu: the Dielectric of relative permittivity %g", line, epsR);
        else
            std::fprintf(stderr, "WARNING: The background (relative permittivity %g)", epsR);
        std::fprintf(stderr,
                     " has %.3g cells per wavelength at %g Hz (%c cells up to %g m, wavelength %g m); fewer than "
                     "10 make the results inaccurate.\n",
                     wavelength / cell, fStop, kAxisName[axis], cell, wavelength);
    };
    const double whole[6] = {e.lines[0].front(), e.lines[0].back(), e.lines[1].front(),
                             e.lines[1].back(),  e.lines[2].front(), e.lines[2].back()};
    check(e.bgEpsR, {whole}, 0);
    for (std::size_t m = 0; m < sim.geometry.materials.size(); ++m) {
        const MatMaterial* material = sim.geometry.materials[m];
        if (!(material->kind & 1) || material->shapes.empty())
            continue;
        std::vector<const double*> boxes;
        for (const GeoObject* shape : material->shapes)
            boxes.push_back(shape->box);
        check(static_cast<const MatDielectric*>(material)->epsR, boxes, items.materials[m]);
    }
}

// Where the parsed elements stand in the grid, once the whole text has
// been read; then what deserves a warning.
int checkPlaces(Simulation& sim, const ItemLines& items)
{
    for (std::size_t i = 0; i < sim.geometry.elements.size(); ++i)
        if (const int refusal = checkInsideMesh(*sim.engine, *sim.geometry.elements[i], items.elements[i]))
            return refusal;
    if (const int shared = checkPortEdges(*sim.engine, sim.geometry, items))
        return shared;
    // Every rank parses the same text; one says it.
    if (Ranks::root()) {
        warnCellRatio(*sim.engine, items.meshLine);
        warnCoarseCells(sim, items);
    }
    return 0;
}

int parseText(Simulation& sim, char* p, const LineIndex& lines, ItemLines& items)
{
    while (*p == '#') {
        char* lf = std::strchr(p, '\n');
        if (!lf)
            return -1;
        p = lf + 1;
    }

    // Run control.
    if (!startsWith(p, "Sim "))
        return -2;
    p += 4;
    if (!(p = readUnsigned(p, sim.maxPeriods, ' ')))
        return -3;
    if (!(p = readReal(p, sim.energyLimit, ' ')))
        return -4;
    // A NaN limit compares false with every energy and ends the run at once.
    if (!std::isfinite(sim.energyLimit)) {
        std::fprintf(stderr, "ERROR: Line %zu: the energy limit %g is not finite.\n", lines.at(p), sim.energyLimit);
        return kBadEnergyLimit;
    }
    if (!(p = readUnsigned(p, sim.samplesPerNyquist, ' ')))
        return -5;
    char* lf = std::strchr(p, '\n');
    if (!lf)
        return -6;
    *lf = 0;
    sim.results.fileName = p;
    p = lf + 1;
    // The batch length of the time loop divides by it.
    if (sim.samplesPerNyquist == 0) {
        std::fprintf(stderr, "ERROR: samplesPerNyquist on the Sim line must be at least 1.\n");
        return kNoSamplesPerNyquist;
    }

    // Frequencies and pulse kind.
    if (!startsWith(p, "Freq "))
        return -7;
    const std::size_t freqLine = lines.at(p);
    const char kind = p[5];
    if (kind == 0 || p[6] != ' ')
        return -8;
    p += 7;
    double fStart, fStop;
    uint32_t count;
    if (!(p = readReal(p, fStart, ' ')) || !(p = readReal(p, fStop, ' ')))
        return -9;
    if (!(p = readUnsigned(p, count, '\n')))
        return -10;
    const double step = count > 1 ? (fStop - fStart) / (count - 1) : 0.0;
    sim.results.frequencies.resize(count);
    for (uint32_t k = 0; k < count; ++k)
        sim.results.frequencies[k] = fStart + k * step;
    sim.excitation = std::make_unique<Excitation>(sim.engine.get());
    if (!sim.excitation->setKind(kind, fStart, fStop))
        return -12;
    // Materials read the band centre and the result file needs frequencies.
    if (count == 0) {
        std::fprintf(stderr, "ERROR: The Freq line asks for no output frequencies.\n");
        return kNoFrequencies;
    }
    // The band also sets the pulse and the material values.
    for (const double f : {fStart, fStop})
        if (!(f > 0) || !std::isfinite(f)) {
            std::fprintf(stderr, "ERROR: Line %zu: the frequency %g Hz is not finite and positive.\n", freqLine, f);
            return kBadFrequency;
        }
    // The pulse of a reversed band has a negative width.
    if (fStart > fStop) {
        std::fprintf(stderr, "ERROR: Line %zu: the band runs down from %g Hz to %g Hz; fStart must not exceed fStop.\n",
                     freqLine, fStart, fStop);
        return kReversedBand;
    }

    // Optional far-field request.
    if (startsWith(p, "Radiation ")) {
        const std::size_t radiationLine = lines.at(p);
        p += 10;
        std::vector<double> frequencies;
        uint32_t azimuthCount, elevationCount, margin;
        if (!(p = readRealList(p, frequencies)))
            return -16;
        if (!(p = readUnsigned(p, azimuthCount, ' ')))
            return -17;
        if (!(p = readUnsigned(p, elevationCount, ' ')))
            return -18;
        if (!(p = readUnsigned(p, margin, '\n')))
            return -19;
        for (const double f : frequencies)
            if (!(f > 0) || !std::isfinite(f)) {
                std::fprintf(stderr, "ERROR: Line %zu: the Radiation frequency %g Hz is not finite and positive.\n",
                             radiationLine, f);
                return kBadRadiationFrequency;
            }
        // One angle would make the angle step a division by zero.
        if ((azimuthCount | 1) < 3 || (elevationCount | 1) < 3) {
            std::fprintf(stderr, "ERROR: The Radiation line needs at least 2 azimuth and 2 elevation angles.\n");
            return kTooFewAngles;
        }
        sim.radiation = std::make_unique<RadiationSetup>((float)frequencies[0], azimuthCount, elevationCount, margin);
        for (std::size_t k = 1; k < frequencies.size(); ++k)
            sim.furtherRadiation.push_back(
                std::make_unique<RadiationSetup>((float)frequencies[k], azimuthCount, elevationCount, margin));
    }

    // Boundary codes.
    if (!startsWith(p, "Boundary"))
        return -13;
    const std::size_t boundaryLine = lines.at(p);
    p += 8;
    for (int face = 0; face < 6; ++face) {
        if (p[0] != ' ' || p[1] == 0)
            return -14;
        sim.engine->boundary[face] = FaceCode(p[1] - '0');
        p += 2;
    }
    if (*p != '\n')
        return -15;
    ++p;
    // An unknown code would silently act as an electric wall.
    static const char* const faceName[6] = {"x low", "x high", "y low", "y high", "z low", "z high"};
    for (int face = 0; face < 6; ++face) {
        const int code = (int)sim.engine->boundary[face];
        if (code < 0 || code > 3) {
            std::fprintf(stderr, "ERROR: Line %zu: the Boundary code %c of the %s face is not 0, 1, 2 or 3.\n",
                         boundaryLine, (char)(code + '0'), faceName[face]);
            return kBadFaceCode;
        }
    }

    // Optional thickness and grading of the PML faces (code 3).
    if (startsWith(p, "PML ")) {
        PmlGrading& g = sim.engine->pmlGrading;
        const std::size_t line = lines.at(p);
        if (!(p = readUnsigned(p + 4, g.cells, ' ')) || !(p = readUnsigned(p, g.order, '\n'))) {
            std::fprintf(stderr, "ERROR: Line %zu: the PML line reads \"PML <cells> <order>\".\n", line);
            return kBadPmlLine;
        }
        const std::string unusable = checkPmlGrading(g);
        if (!unusable.empty()) {
            std::fprintf(stderr, "ERROR: %s.\n", unusable.c_str());
            return kBadPmlLine;
        }
        if (std::find(std::begin(sim.engine->boundary), std::end(sim.engine->boundary), FaceCode::pml) ==
            std::end(sim.engine->boundary))
            std::fprintf(stderr, "WARNING: The PML line has no face with code 3 to act on.\n");
    }

    items.meshLine = lines.at(p);
    items.fStop = fStop;
    int refusal = 0;
    if (!(p = parseMesh(*sim.engine, p, &refusal)))
        return refusal ? refusal : -20;

    const int status = parseObjects(sim, p, lines, items);
    if (status < 0)
        return status;
    if (!portsNumbered(sim.results)) {
        std::fprintf(stderr, "ERROR: Port numbers must run from 1 to %d, each used once.\n",
                     (int)sim.results.ports.size());
        return kBadPortNumbers;
    }
    return 0;
}

} // namespace

int parse(Simulation& simulation, char* text)
{
    // Counts in the file (frequencies, angles) size the tables; a count
    // beyond the memory is refused like any other allocation failure.
    try {
        // A file cut inside its last number would run with a shortened
        // value: 4e-4 cut to 4e reads as 4.
        const std::size_t length = std::strlen(text);
        const bool cut = length > 0 && std::strchr("0123456789.eE+-", text[length - 1]);
        const LineIndex lines(text);
        ItemLines items;
        const int code = parseText(simulation, text, lines, items);
        if (code == 0 && cut) {
            std::fprintf(stderr, "ERROR: Line %zu: the file ends inside a number; a complete file ends with a "
                                 "line feed.\n",
                         lines.at(text + length - 1));
            return kCutNumber;
        }
        // A cut number may be what puts an element out of place.
        return code != 0 ? code : checkPlaces(simulation, items);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "ERROR: Not enough memory available.\n");
        return kOutOfMemory;
    } catch (const std::length_error&) {
        std::fprintf(stderr, "ERROR: Not enough memory available.\n");
        return kOutOfMemory;
    }
}
