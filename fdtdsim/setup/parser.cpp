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

// Shapes after a material line up to and including the "/" line.
char* parseShapes(char* p, MatMaterial* material)
{
    while (*p != '/') {
        while (*p == ' ')
            ++p;
        char* blank = std::strchr(p, ' ');
        if (!blank)
            return nullptr;
        *blank = 0;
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
    }
    char* lf = std::strchr(p, '\n');
    return lf ? lf + 1 : nullptr;
}

// One real of a value check, then the single blank after it; false when
// there is no number (the line's own parser reports that).
bool peekReal(const char*& p, double& value)
{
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

// Direction code and resistance of an Electric line.
int checkElectric(const char* p, std::size_t line)
{
    char* end;
    const long port = std::strtol(p, &end, 10);
    if (end == p || *end != ' ')
        return 0;
    p = end + 1;
    // Read as wide as the conversion goes: a large code must not wrap into
    // a valid one.
    const unsigned long code = std::strtoul(p, &end, 10);
    if (end == p || *end != ' ')
        return 0;
    if (code > 6) {
        std::fprintf(stderr, "ERROR: Line %zu: the Electric direction code %.*s is not 0, 1, 2, 4, 5 or 6.\n", line,
                     (int)(end - p), p);
        return kBadDirection;
    }
    p = end + 1;
    double resistance;
    if (*p == 'x' || !peekReal(p, resistance))
        return 0;
    // A port divides by its resistance; elsewhere 0 is a short.
    if (port >= 1 ? !(resistance > 0) || !std::isfinite(resistance)
                  : !(resistance >= 0) || !std::isfinite(resistance)) {
        std::fprintf(stderr, "ERROR: Line %zu: the resistance %g %s.\n", line, resistance,
                     port >= 1 ? "of a port must be positive and finite" : "must be finite and not negative");
        return kBadResistance;
    }
    return 0;
}

int parseObjects(Simulation& sim, char* p, const LineIndex& lines)
{
    while (*p) {
        char* blank = std::strchr(p, ' ');
        if (!blank)
            return -101;
        *blank = 0;
        char* rest = blank + 1;
        const bool electric = std::strcmp(p, "Electric") == 0;
        if (electric || std::strcmp(p, "Dielectric") == 0) {
            const int refusal = electric ? checkElectric(rest, lines.at(p)) : checkDielectric(rest, lines.at(p));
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
        } else if (std::strcmp(p, "Dielectric") == 0 || std::strcmp(p, "Metal") == 0) {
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
            p = parseShapes(p, material);
            if (!p)
                return -103;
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

int parseText(Simulation& sim, char* p, const LineIndex& lines)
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

    // Optional far-field request.
    if (startsWith(p, "Radiation ")) {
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

    int refusal = 0;
    if (!(p = parseMesh(*sim.engine, p, &refusal)))
        return refusal ? refusal : -20;

    const int status = parseObjects(sim, p, lines);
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
        const int code = parseText(simulation, text, lines);
        if (code == 0 && cut) {
            std::fprintf(stderr, "ERROR: Line %zu: the file ends inside a number; a complete file ends with a "
                                 "line feed.\n",
                         lines.at(text + length - 1));
            return kCutNumber;
        }
        return code;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "ERROR: Not enough memory available.\n");
        return kOutOfMemory;
    } catch (const std::length_error&) {
        std::fprintf(stderr, "ERROR: Not enough memory available.\n");
        return kOutOfMemory;
    }
}
