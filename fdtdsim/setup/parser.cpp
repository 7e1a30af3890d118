// Input file parser: reads the text into a Model. Works in place on the
// loaded text; the first error ends the parse with its negative code.
#include "parser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "exitcodes.h"
#include "gridlines.h"
#include "outputlines.h"
#include "pml_profile.h"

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

// Reads one real and skips the separator byte after it (never the final
// NUL). Null when no number can be converted.
char* readSeparated(char* p, double& value)
{
    char* end;
    value = std::strtod(p, &end);
    if (end == p)
        return nullptr;
    return *end ? end + 1 : end;
}

char* readCube(char* p, CubeShape& s)
{
    for (double* v : {&s.first[0], &s.first[1], &s.first[2], &s.second[0], &s.second[1], &s.second[2]})
        if (!(p = readSeparated(p, *v)))
            return nullptr;
    return p;
}

char* readCylinder(char* p, CylinderShape& s)
{
    char* end;
    s.radius = std::strtod(p, &end);
    if (end == p || *end != ' ')
        return nullptr;
    p = end + 1;
    for (int i = 0; i < 6; ++i) {
        double* v = i < 3 ? &s.first[i] : &s.second[i - 3];
        *v = std::strtod(p, &end);
        if (end == p)
            return nullptr;
        if (i == 5 && *end != '\n')
            return nullptr;
        p = *end ? end + 1 : end;
    }
    // Without an axis the inside test would divide by zero.
    if (s.first == s.second) {
        std::fprintf(stderr, "ERROR: Cylinder end points coincide.\n");
        return nullptr;
    }
    return p;
}

char* readPolygon(char* p, PolygonShape& s)
{
    char* end;
    s.position = std::strtod(p, &end);
    if (end == p || *end != ' ')
        return nullptr;
    p = end + 1;
    const unsigned long ax = std::strtoul(p, &end, 10);
    if (end == p || *end != ' ')
        return nullptr;
    if (ax > 2) {
        std::fprintf(stderr, "ERROR: Polygon axis %lu is not 0, 1 or 2.\n", ax);
        return nullptr;
    }
    s.axis = (uint32_t)ax;
    p = end + 1;
    for (;;) {
        const double u = std::strtod(p, &end);
        if (end == p || *end != ',')
            return nullptr;
        p = end + 1;
        const double v = std::strtod(p, &end);
        if (end == p)
            return nullptr;
        s.vertices.push_back(u);
        s.vertices.push_back(v);
        p = end + 1;
        if (*end == ' ')
            continue;
        if (*end != '\n')
            return nullptr;
        break;
    }
    return p;
}

