// A model written back as input text.
#include <charconv>
#include <string>

#include "lineport.h"
#include "model.h"
#include "lumped.h"

// The shortest text that strtod reads back to exactly this double.
std::string inputNumber(double v)
{
    // The shortest round-trip text of a double takes at most 24 characters (such as
    // -2.2250738585072014e-308), so 32 suffice and the conversion's error code needs no test.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    // to_chars writes no terminating zero; the end pointer it returns sets the length of the
    // string.
    return std::string(buffer, result.ptr);
}

std::string inputPoint(const Point& p)
{
    return inputNumber(p[0]) + "," + inputNumber(p[1]) + "," + inputNumber(p[2]);
}

namespace {

std::string number(double v) { return inputNumber(v); }
std::string point(const Point& p) { return inputPoint(p); }

std::string list(const std::vector<double>& values)
{
    // Joined by commas without spaces, so the whole list stays one word of the input line: {1,
    // 2.5} gives "1,2.5", and an empty list gives an empty string.
    std::string s;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            s += ',';
        s += number(values[i]);
    }
    return s;
}

std::string shape(const Shape& s)
{
    if (const auto* cube = std::get_if<CubeShape>(&s.form))
        return "Cube " + point(cube->first) + " " + point(cube->second) + "\n";
    if (const auto* cylinder = std::get_if<CylinderShape>(&s.form))
        return "Cylinder " + number(cylinder->radius) + " " + point(cylinder->first) + " " +
               point(cylinder->second) + "\n";
    // With cube and cylinder handled above, the form must be a polygon; for another alternative
    // std::get would throw std::bad_variant_access.
    const auto& polygon = std::get<PolygonShape>(s.form);
    std::string text = "Polygon ";
    text += number(polygon.position);
    text += ' ';
    text += std::to_string(polygon.axis);
    // The vertices are a flat list of coordinate pairs, so the loop steps by two. Testing i + 1 <
    // size() rather than i < size() - 1 keeps an empty list from wrapping around below zero.
    for (std::size_t i = 0; i + 1 < polygon.vertices.size(); i += 2) {
        text += ' ';
        text += number(polygon.vertices[i]);
        text += ',';
        text += number(polygon.vertices[i + 1]);
    }
    text += '\n';
    return text;
}

std::string item(const ModelItem& it)
{
    // Every branch returns finished lines with their line breaks, so writeInput can append the
    // items without separators.
    if (const auto* material = std::get_if<MaterialSection>(&it)) {
        std::string text;
        if (const auto* d = std::get_if<DielectricValues>(&material->values))
            text = "Dielectric " + number(d->epsR) + " " + number(d->tanDelta) + "\n";
        else {
            // Both metal keywords take the same three values; the surfaceImpedance flag alone
            // picks the word.
            const auto& m = std::get<MetalValues>(material->values);
            text = std::string(m.surfaceImpedance ? "SurfaceImpedance " : "Metal ") + number(m.resistivity) + " " + number(m.thickness) + " " + number(m.roughness) + "\n";
        }
        for (const Shape& s : material->shapes)
            text += shape(s);
        // The slash line closes the section after its shapes; it is needed even when the section
        // has none.
        return text + "/\n";
    }
    if (const auto* e = std::get_if<ElectricLine>(&it)) {
        // An unset value is written as x to keep its place on the line: 50 ohms without a
        // capacitance gives "50 x".
        auto optional = [](const std::optional<double>& v) { return v ? number(*v) : std::string("x"); };
        return "Electric " + std::to_string(e->port) + " " + std::to_string(e->code) + " " +
               optional(e->resistance) + " " + optional(e->capacitance) + " " + point(e->first) + " " +
               point(e->second) + "\n";
    }
    if (const auto* d = std::get_if<DumpLine>(&it)) {
        std::string text = std::string("Dump ") + d->quantity + " ";
        // An interval of 0 selects the list of frequencies, so it is the one value that cannot be
        // written after "every".
        text += d->every ? "every " + std::to_string(d->every) : "at " + list(d->frequencies);
        return text + " " + point(d->first) + " " + point(d->second) + " " + d->path + "\n";
    }
    if (const auto* l = std::get_if<LinePortLine>(&it))
        return writeLinePort(*l);
    if (const auto* l = std::get_if<LumpedLine>(&it))
        return lumpedText(*l);
    if (const auto* c = std::get_if<SubcircuitLine>(&it))
        return subcircuitText(*c);
    if (const auto* d = std::get_if<DispersiveSection>(&it)) {
        // Indexed by kind, so the order of the words must follow the numeric values of kind; a new
        // kind needs its word at the matching place.
        static const char* const keyword[] = {"Debye", "Lorentz", "Drude", "DjordjevicSarkar", "DrudeMetal"};
        std::string text = keyword[d->kind];
        for (const double v : d->values)
            text += " " + number(v);
        // The values stand as separate words, while a pole's numbers are joined by commas into one
        // word, which keeps the poles apart.
        for (const std::vector<double>& pole : d->poles)
            text += " " + list(pole);
        text += "\n";
        for (const Shape& s : d->shapes)
            text += shape(s);
        return text + "/\n";
    }
    return "Signals " + std::get<SignalsLine>(it).path + "\n";
}

} // namespace

// With meshLines set, a model that has AutoMesh settings is written with its computed node lists
// instead of the AutoMesh line, which freezes the mesh. A model without such settings gets its
// mesh lines either way.
std::string writeInput(const Model& m, bool meshLines)
{
    std::string text = "Sim " + std::to_string(m.run.maxPeriods) + " " + number(m.run.energyLimit) + " " +
                       std::to_string(m.run.samplesPerNyquist) + " " + m.run.resultFile + "\n";
    text += std::string("Freq ") + m.freq.kind + " " + number(m.freq.fStart) + " " + number(m.freq.fStop) + " " +
            std::to_string(m.freq.count) + "\n";
    if (m.radiation)
        text += "Radiation " + list(m.radiation->frequencies) + " " + std::to_string(m.radiation->azimuths) + " " +
                std::to_string(m.radiation->elevations) + " " + std::to_string(m.radiation->margin) + "\n";
    text += "Boundary";
    for (const int code : m.boundary.faces) {
        text += ' ';
        text += std::to_string(code);
    }
    text += "\n";
    if (m.pml)
        text += "PML " + std::to_string(m.pml->cells) + " " + std::to_string(m.pml->order) + "\n";
    const char axis[3] = {'x', 'y', 'z'};
    // The settings go out as they are stored, not as the mesher applied them: a zero stays "0".
    if (m.autoMesh && !meshLines) {
        text += "AutoMesh " + number(m.autoMesh->cellsPerWavelength) + " " + number(m.autoMesh->maxRatio);
        if (m.autoMesh->box)
            text += " " + point((*m.autoMesh->box)[0]) + " " + point((*m.autoMesh->box)[1]);
        text += "\n";
    }
    // The extra loop condition is the opposite of the test above, so the text holds either an
    // AutoMesh line or three mesh lines, not both.
    for (unsigned k = 0; k < 3 && !(m.autoMesh && !meshLines); ++k) {
        // The letter is appended by itself, because adding a char to a string literal would move
        // the pointer instead of joining text.
        text += axis[k];
        text += "Mesh ";
        text += list(m.mesh.nodes[k]);
        text += '\n';
    }
    // Items keep their stored order, so that reading the text back gives an equal item list.
    for (const ModelItem& it : m.items)
        text += item(it);
    return text;
}
