// Input file parser: reads the text into a Model. Works in place on the
// loaded text; the first error ends the parse with its negative code.
#include "parser.h"
#include "lumped.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "automesh.h"
#include "dispersiveparse.h"
#include "exitcodes.h"
#include "gridlines.h"
#include "lineport.h"
#include "outputlines.h"
#include "pml_profile.h"
#include "verbose.h"

namespace {

// Line numbers for messages. The parser overwrites separators with NUL
// bytes, so the line breaks are noted before it starts.
class LineIndex {
public:
    explicit LineIndex(const char* text) : text(text)
    {
        const char* p = text;
        for (; *p; ++p)
            if (*p == '\n')
                breaks.push_back((std::size_t)(p - text));
        length = (std::size_t)(p - text);
    }
    // The end of a text that ends with a line feed counts to its last line,
    // so that "the file ends" names a line the file has.
    std::size_t at(const char* p) const
    {
        std::size_t offset = (std::size_t)(p - text);
        if (offset == length && offset > 0 && !breaks.empty() && breaks.back() == offset - 1)
            --offset;
        return 1 + (std::size_t)(std::lower_bound(breaks.begin(), breaks.end(), offset) - breaks.begin());
    }
    // Whether p is the first byte of a line (the parser may have overwritten
    // the line feed before it).
    bool lineStart(const char* p) const
    {
        const std::size_t offset = (std::size_t)(p - text);
        return offset == 0 || std::binary_search(breaks.begin(), breaks.end(), offset - 1);
    }

private:
    const char* text;
    std::size_t length = 0;
    std::vector<std::size_t> breaks;
};

// A line whose first non-blank character is '#', or that holds only
// blanks: nothing for the parser.
bool ignoredLine(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return *p == '#' || *p == '\n' || *p == 0;
}

// Past comment and blank lines, where p stands at the start of a line
// (inside a line a '#' stays what it is).
char* skipIgnored(char* p, const LineIndex& lines)
{
    while (*p && lines.lineStart(p) && ignoredLine(p)) {
        char* lf = std::strchr(p, '\n');
        p = lf ? lf + 1 : p + std::strlen(p);
    }
    return p;
}

// The field at p as a message quotes it: blanks before it, then up to one
// of `stops`, shortened when long; a tab shows as \t.
std::string quoted(const char* p, const char* stops = " \n")
{
    const char* q = p;
    while (*q == ' ')
        ++q;
    while (*q && !std::strchr(stops, *q))
        ++q;
    if (q == p && *q && *q != '\n')
        ++q; // a lone separator where a value belongs
    std::string s;
    for (const char* c = p; c < q; ++c) {
        if (s.size() >= 40) {
            s += "...";
            break;
        }
        if (*c == '\t')
            s += "\\t";
        else if ((unsigned char)*c < 0x20)
            s += '?';
        else
            s += *c;
    }
    return "'" + s + "'";
}

// What stands at p where a value was expected.
std::string found(const char* p, const char* stops = " \n")
{
    if (*p == 0)
        return "missing at the end of the file";
    if (*p == '\n')
        return "missing at the end of the line";
    return quoted(p, stops);
}

// What stands at p where a line of some kind was expected.
std::string foundLine(const char* p)
{
    if (*p == 0)
        return "the file ends";
    return quoted(p) + " stands";
}

// The located message before a refusal: what was found, what belongs there.
int refuse(int code, std::size_t line, const std::string& what, const std::string& expected)
{
    std::fprintf(stderr, "ERROR: Line %zu: %s (expected %s).\n", line, what.c_str(), expected.c_str());
    return code;
}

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

// Why a shape line could not be read: where, what was found there and
// what belongs there.
struct ShapeFault {
    const char* at = nullptr;
    std::string what, expected;
};

char* shapeFault(ShapeFault& f, const char* at, std::string what, const char* expected)
{
    f.at = at;
    f.what = std::move(what);
    f.expected = expected;
    return nullptr;
}

const char kCubeForm[] = "\"Cube X1,Y1,Z1 X2,Y2,Z2\"";
const char kCylinderForm[] = "\"Cylinder RADIUS X1,Y1,Z1 X2,Y2,Z2\"";
const char kPolygonForm[] = "\"Polygon POSITION AXIS U1,V1 U2,V2 ...\"";
const char kCornerName[6][3] = {"X1", "Y1", "Z1", "X2", "Y2", "Z2"};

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

char* readCube(char* p, CubeShape& s, ShapeFault& f)
{
    double* v[6] = {&s.first[0], &s.first[1], &s.first[2], &s.second[0], &s.second[1], &s.second[2]};
    for (int i = 0; i < 6; ++i) {
        char* next = readSeparated(p, *v[i]);
        if (!next)
            return shapeFault(f, p, std::string(kCornerName[i]) + " of the Cube is " + found(p, " ,\n"), kCubeForm);
        p = next;
    }
    return p;
}

char* readCylinder(char* p, CylinderShape& s, ShapeFault& f)
{
    const char* start = p;
    char* end;
    s.radius = std::strtod(p, &end);
    if (end != p && (*end == '\n' || *end == 0))
        return shapeFault(f, p, "the Cylinder line ends after RADIUS " + quoted(p), kCylinderForm);
    if (end == p || *end != ' ')
        return shapeFault(f, p, "RADIUS of the Cylinder is " + found(p), kCylinderForm);
    p = end + 1;
    for (int i = 0; i < 6; ++i) {
        double* v = i < 3 ? &s.first[i] : &s.second[i - 3];
        *v = std::strtod(p, &end);
        if (end == p)
            return shapeFault(f, p, std::string(kCornerName[i]) + " of the Cylinder is " + found(p, " ,\n"),
                              kCylinderForm);
        if (i == 5 && *end != '\n')
            return shapeFault(f, p, "Z2 of the Cylinder is " + found(p, "\n"),
                              "a number that ends the line");
        p = *end ? end + 1 : end;
    }
    // Without an axis the inside test would divide by zero.
    if (s.first == s.second)
        return shapeFault(f, start, "the Cylinder end points coincide", "two different points on its axis");
    return p;
}

char* readPolygon(char* p, PolygonShape& s, ShapeFault& f)
{
    char* end;
    s.position = std::strtod(p, &end);
    if (end != p && (*end == '\n' || *end == 0))
        return shapeFault(f, p, "the Polygon line ends after POSITION " + quoted(p), kPolygonForm);
    if (end == p || *end != ' ')
        return shapeFault(f, p, "POSITION of the Polygon is " + found(p), kPolygonForm);
    p = end + 1;
    const unsigned long ax = std::strtoul(p, &end, 10);
    if (end == p || *end != ' ')
        return shapeFault(f, p, "AXIS of the Polygon is " + found(p), kPolygonForm);
    if (ax > 2)
        return shapeFault(f, p, "AXIS of the Polygon is " + quoted(p), "0, 1 or 2 for a plane of constant x, y or z");
    s.axis = (uint32_t)ax;
    p = end + 1;
    for (;;) {
        const char* vertex = p;
        const double u = std::strtod(p, &end);
        if (end == p || *end != ',')
            return shapeFault(f, vertex, "a Polygon vertex is " + found(vertex), "U,V: two numbers and a comma");
        p = end + 1;
        const double v = std::strtod(p, &end);
        if (end == p)
            return shapeFault(f, vertex, "a Polygon vertex is " + found(vertex), "U,V: two numbers and a comma");
        s.vertices.push_back(u);
        s.vertices.push_back(v);
        p = end + 1;
        if (*end == ' ')
            continue;
        if (*end != '\n')
            return shapeFault(f, vertex, "a Polygon vertex is " + found(vertex),
                              "vertices separated by one blank, the last one ending the line");
        break;
    }
    return p;
}

// The parameters of one shape; null with the fault set.
char* readShape(const char* keyword, char* text, Shape& out, ShapeFault& f)
{
    if (std::strcmp(keyword, "Cube") == 0) {
        CubeShape cube;
        if (!(text = readCube(text, cube, f)))
            return nullptr;
        out.form = cube;
    } else if (std::strcmp(keyword, "Cylinder") == 0) {
        CylinderShape cylinder;
        if (!(text = readCylinder(text, cylinder, f)))
            return nullptr;
        out.form = cylinder;
    } else if (std::strcmp(keyword, "Polygon") == 0) {
        PolygonShape polygon;
        if (!(text = readPolygon(text, polygon, f)))
            return nullptr;
        out.form = std::move(polygon);
    } else {
        return nullptr;
    }
    return text;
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

// The object keywords, for the messages.
const char kObjectKeywords[] =
    "Dielectric, Debye, Lorentz, Drude, DrudeMetal, DjordjevicSarkar, Metal, SurfaceImpedance, Electric, LinePort, Lumped, Subcircuit, Dump or Signals";

bool isObjectKeyword(const char* word)
{
    for (const char* k : {"Dielectric", "Metal", "SurfaceImpedance", "Electric", "Lumped", "Subcircuit", "Dump", "Signals", "LinePort"})
        if (std::strcmp(word, k) == 0)
            return true;
    return isDispersiveKeyword(word);
}

// The length of the word at p on its own line.
int wordLength(const char* p)
{
    return (int)std::strcspn(p, " \n");
}

// A blank before the line feed: the line goes on with nothing.
int trailingBlank(int code, const LineIndex& lines, const char* at)
{
    return refuse(code, lines.at(at), "a blank ends the line", "the line feed directly after the last value");
}

// Shapes after a material line up to and including the "/" line. A shape
// with a number that is not finite sets *refusal; so does every other
// refusal, after its message.
char* parseShapes(char* p, std::vector<Shape>& shapes, const char* kind, std::size_t owner, const LineIndex& lines,
                  int* refusal)
{
    auto expectedShape = [&] {
        return std::string("Cube, Polygon, Cylinder or the '/' line that ends the ") + kind + " of line " +
               std::to_string(owner);
    };
    for (;;) {
        p = skipIgnored(p, lines);
        while (*p == ' ')
            ++p;
        if (*p == '/')
            break;
        if (*p == 0) {
            *refusal = refuse(-103, lines.at(p), std::string("the file ends inside the shapes of the ") + kind +
                                                     " of line " + std::to_string(owner),
                              "a '/' line after them");
            return nullptr;
        }
        if (*p == '\n' && !lines.lineStart(p)) {
            *refusal = trailingBlank(-103, lines, p);
            return nullptr;
        }
        char* blank = std::strchr(p, ' ');
        const int length = wordLength(p);
        if (!blank || blank - p > length) {
            *refusal = refuse(-103, lines.at(p), "incomplete shape line " + quoted(p, "\n"), expectedShape());
            return nullptr;
        }
        *blank = 0;
        const char* keyword = p;
        if (std::strcmp(keyword, "Cube") && std::strcmp(keyword, "Cylinder") && std::strcmp(keyword, "Polygon")) {
            *refusal = refuse(-103, lines.at(keyword), "unknown shape " + quoted(keyword),
                              isObjectKeyword(keyword) ? expectedShape() + "; the shapes need their '/' line before "
                                                                             "the next object line"
                                                       : expectedShape());
            return nullptr;
        }
        Shape shape;
        shape.line.number = lines.at(keyword);
        ShapeFault fault;
        if (!(p = readShape(keyword, blank + 1, shape, fault))) {
            *refusal = refuse(-103, lines.at(fault.at), fault.what, fault.expected);
            return nullptr;
        }
        // A NaN bound makes every inside test false and the shape vanishes.
        if (!finite(shape)) {
            std::fprintf(stderr, "ERROR: Line %zu: a number of the %s is not finite.\n", lines.at(keyword), keyword);
            *refusal = kNonFiniteShape;
            return nullptr;
        }
        shapes.push_back(std::move(shape));
    }
    char* lf = std::strchr(p, '\n');
    if (!lf) {
        *refusal = refuse(-103, lines.at(p), "the file ends in the '/' line", "a line feed after it");
        return nullptr;
    }
    return lf + 1;
}

// The located message for a field of a line (`kind`) that did not read
// as `what` followed by `after`; `next` names the field after it.
int fieldRefusal(int code, const LineIndex& lines, const char* p, char after, const char* field, const char* kind,
                 const char* next, const std::string& what)
{
    char* end;
    std::strtod(p, &end);
    if (end != p && after == ' ' && (*end == '\n' || *end == 0))
        return refuse(code, lines.at(end), std::string("the ") + kind + " line ends after " + field + " " + quoted(p),
                      std::string("one blank, then ") + next);
    return refuse(code, lines.at(p), std::string(field) + " of the " + kind + " line is " +
                                         found(p, after == ' ' ? " \n" : "\n"),
                  what + (after == ' ' ? ", then one blank" : ", then the line feed"));
}

// A Dielectric or Metal value and the byte after it; null after the
// located message.
char* readValue(char* p, double& value, char after, const char* field, const char* kind, const char* next,
                const LineIndex& lines)
{
    char* rest = readReal(p, value, after);
    if (!rest)
        fieldRefusal(-104, lines, p, after, field, kind, next, "a number");
    return rest;
}

char* readDielectric(char* p, DielectricValues& v, const LineIndex& lines)
{
    if (!(p = readValue(p, v.epsR, ' ', "EPSR", "Dielectric", "TANDELTA", lines)) ||
        !(p = readValue(p, v.tanDelta, '\n', "TANDELTA", "Dielectric", nullptr, lines)))
        return nullptr;
    return p;
}

char* readMetal(char* p, MetalValues& v, const char* keyword, const LineIndex& lines)
{
    if (!(p = readValue(p, v.resistivity, ' ', "RESISTIVITY", keyword, "THICKNESS", lines)) ||
        !(p = readValue(p, v.thickness, ' ', "THICKNESS", keyword, "ROUGHNESS", lines)) ||
        !(p = readValue(p, v.roughness, '\n', "ROUGHNESS", keyword, nullptr, lines)))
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
char* readElectric(char* p, ElectricLine& out, std::size_t line)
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
        std::fprintf(stderr, "ERROR: Line %zu: the Electric direction code %lu names no axis (expected 0, 1, 2, 4, 5 "
                             "or 6).\n",
                     line, code);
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
// strictly set *refusal, and so does every other refusal after its message.
char* readMesh(char* text, MeshLines& mesh, const LineIndex& lines, int* refusal)
{
    char* p = text;
    std::array<std::vector<double>, 3>& nodes = mesh.nodes;
    uint32_t n[3];
    for (unsigned k = 0; k < 3; ++k) {
        // The first character of a mesh line is not examined, so "#Mesh "
        // is a mesh line and not a comment.
        if (!(*p && std::strncmp(p + 1, "Mesh ", 5) == 0))
            p = skipIgnored(p, lines);
        if (*p == 0 || std::strncmp(p + 1, "Mesh ", 5) != 0) {
            const std::string expected = std::string("the ") + kAxisName[k] + " mesh line \"" + kAxisName[k] +
                                         "Mesh C1,C2,...,CN\"";
            if (k > 0 && *p && !lines.lineStart(p)) {
                *refusal = refuse(-20, lines.at(p - 1),
                                  std::string("the ") + kAxisName[k - 1] + " mesh line goes on after its last "
                                                                           "coordinate with " + quoted(p - 1, "\n"),
                                  "the line feed directly after it");
                return nullptr;
            }
            *refusal = refuse(-20, lines.at(p), foundLine(p) + " where the " + kAxisName[k] + " mesh line belongs",
                              expected);
            return nullptr;
        }
        mesh.axisLine[k].number = lines.at(p);
        p += 6;
        std::size_t count = 1;
        for (const char* q = p; *q && *q != '\n'; ++q)
            if (*q == ',')
                ++count;
        if (count > 0xffffffffu)
            return nullptr;
        nodes[k].resize(count);
        n[k] = (uint32_t)count;
        for (std::size_t i = 0; i < count; ++i) {
            char* end;
            nodes[k][i] = std::strtod(p, &end);
            if (end == p) {
                *refusal = refuse(-20, lines.at(p),
                                  "coordinate " + std::to_string(i + 1) + " of the " + kAxisName[k] +
                                      " mesh line is " + found(p, " ,\n"),
                                  "numbers in metres separated by commas, no blanks");
                return nullptr;
            }
            p = skipSeparator(end);
        }
    }
    // Syntax first, then the sanity of each axis: the time step needs
    // interior nodes and every cell size must be positive.
    for (unsigned k = 0; k < 3; ++k) {
        const std::size_t line = mesh.axisLine[k].number;
        if (n[k] < 3) {
            std::fprintf(stderr, "ERROR: Line %zu: the %c mesh has %u nodes; at least 3 are needed.\n", line,
                         kAxisName[k], n[k]);
            *refusal = kBadMeshAxis;
            return nullptr;
        }
        for (uint32_t i = 0; i < n[k]; ++i) {
            if (!std::isfinite(nodes[k][i])) {
                std::fprintf(stderr, "ERROR: Line %zu: the %c mesh coordinate of node %u is not a finite number.\n",
                             line, kAxisName[k], i);
                *refusal = kBadMeshAxis;
                return nullptr;
            }
            if (i > 0 && !(nodes[k][i] > nodes[k][i - 1])) {
                std::fprintf(stderr, "ERROR: Line %zu: the %c mesh coordinates do not ascend strictly (node %u).\n",
                             line, kAxisName[k], i);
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
// (resistivity 0 stays: perfectly conducting metal, but a surface impedance
// of 0 would divide by it).
int checkMetal(const char* p, std::size_t line, const char* keyword)
{
    for (const char* name : {"resistivity", "thickness", "roughness"}) {
        double value;
        if (!peekReal(p, value))
            return 0;
        if (!(value >= 0) || !std::isfinite(value)) {
            std::fprintf(stderr, "ERROR: Line %zu: the %s %s %g is negative or not finite.\n", line, keyword, name,
                         value);
            return kBadMetal;
        }
        if (value == 0 && std::strcmp(name, "resistivity") == 0 && std::strcmp(keyword, "SurfaceImpedance") == 0) {
            std::fprintf(stderr,
                         "ERROR: Line %zu: the SurfaceImpedance resistivity is 0; a perfect conductor is "
                         "\"Metal 0 0 0\".\n",
                         line);
            return kBadSurfaceImpedance;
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

// Where a keyword of the head stands in the object section, its place.
const char* misplacedHint(const char* keyword)
{
    if (!std::strcmp(keyword, "Cube") || !std::strcmp(keyword, "Polygon") || !std::strcmp(keyword, "Cylinder"))
        return "; a shape stands after a Dielectric or Metal line, before its '/' line";
    if (!std::strcmp(keyword, "/"))
        return "; a '/' line only ends the shapes of a Dielectric or Metal";
    if (!std::strcmp(keyword, "Radiation"))
        return "; a Radiation line stands directly after the Freq line";
    if (!std::strcmp(keyword, "PML"))
        return "; a PML line stands directly after the Boundary line";
    if (!std::strcmp(keyword, "AutoMesh"))
        return "; an AutoMesh line stands in place of the three mesh lines";
    if (!std::strcmp(keyword, "Sim") || !std::strcmp(keyword, "Freq") || !std::strcmp(keyword, "Boundary"))
        return "; the head lines stand before the mesh lines";
    return "";
}

// A Dump line read before the AutoMesh grid exists: its text, checked
// against the grid once the mesh is made.
struct DeferredDump {
    std::size_t item, line;
    std::string text;
};

// For reading a Dump line before the AutoMesh grid exists: a grid with
// lines at the corners of the region (and one beyond), so that the region
// lies inside and keeps its flat axes. The real grid has lines there too.
std::array<std::vector<double>, 3> cornerGrid(const char* rest)
{
    std::array<std::vector<double>, 3> grid;
    for (unsigned k = 0; k < 3; ++k)
        grid[k] = {-1, 0, 1};
    const char* p = rest;
    for (int word = 0; word < 3 && p; ++word)
        p = std::strchr(p, ' ') ? std::strchr(p, ' ') + 1 : nullptr;
    if (!p)
        return grid;
    double c[6];
    for (double& v : c) {
        char* end;
        v = std::strtod(p, &end);
        if (end == p || !std::isfinite(v))
            return grid;
        p = *end ? end + 1 : end;
    }
    for (unsigned k = 0; k < 3; ++k) {
        const double lo = std::min(c[k], c[k + 3]), hi = std::max(c[k], c[k + 3]);
        const double pad = hi > lo ? hi - lo : std::max(std::fabs(lo), 1.0);
        grid[k] = lo < hi ? std::vector<double>{lo - pad, lo, hi, hi + pad}
                          : std::vector<double>{lo - pad, lo, lo + pad};
    }
    return grid;
}

int parseObjects(Model& m, char* p, const LineIndex& lines, std::vector<DeferredDump>* deferred)
{
    std::array<std::vector<double>, 3> grid;
    bool haveGrid = false, haveSignals = false;
    const std::string expected = std::string(kObjectKeywords) + " at the start of a line";
    for (;;) {
        p = skipIgnored(p, lines);
        if (!*p)
            break;
        char* blank = std::strchr(p, ' ');
        if (*p == '\n' && !lines.lineStart(p))
            return trailingBlank(blank ? -102 : -101, lines, p);
        if (!blank)
            return refuse(-101, lines.at(p), "incomplete line " + quoted(p, "\n"),
                          std::string(kObjectKeywords) + ", then one blank and its values");
        if (blank - p > wordLength(p)) {
            const std::string word(p, (std::size_t)wordLength(p));
            if (isObjectKeyword(word.c_str()))
                return refuse(-102, lines.at(p), "the " + word + " line ends after its keyword",
                              "one blank and its values");
            return refuse(-102, lines.at(p), "unknown keyword " + quoted(p), expected + misplacedHint(word.c_str()));
        }
        *blank = 0;
        char* rest = blank + 1;
        const std::size_t line = lines.at(p);
        const bool electric = std::strcmp(p, "Electric") == 0;
        const bool dielectric = std::strcmp(p, "Dielectric") == 0;
        const bool surface = std::strcmp(p, "SurfaceImpedance") == 0;
        const bool metal = surface || std::strcmp(p, "Metal") == 0;
        if (electric || dielectric || metal) {
            const int refusal = electric     ? checkElectric(rest, line)
                                : dielectric ? checkDielectric(rest, line)
                                             : checkMetal(rest, line, p);
            if (refusal)
                return refusal;
        }
        if (electric) {
            ElectricLine element;
            element.line.number = line;
            if (!(p = readElectric(rest, element, line)))
                return -105;
            m.items.push_back(std::move(element));
        } else if (dielectric || metal) {
            MaterialSection material;
            material.line.number = line;
            if (dielectric) {
                DielectricValues values;
                p = readDielectric(rest, values, lines);
                material.values = values;
            } else {
                MetalValues values;
                p = readMetal(rest, values, p, lines);
                values.surfaceImpedance = surface;
                material.values = values;
            }
            if (!p)
                return -104;
            // In place before its shapes: a refused shape leaves what was read.
            m.items.push_back(std::move(material));
            int refusal = 0;
            MaterialSection& section = std::get<MaterialSection>(m.items.back());
            p = parseShapes(p, section.shapes, dielectric ? "Dielectric" : surface ? "SurfaceImpedance" : "Metal", line, lines, &refusal);
            if (!p)
                return refusal ? refusal : -103;
        } else if (std::strcmp(p, "Lumped") == 0 || std::strcmp(p, "Subcircuit") == 0) {
            int code = 0;
            if (!(p = parseLumpedItem(p, rest, line, m.items, code)))
                return code;
        } else if (std::strcmp(p, "Dump") == 0) {
            int code = 0;
            if (!haveGrid && !deferred) {
                grid = gridLines(m);
                haveGrid = true;
            }
            DumpLine dump;
            if (deferred)
                deferred->push_back({m.items.size(), line, std::string(rest, std::strcspn(rest, "\n")) + "\n"});
            if (!(p = parseDumpLine(rest, line, deferred ? cornerGrid(rest) : grid, dump, code)))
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
        } else if (std::strcmp(p, "LinePort") == 0) {
            LinePortLine port;
            int code = 0;
            if (!(p = readLinePort(rest, port, line, code)))
                return code;
            m.items.push_back(std::move(port));
        } else if (isDispersiveKeyword(p)) {
            DispersiveSection section;
            section.line.number = line;
            const std::string keyword = p;
            int code = 0, refusal = 0;
            if (!(p = parseDispersiveLine(p, rest, line, section, code)))
                return code;
            m.items.push_back(std::move(section));
            p = parseShapes(p, std::get<DispersiveSection>(m.items.back()).shapes, keyword.c_str(), line, lines,
                            &refusal);
            if (!p)
                return refusal ? refusal : -103;
        } else {
            return refuse(-102, line, (*p ? "unknown keyword " + quoted(p) : std::string("a blank begins the line")),
                          expected + misplacedHint(p));
        }
    }
    return 0;
}

// The result tables are indexed by port number, so the numbers must be a
// permutation of 1 to P. Otherwise the first Electric line whose number is
// out of range or taken already, and P in `count`.
struct NumberedPort {
    int32_t port;
    std::size_t line;
};
std::optional<NumberedPort> misnumberedPort(const Model& m, std::size_t& count)
{
    std::vector<NumberedPort> ports;
    for (const ModelItem& item : m.items)
        if (const auto* e = std::get_if<ElectricLine>(&item); e && e->port >= 1)
            ports.push_back({e->port, e->line.number});
        else if (const auto* l = std::get_if<LinePortLine>(&item))
            ports.push_back({l->port, l->line.number});
    count = ports.size();
    std::vector<bool> seen(count + 1, false);
    for (const NumberedPort& e : ports) {
        const long number = e.port;
        if (number < 1 || (std::size_t)number > count || seen[number])
            return e;
        seen[number] = true;
    }
    return std::nullopt;
}

const char kAutoMeshForm[] = "\"AutoMesh CELLSPERWAVELENGTH MAXRATIO\" or \"AutoMesh CELLSPERWAVELENGTH MAXRATIO "
                             "X1,Y1,Z1 X2,Y2,Z2\"";

// The AutoMesh line; a mesh line after it is refused, since it would
// stand for a second mesh.
char* readAutoMesh(char* p, AutoMeshLine& out, const LineIndex& lines, int& status)
{
    const std::size_t line = out.line.number = lines.at(p);
    p += 8;
    const char* names[2] = {"CELLSPERWAVELENGTH", "MAXRATIO"};
    double* values[2] = {&out.cellsPerWavelength, &out.maxRatio};
    for (int i = 0; i < 2; ++i) {
        char* end = p + 1;
        if (*p == ' ' && p[1] != ' ' && p[1] != '\n')
            *values[i] = std::strtod(p + 1, &end);
        if (*p != ' ' || end == p + 1 || (*end != ' ' && *end != '\n')) {
            status = refuse(kBadAutoMesh, line,
                            std::string(names[i]) + " of the AutoMesh line is " +
                                (*p == ' ' ? found(p + 1) : found(p)),
                            std::string("a number after one blank (0 for the default); the line reads ") +
                                kAutoMeshForm);
            return nullptr;
        }
        p = end;
    }
    if (*p == ' ') {
        std::array<Point, 2> box;
        ++p;
        for (int c = 0; c < 6; ++c) {
            double& v = box[c / 3][c % 3];
            char* end = p;
            if (*p != '\n' && *p != ' ')
                v = std::strtod(p, &end);
            const char want = c == 5 ? '\n' : c == 2 ? ' ' : ',';
            if (end != p && c < 5 && (*end == '\n' || *end == 0)) {
                status = refuse(kBadAutoMesh, line,
                                std::string("the AutoMesh line ends after ") + kCornerName[c] + " of the box",
                                std::string("the box as X1,Y1,Z1 X2,Y2,Z2; the line reads ") + kAutoMeshForm);
                return nullptr;
            }
            if (end == p || *end != want) {
                status = refuse(kBadAutoMesh, line,
                                std::string(kCornerName[c]) + " of the AutoMesh box is " + found(p, " ,\n"),
                                std::string("the box as X1,Y1,Z1 X2,Y2,Z2; the line reads ") + kAutoMeshForm);
                return nullptr;
            }
            p = end + (c == 5 ? 0 : 1);
        }
        out.box = box;
    }
    if (*p != '\n') {
        status = refuse(kBadAutoMesh, line, "the AutoMesh line goes on with " + found(p, "\n"), kAutoMeshForm);
        return nullptr;
    }
    ++p;
    const std::string why = checkAutoMeshValues(out.cellsPerWavelength, out.maxRatio);
    if (!why.empty()) {
        std::fprintf(stderr, "ERROR: Line %zu: %s.\n", line, why.c_str());
        status = kBadAutoMesh;
        return nullptr;
    }
    if (out.box)
        for (unsigned k = 0; k < 3; ++k)
            if (!std::isfinite((*out.box)[0][k]) || !std::isfinite((*out.box)[1][k]) ||
                (*out.box)[0][k] == (*out.box)[1][k]) {
                std::fprintf(stderr, "ERROR: Line %zu: the AutoMesh box has no finite extent along %c.\n", line,
                             kAxisName[k]);
                status = kBadAutoMesh;
                return nullptr;
            }
    char* next = skipIgnored(p, lines);
    if (*next && std::strncmp(next + 1, "Mesh ", 5) == 0) {
        std::fprintf(stderr, "ERROR: Line %zu: a mesh line after the AutoMesh line of line %zu; give either "
                             "AutoMesh or the three mesh lines.\n",
                     lines.at(next), line);
        status = kBadAutoMesh;
        return nullptr;
    }
    return p;
}

// The mesh of the AutoMesh line, its report at verbose level 0, and the
// Dump lines checked against it.
int meshAutomatically(Model& m, const std::vector<DeferredDump>& deferred)
{
    AutoMeshReport report;
    const std::string why = autoMesh(m, autoMeshSettings(*m.autoMesh), &report);
    if (!why.empty()) {
        std::fprintf(stderr, "ERROR: Line %zu: %s.\n", m.autoMesh->line.number, why.c_str());
        return report.tooLarge ? kAutoMeshTooLarge : kBadAutoMesh;
    }
    for (const MergedLine& e : report.moved)
        std::fprintf(stderr, "WARNING: AutoMesh puts the %c edge at %g m onto the line at %g m (closer than %g of "
                             "the cell).\n",
                     kAxisName[e.axis], e.from, e.to, kAutoMeshMergeFraction);
    if (verbose >= 0) {
        for (unsigned k = 0; k < 3; ++k)
            std::printf("AutoMesh %c: %zu lines, cells %g to %g m\n", kAxisName[k], report.axes[k].lines,
                        report.axes[k].smallest, report.axes[k].largest);
        std::printf("AutoMesh: %llu nodes, time step at least %g sec (vacuum, smallest cells)\n",
                    (unsigned long long)report.nodes, report.timeStep);
    }
    const std::array<std::vector<double>, 3> grid = gridLines(m);
    for (const DeferredDump& d : deferred) {
        std::vector<char> text(d.text.begin(), d.text.end());
        text.push_back(0);
        DumpLine dump;
        int code = 0;
        if (!parseDumpLine(text.data(), d.line, grid, dump, code))
            return code;
        m.items[d.item] = std::move(dump);
    }
    return 0;
}

const char kSimForm[] = "\"Sim MAXPERIODS ENERGYLIMIT SAMPLES OUTPUT\"";
const char kFreqForm[] = "\"Freq KIND FSTART FSTOP COUNT\"";
const char kBoundaryForm[] = "\"Boundary XLOW XHIGH YLOW YHIGH ZLOW ZHIGH\"";
const char kRadiationForm[] = "\"Radiation F AZIMUTHS ELEVATIONS MARGIN\"";

// A count of the head lines: the conversion, or the located refusal.
char* readCount(char* p, uint32_t& value, char after, int code, const char* field, const char* kind,
                const char* next, const char* range, const LineIndex& lines, int& status)
{
    char* rest = readUnsigned(p, value, after);
    if (!rest)
        status = fieldRefusal(code, lines, p, after, field, kind, next, std::string("a whole number ") + range);
    return rest;
}

char* readHeadReal(char* p, double& value, char after, int code, const char* field, const char* kind,
                   const char* next, const char* what, const LineIndex& lines, int& status)
{
    char* rest = readReal(p, value, after);
    if (!rest)
        status = fieldRefusal(code, lines, p, after, field, kind, next, what);
    return rest;
}

int parseText(Model& m, char* p, const LineIndex& lines)
{
    // Comments and blank lines before the Sim line; one without its line
    // feed ends the file there.
    while (*p && ignoredLine(p)) {
        char* lf = std::strchr(p, '\n');
        if (!lf) {
            const char* q = p + std::strspn(p, " \t");
            if (*q == '#')
                return refuse(-1, lines.at(p), "the file ends in a comment line before the Sim line",
                              std::string("a line feed after the comment, then ") + kSimForm);
            break;
        }
        p = lf + 1;
    }
    int status = 0;

    // Run control.
    if (!startsWith(p, "Sim "))
        return refuse(-2, lines.at(p), foundLine(p) + " where the Sim line belongs", kSimForm);
    m.run.line.number = lines.at(p);
    p += 4;
    if (!(p = readCount(p, m.run.maxPeriods, ' ', -3, "MAXPERIODS", "Sim", "ENERGYLIMIT", "0 to 4294967295", lines, status)))
        return status;
    if (!(p = readHeadReal(p, m.run.energyLimit, ' ', -4, "ENERGYLIMIT", "Sim", "SAMPLES", "a number such as 1e-5", lines,
                           status)))
        return status;
    // A NaN limit compares false with every energy and ends the run at once.
    if (!std::isfinite(m.run.energyLimit)) {
        std::fprintf(stderr, "ERROR: Line %zu: the energy limit %g is not finite.\n", lines.at(p),
                     m.run.energyLimit);
        return kBadEnergyLimit;
    }
    if (!(p = readCount(p, m.run.samplesPerNyquist, ' ', -5, "SAMPLES", "Sim", "OUTPUT", "1 to 4294967295", lines, status)))
        return status;
    char* lf = std::strchr(p, '\n');
    if (!lf)
        return refuse(-6, lines.at(p), "the file ends after OUTPUT " + quoted(p, "") + " of the Sim line",
                      "a line feed, then " + std::string(kFreqForm));
    *lf = 0;
    m.run.resultFile = p;
    p = lf + 1;
    // The batch length of the time loop divides by it.
    if (m.run.samplesPerNyquist == 0) {
        std::fprintf(stderr, "ERROR: Line %zu: SAMPLES of the Sim line is 0; it must be at least 1.\n",
                     m.run.line.number);
        return kNoSamplesPerNyquist;
    }

    // Frequencies and pulse kind.
    p = skipIgnored(p, lines);
    if (!startsWith(p, "Freq "))
        return refuse(-7, lines.at(p), foundLine(p) + " where the Freq line belongs", kFreqForm);
    FreqLine& freq = m.freq;
    const std::size_t freqLine = freq.line.number = lines.at(p);
    freq.kind = p[5];
    if (freq.kind == 0 || p[6] != ' ')
        return refuse(-8, freqLine, "KIND of the Freq line is " + found(p + 5), "one character 0 to 3, then one blank");
    p += 7;
    if (!(p = readHeadReal(p, freq.fStart, ' ', -9, "FSTART", "Freq", "FSTOP", "a frequency in Hz", lines, status)) ||
        !(p = readHeadReal(p, freq.fStop, ' ', -9, "FSTOP", "Freq", "COUNT", "a frequency in Hz", lines, status)))
        return status;
    if (!(p = readCount(p, freq.count, '\n', -10, "COUNT", "Freq", nullptr, "1 to 4294967295", lines, status)))
        return status;
    if (freq.kind < '0' || freq.kind > '3')
        return refuse(-12, freqLine, "KIND of the Freq line is '" + std::string(1, freq.kind) + "'",
                      "0, 1, 2 or 3");
    // Materials read the band centre and the result file needs frequencies.
    if (freq.count == 0) {
        std::fprintf(stderr, "ERROR: Line %zu: COUNT of the Freq line is 0; the line asks for no output "
                             "frequencies.\n",
                     freqLine);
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
    p = skipIgnored(p, lines);
    const bool radiationGiven = startsWith(p, "Radiation ");
    if (radiationGiven) {
        RadiationLine radiation;
        const std::size_t radiationLine = radiation.line.number = lines.at(p);
        p += 10;
        char* list = p;
        if (!(p = readRealList(p, radiation.frequencies)))
            return fieldRefusal(-16, lines, list, ' ', "F", "Radiation", "AZIMUTHS",
                                "frequencies in Hz separated by commas");
        if (!(p = readCount(p, radiation.azimuths, ' ', -17, "AZIMUTHS", "Radiation", "ELEVATIONS", "of at least 2", lines,
                            status)) ||
            !(p = readCount(p, radiation.elevations, ' ', -18, "ELEVATIONS", "Radiation", "MARGIN", "of at least 2", lines,
                            status)) ||
            !(p = readCount(p, radiation.margin, '\n', -19, "MARGIN", "Radiation", nullptr, "of cells", lines, status)))
            return status;
        for (const double f : radiation.frequencies)
            if (!(f > 0) || !std::isfinite(f)) {
                std::fprintf(stderr, "ERROR: Line %zu: the Radiation frequency %g Hz is not finite and positive.\n",
                             radiationLine, f);
                return kBadRadiationFrequency;
            }
        // One angle would make the angle step a division by zero.
        if ((radiation.azimuths | 1) < 3 || (radiation.elevations | 1) < 3) {
            std::fprintf(stderr, "ERROR: Line %zu: the Radiation line needs at least 2 azimuth and 2 elevation "
                                 "angles.\n",
                         radiationLine);
            return kTooFewAngles;
        }
        m.radiation = std::move(radiation);
    }

    // Boundary codes.
    p = skipIgnored(p, lines);
    if (!startsWith(p, "Boundary"))
        return refuse(-13, lines.at(p), foundLine(p) + " where the Boundary line belongs",
                      radiationGiven ? std::string(kBoundaryForm)
                                     : std::string(kBoundaryForm) + ", or " + kRadiationForm + " before it");
    const std::size_t boundaryLine = m.boundary.line.number = lines.at(p);
    p += 8;
    for (int face = 0; face < 6; ++face) {
        if (p[0] != ' ' || p[1] == 0) {
            const std::string codes = std::to_string(face) + " face code" + (face == 1 ? "" : "s");
            const char* expected = "six codes 0 to 3, each after one blank";
            if (p[0] == 0 || p[0] == ' ')
                return refuse(-14, boundaryLine, "the file ends after " + codes + " of the Boundary line", expected);
            if (p[0] == '\n')
                return refuse(-14, boundaryLine, "the Boundary line ends after " + codes, expected);
            return refuse(-14, boundaryLine, "after " + codes + " the Boundary line goes on with " + quoted(p, "\n"),
                          expected);
        }
        m.boundary.faces[face] = p[1] - '0';
        p += 2;
    }
    if (*p != '\n')
        return refuse(-15, boundaryLine,
                      *p ? "after the sixth face code the Boundary line goes on with " + quoted(p, "\n")
                         : std::string("the file ends after the sixth face code of the Boundary line"),
                      "the line feed");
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

    // Optional thickness and grading of the PML faces (code 3). A mesh line
    // may begin with any character, "#" too.
    if (!(*p && std::strncmp(p + 1, "Mesh ", 5) == 0))
        p = skipIgnored(p, lines);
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
            std::fprintf(stderr, "ERROR: Line %zu: %s.\n", line, unusable.c_str());
            return kBadPmlLine;
        }
        if (std::find(m.boundary.faces.begin(), m.boundary.faces.end(), 3) == m.boundary.faces.end())
            std::fprintf(stderr, "WARNING: The PML line has no face with code 3 to act on.\n");
        m.pml = pml;
    }

    if (!(*p && std::strncmp(p + 1, "Mesh ", 5) == 0))
        p = skipIgnored(p, lines);
    std::vector<DeferredDump> deferred;
    if (startsWith(p, "AutoMesh ") || startsWith(p, "AutoMesh\n")) {
        AutoMeshLine autoMeshLine;
        if (!(p = readAutoMesh(p, autoMeshLine, lines, status)))
            return status;
        m.autoMesh = autoMeshLine;
    } else {
        int refusal = 0;
        if (!(p = readMesh(p, m.mesh, lines, &refusal)))
            return refusal ? refusal : -20;
        m.mesh.line = m.mesh.axisLine[0];
        char* next = skipIgnored(p, lines);
        if (startsWith(next, "AutoMesh ") || startsWith(next, "AutoMesh\n")) {
            std::fprintf(stderr, "ERROR: Line %zu: an AutoMesh line after the mesh lines of lines %zu to %zu; give "
                                 "either AutoMesh or the three mesh lines.\n",
                         lines.at(next), m.mesh.axisLine[0].number, m.mesh.axisLine[2].number);
            return kBadAutoMesh;
        }
    }

    const int objects = parseObjects(m, p, lines, m.autoMesh ? &deferred : nullptr);
    if (objects < 0)
        return objects;
    std::size_t ports = 0;
    if (const auto e = misnumberedPort(m, ports)) {
        std::fprintf(stderr, "ERROR: Line %zu: port number %d %s; port numbers must run from 1 to %d, each used "
                             "once.\n",
                     e->line, (int)e->port,
                     (std::size_t)e->port > ports ? "is beyond the number of ports" : "is used a second time",
                     (int)ports);
        return kBadPortNumbers;
    }
    if (m.autoMesh)
        return meshAutomatically(m, deferred);
    return 0;
}

} // namespace

char* parseShapeParams(const char* keyword, char* text, Shape& out)
{
    ShapeFault fault;
    char* rest = readShape(keyword, text, out, fault);
    if (!rest && fault.what == "the Cylinder end points coincide")
        std::fprintf(stderr, "ERROR: Cylinder end points coincide.\n");
    else if (!rest && fault.expected[0] == '0')
        std::fprintf(stderr, "ERROR: Polygon axis %.*s is not 0, 1 or 2.\n", (int)std::strcspn(fault.at, " \n"),
                     fault.at);
    return rest;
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
        const char* lastLine = std::strrchr(text, '\n');
        lastLine = lastLine ? lastLine + 1 : text;
        const bool cut = length > 0 && std::strchr("0123456789.eE+-", text[length - 1]) && !ignoredLine(lastLine);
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
        return outOfMemory();
    } catch (const std::length_error&) {
        return outOfMemory();
    }
}