bool allFinite(const double* v, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Every number read is finite (strtod takes "nan" and "inf").
bool finite(const Shape& shape)
{
    if (const auto* c = std::get_if<CubeShape>(&shape.form))
        return allFinite(c->first.data(), 3) && allFinite(c->second.data(), 3);
    if (const auto* c = std::get_if<CylinderShape>(&shape.form))
        return std::isfinite(c->radius) && allFinite(c->first.data(), 3) && allFinite(c->second.data(), 3);
    const auto& polygon = std::get<PolygonShape>(shape.form);
    return std::isfinite(polygon.position) && allFinite(polygon.vertices.data(), polygon.vertices.size());
}

// Shapes after a material line up to and including the "/" line. A shape
// with a number that is not finite sets *refusal.
char* parseShapes(char* p, MaterialSection& material, const LineIndex& lines, int* refusal)
{
    while (*p != '/') {
        while (*p == ' ')
            ++p;
        char* blank = std::strchr(p, ' ');
        if (!blank)
            return nullptr;
        *blank = 0;
        const char* keyword = p;
        Shape shape;
        shape.line.number = lines.at(keyword);
        if (!(p = parseShapeParams(keyword, blank + 1, shape)))
            return nullptr;
        // A NaN bound makes every inside test false and the shape vanishes.
        if (!finite(shape)) {
            std::fprintf(stderr, "ERROR: Line %zu: a number of the %s is not finite.\n", lines.at(keyword), keyword);
            *refusal = kNonFiniteShape;
            return nullptr;
        }
        material.shapes.push_back(std::move(shape));
    }
    char* lf = std::strchr(p, '\n');
    return lf ? lf + 1 : nullptr;
}

char* readDielectric(char* p, DielectricValues& v)
{
    if (!(p = readReal(p, v.epsR, ' ')) || !(p = readReal(p, v.tanDelta, '\n')))
        return nullptr;
    return p;
}

char* readMetal(char* p, MetalValues& v)
{
    if (!(p = readReal(p, v.resistivity, ' ')) || !(p = readReal(p, v.thickness, ' ')) ||
        !(p = readReal(p, v.roughness, '\n')))
        return nullptr;
    return p;
}

// A real, or the letter x for no value; then exactly one blank.
char* readOptional(char* p, std::optional<double>& value)
{
    if (*p == 'x') {
        ++p;
    } else {
        char* end;
        value = std::strtod(p, &end);
        if (end == p)
            return nullptr;
        p = end;
    }
    return *p == ' ' ? p + 1 : nullptr;
}

// The rest of an "Electric" line; the position after the last separator
// or null.
char* readElectric(char* p, ElectricLine& out)
{
    char* end;
    const long port = std::strtol(p, &end, 10);
    if (end == p || *end != ' ' || port < -2147483647L - 1 || port > 2147483647L)
        return nullptr;
    p = end + 1;
    const unsigned long code = std::strtoul(p, &end, 10);
    if (end == p || *end != ' ')
        return nullptr;
    p = end + 1;
    if (!(p = readOptional(p, out.resistance)) || !(p = readOptional(p, out.capacitance)))
        return nullptr;
    double* corners[6] = {&out.first[0], &out.first[1], &out.first[2], &out.second[0], &out.second[1], &out.second[2]};
    for (double* v : corners) {
        *v = std::strtod(p, &end);
        if (end == p)
            return nullptr;
        p = *end ? end + 1 : end;
    }
    if ((code & 3) == 3) {
        std::fprintf(stderr, "ERROR: Electric direction code %lu names no axis.\n", code);
        return nullptr;
    }
    out.port = (int32_t)port;
    out.code = (uint32_t)code;
    return p;
}

const char kAxisName[3] = {'x', 'y', 'z'};

// Skips the one separator after a number, but never steps over the end of
// the text.
char* skipSeparator(char* p)
{
    return *p ? p + 1 : p;
}

// The three mesh lines; the position after the last coordinate or null.
// An axis with fewer than 3 nodes or coordinates that do not ascend
// strictly set *refusal.
char* readMesh(char* text, MeshLines& mesh, int* refusal)
{
    char* p = text;
    std::array<std::vector<double>, 3>& lines = mesh.nodes;
    uint32_t n[3];
    for (unsigned k = 0; k < 3; ++k) {
        if (*p == 0 || std::strncmp(p + 1, "Mesh ", 5) != 0)
            return nullptr;
        p += 6;
        std::size_t count = 1;
        for (const char* q = p; *q && *q != '\n'; ++q)
            if (*q == ',')
                ++count;
        if (count > 0xffffffffu)
            return nullptr;
        lines[k].resize(count);
        n[k] = (uint32_t)count;
        for (std::size_t i = 0; i < count; ++i) {
            char* end;
            lines[k][i] = std::strtod(p, &end);
            if (end == p)
                return nullptr;
            p = skipSeparator(end);
        }
    }
    // Syntax first, then the sanity of each axis: the time step needs
    // interior nodes and every cell size must be positive.
    for (unsigned k = 0; k < 3; ++k) {
        if (n[k] < 3) {
            std::fprintf(stderr, "ERROR: The %c mesh has %u nodes; at least 3 are needed.\n", kAxisName[k], n[k]);
            *refusal = kBadMeshAxis;
            return nullptr;
        }
        for (uint32_t i = 0; i < n[k]; ++i) {
            if (!std::isfinite(lines[k][i])) {
                std::fprintf(stderr, "ERROR: The %c mesh coordinate of node %u is not a finite number.\n",
                             kAxisName[k], i);
                *refusal = kBadMeshAxis;
                return nullptr;
            }
            if (i > 0 && !(lines[k][i] > lines[k][i - 1])) {
                std::fprintf(stderr, "ERROR: The %c mesh coordinates do not ascend strictly (node %u).\n",
                             kAxisName[k], i);
                *refusal = kBadMeshAxis;
                return nullptr;
            }
        }
    }
    return p;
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

int parseObjects(Model& m, char* p, const LineIndex& lines)
{
    std::array<std::vector<double>, 3> grid;
    bool haveGrid = false, haveSignals = false;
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
            ElectricLine element;
            element.line.number = line;
            if (!(p = readElectric(rest, element)))
                return -105;
            m.items.push_back(std::move(element));
        } else if (dielectric || metal) {
            MaterialSection material;
            material.line.number = line;
            if (dielectric) {
                DielectricValues values;
                p = readDielectric(rest, values);
                material.values = values;
            } else {
                MetalValues values;
                p = readMetal(rest, values);
                material.values = values;
            }
            if (!p)
                return -104;
            // In place before its shapes: a refused shape leaves what was read.
            m.items.push_back(std::move(material));
            int refusal = 0;
            p = parseShapes(p, std::get<MaterialSection>(m.items.back()), lines, &refusal);
            if (!p)
                return refusal ? refusal : -103;
        } else if (std::strcmp(p, "Dump") == 0) {
            int code = 0;
            if (!haveGrid) {
                grid = gridLines(m);
                haveGrid = true;
            }
            DumpLine dump;
            if (!(p = parseDumpLine(rest, line, grid, dump, code)))
                return code;
            m.items.push_back(std::move(dump));
        } else if (std::strcmp(p, "Signals") == 0) {
            int code = 0;
            if (haveSignals) {
                std::fprintf(stderr, "ERROR: Line %zu: only one Signals line is allowed.\n", line);
                return kBadDumpLine;
            }
            SignalsLine signals;
            signals.line.number = line;
            if (!(p = parseSignalsLine(rest, line, signals.path, code)))
                return code;
            haveSignals = true;
            m.items.push_back(std::move(signals));
        } else {
            return -102;
        }
    }
    return 0;
}

// The result tables are indexed by port number, so the numbers must be a
// permutation of 1 to P. False with P in `count` otherwise.
bool portsNumbered(const Model& m, std::size_t& count)
{
    std::vector<long> numbers;
    for (const ModelItem& item : m.items)
        if (const auto* e = std::get_if<ElectricLine>(&item); e && e->port >= 1)
            numbers.push_back(e->port);
    count = numbers.size();
    std::vector<bool> seen(count + 1, false);
    for (const long number : numbers) {
        if (number < 1 || (std::size_t)number > count || seen[number])
            return false;
        seen[number] = true;
    }
    return true;
}

int parseText(Model& m, char* p, const LineIndex& lines)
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
    m.run.line.number = lines.at(p);
    p += 4;
    if (!(p = readUnsigned(p, m.run.maxPeriods, ' ')))
        return -3;
    if (!(p = readReal(p, m.run.energyLimit, ' ')))
        return -4;
    // A NaN limit compares false with every energy and ends the run at once.
    if (!std::isfinite(m.run.energyLimit)) {
        std::fprintf(stderr, "ERROR: Line %zu: the energy limit %g is not finite.\n", lines.at(p),
                     m.run.energyLimit);
        return kBadEnergyLimit;
    }
    if (!(p = readUnsigned(p, m.run.samplesPerNyquist, ' ')))
        return -5;
    char* lf = std::strchr(p, '\n');
    if (!lf)
        return -6;
    *lf = 0;
    m.run.resultFile = p;
    p = lf + 1;
    // The batch length of the time loop divides by it.
    if (m.run.samplesPerNyquist == 0) {
        std::fprintf(stderr, "ERROR: samplesPerNyquist on the Sim line must be at least 1.\n");
        return kNoSamplesPerNyquist;
    }

    // Frequencies and pulse kind.
    if (!startsWith(p, "Freq "))
        return -7;
    FreqLine& freq = m.freq;
    const std::size_t freqLine = freq.line.number = lines.at(p);
    freq.kind = p[5];
    if (freq.kind == 0 || p[6] != ' ')
        return -8;
    p += 7;
    if (!(p = readReal(p, freq.fStart, ' ')) || !(p = readReal(p, freq.fStop, ' ')))
        return -9;
    if (!(p = readUnsigned(p, freq.count, '\n')))
        return -10;
    if (freq.kind < '0' || freq.kind > '3')
        return -12;
    // Materials read the band centre and the result file needs frequencies.
    if (freq.count == 0) {
        std::fprintf(stderr, "ERROR: The Freq line asks for no output frequencies.\n");
        return kNoFrequencies;
    }
    // The band also sets the pulse and the material values.
    for (const double f : {freq.fStart, freq.fStop})
        if (!(f > 0) || !std::isfinite(f)) {
            std::fprintf(stderr, "ERROR: Line %zu: the frequency %g Hz is not finite and positive.\n", freqLine, f);
            return kBadFrequency;
        }
    // The pulse of a reversed band has a negative width.
    if (freq.fStart > freq.fStop) {
        std::fprintf(stderr, "ERROR: Line %zu: the band runs down from %g Hz to %g Hz; fStart must not exceed fStop.\n",
                     freqLine, freq.fStart, freq.fStop);
        return kReversedBand;
    }

    // Optional far-field request.
    if (startsWith(p, "Radiation ")) {
        RadiationLine radiation;
        const std::size_t radiationLine = radiation.line.number = lines.at(p);
        p += 10;
        if (!(p = readRealList(p, radiation.frequencies)))
            return -16;
        if (!(p = readUnsigned(p, radiation.azimuths, ' ')))
            return -17;
        if (!(p = readUnsigned(p, radiation.elevations, ' ')))
            return -18;
        if (!(p = readUnsigned(p, radiation.margin, '\n')))
            return -19;
        for (const double f : radiation.frequencies)
            if (!(f > 0) || !std::isfinite(f)) {
                std::fprintf(stderr, "ERROR: Line %zu: the Radiation frequency %g Hz is not finite and positive.\n",
                             radiationLine, f);
                return kBadRadiationFrequency;
            }
        // One angle would make the angle step a division by zero.
        if ((radiation.azimuths | 1) < 3 || (radiation.elevations | 1) < 3) {
            std::fprintf(stderr, "ERROR: The Radiation line needs at least 2 azimuth and 2 elevation angles.\n");
            return kTooFewAngles;
        }
        m.radiation = std::move(radiation);
    }

    // Boundary codes.
    if (!startsWith(p, "Boundary"))
        return -13;
    const std::size_t boundaryLine = m.boundary.line.number = lines.at(p);
    p += 8;
    for (int face = 0; face < 6; ++face) {
        if (p[0] != ' ' || p[1] == 0)
            return -14;
        m.boundary.faces[face] = p[1] - '0';
        p += 2;
    }
    if (*p != '\n')
        return -15;
    ++p;
    // An unknown code would silently act as an electric wall.
    static const char* const faceName[6] = {"x low", "x high", "y low", "y high", "z low", "z high"};
    for (int face = 0; face < 6; ++face) {
        const int code = m.boundary.faces[face];
        if (code < 0 || code > 3) {
            std::fprintf(stderr, "ERROR: Line %zu: the Boundary code %c of the %s face is not 0, 1, 2 or 3.\n",
                         boundaryLine, (char)(code + '0'), faceName[face]);
            return kBadFaceCode;
        }
    }

    // Optional thickness and grading of the PML faces (code 3).
    if (startsWith(p, "PML ")) {
        PmlLine pml;
        const std::size_t line = pml.line.number = lines.at(p);
        if (!(p = readUnsigned(p + 4, pml.cells, ' ')) || !(p = readUnsigned(p, pml.order, '\n'))) {
            std::fprintf(stderr, "ERROR: Line %zu: the PML line reads \"PML <cells> <order>\".\n", line);
            return kBadPmlLine;
        }
        PmlGrading g;
        g.cells = pml.cells;
        g.order = pml.order;
        const std::string unusable = checkPmlGrading(g);
        if (!unusable.empty()) {
            std::fprintf(stderr, "ERROR: %s.\n", unusable.c_str());
            return kBadPmlLine;
        }
        if (std::find(m.boundary.faces.begin(), m.boundary.faces.end(), 3) == m.boundary.faces.end())
            std::fprintf(stderr, "WARNING: The PML line has no face with code 3 to act on.\n");
        m.pml = pml;
    }

    m.mesh.line.number = lines.at(p);
    int refusal = 0;
    if (!(p = readMesh(p, m.mesh, &refusal)))
        return refusal ? refusal : -20;

    const int status = parseObjects(m, p, lines);
    if (status < 0)
        return status;
    std::size_t ports = 0;
    if (!portsNumbered(m, ports)) {
        std::fprintf(stderr, "ERROR: Port numbers must run from 1 to %d, each used once.\n", (int)ports);
        return kBadPortNumbers;
    }
    return 0;
}

} // namespace

char* parseShapeParams(const char* keyword, char* text, Shape& out)
{
    if (std::strcmp(keyword, "Cube") == 0) {
        CubeShape cube;
        if (!(text = readCube(text, cube)))
            return nullptr;
        out.form = cube;
    } else if (std::strcmp(keyword, "Cylinder") == 0) {
        CylinderShape cylinder;
        if (!(text = readCylinder(text, cylinder)))
            return nullptr;
        out.form = cylinder;
    } else if (std::strcmp(keyword, "Polygon") == 0) {
        PolygonShape polygon;
        if (!(text = readPolygon(text, polygon)))
            return nullptr;
        out.form = std::move(polygon);
    } else {
        return nullptr;
    }
    return text;
}

int parse(Model& model, char* text)
{
    model = Model{};
    // Counts in the file size the tables; a count beyond the memory is
    // refused like any other allocation failure.
    try {
        // A file cut inside its last number would run with a shortened
        // value: 4e-4 cut to 4e reads as 4.
        const std::size_t length = std::strlen(text);
        const bool cut = length > 0 && std::strchr("0123456789.eE+-", text[length - 1]);
        const LineIndex lines(text);
        const int code = parseText(model, text, lines);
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
