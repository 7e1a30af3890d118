// fdtdsim._core: the input model, its checks, the run and the result files
// for Python. The model travels as plain dicts and lists; every check is the
// parser's and the set-up's own, reached by writing the model as input text
// and reading it back (which gives the same model), so that a refusal has the
// command line's status and words.
#include <algorithm>
#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "atomicfile.h"
#include "automesh.h"
#include "dataset.h"
#include "exitcodes.h"
#include "h5results.h"
#include "inputfile.h"
#include "model.h"
#include "parser.h"
#include "prepare.h"
#include "runcontrol.h"
#include "session.h"
#include "simulation.h"
#include "verbose.h"

namespace py = pybind11;

namespace {

// What the C++ side writes to standard error (or output) while it checks
// or sets up, collected instead of shown: the errors become the text of
// the exception, the rest is handed to Python's streams.
class Capture {
public:
    // Redirects at the descriptor level, so text that goes out through C stdio, C++ streams or a
    // bare write to that descriptor is caught alike. The redirection holds for the whole process:
    // what another thread writes to the stream meanwhile lands here too.
    explicit Capture(std::FILE* stream = stderr) : stream(stream), fd(fileno(stream))
    {
        // Text still buffered from before belongs to the old destination; without this flush it
        // would come out later, into the temporary file.
        std::fflush(stream);
        file = std::tmpfile();
        // The duplicate keeps the original destination open while fd points elsewhere. If it or
        // the temporary file could not be had, the stream is left as it was and text() returns an
        // empty string.
        saved = dup(fd);
        if (file && saved >= 0)
            dup2(fileno(file), fd);
    }
    // Ending the capture here puts the stream back when the scope is left by an exception too.
    // After an explicit text() this does nothing more.
    ~Capture() { text(); }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    // What was written so far; ends the capture.
    std::string text()
    {
        // True once at most: saved goes back to -1 below, so a second call skips the work and
        // returns the same text.
        if (saved >= 0) {
            // Flush while the descriptor still leads to the temporary file; after the dup2 below
            // the buffered rest would reach the real stream and be missing from the result.
            std::fflush(stream);
            dup2(saved, fd);
            close(saved);
            saved = -1;
            if (file) {
                // Both descriptors share one file offset, which stands behind the last byte
                // written, so reading has to start with a rewind.
                std::rewind(file);
                char buffer[4096];
                std::size_t n;
                while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
                    captured.append(buffer, n);
                // Closing a file from tmpfile() also deletes it.
                std::fclose(file);
                file = nullptr;
            }
        }
        return captured;
    }

private:
    // Borrowed: flushed here but not closed.
    std::FILE* stream;
    int fd;
    std::FILE* file = nullptr;
    // The original destination while the capture is active, -1 before and after.
    int saved = -1;
    std::string captured;
};

struct Messages {
    std::string errors;   // the "ERROR:" lines without that word
    std::string warnings; // everything else
};

// Splits captured text; `unlocated` drops the "Line N: " of the errors,
// for an item checked on its own (its line is one of a scratch text).
Messages split(const std::string& text, bool unlocated)
{
    // Static, so that the expression is compiled on the first call and reused afterwards.
    static const std::regex line("^Line [0-9]+: ");
    Messages m;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a line break runs to the end of the text; start then becomes size +
        // 1, which ends the loop.
        if (end == std::string::npos)
            end = text.size();
        std::string l = text.substr(start, end - start);
        start = end + 1;
        if (l.empty())
            continue;
        // rfind with position 0 tries a match at the start of the line and nowhere else, so this
        // is a prefix test. "note: ERROR: x" counts as a warning.
        if (l.rfind("ERROR: ", 0) == 0) {
            // 7 is the length of "ERROR: ". The two tests that follow rely on this prefix being
            // gone.
            l = l.substr(7);
            // The command line's closing line repeats the status only.
            if (l.rfind("Input file corrupt (", 0) == 0)
                continue;
            if (unlocated)
                l = std::regex_replace(l, line, "", std::regex_constants::format_first_only);
            m.errors += (m.errors.empty() ? "" : "\n") + l;
        } else {
            m.warnings += l + "\n";
        }
    }
    return m;
}

// ---- model <-> Python ------------------------------------------------------

Point toPoint(const py::handle& h)
{
    // The cast raises when the object is not a sequence of numbers. The count is checked apart
    // from it, because the return below indexes three elements.
    const auto v = h.cast<std::vector<double>>();
    if (v.size() != 3)
        throw py::value_error("a point needs three coordinates (x, y, z), got " + std::to_string(v.size()));
    return {v[0], v[1], v[2]};
}

py::tuple fromPoint(const Point& p)
{
    return py::make_tuple(p[0], p[1], p[2]);
}

// None stands for a value left out. That differs from a missing key: callers index the dict first,
// and pybind11 raises KeyError there before this function can decide.
std::optional<double> toOptional(const py::handle& h)
{
    if (h.is_none())
        return std::nullopt;
    return h.cast<double>();
}

py::object fromOptional(const std::optional<double>& v)
{
    // Both arms are wrapped as py::object because the conditional operator needs one common type
    // for the float and for None.
    return v ? py::object(py::float_(*v)) : py::object(py::none());
}

// Inverse of fromShape, so keys and type names must be changed in both together. Sizes and
// coordinates are not judged here; the parser does that once the model has been written as text.
Shape toShape(const py::dict& d)
{
    const std::string type = d["type"].cast<std::string>();
    Shape s;
    if (type == "cube") {
        s.form = CubeShape{toPoint(d["first"]), toPoint(d["second"])};
    } else if (type == "cylinder") {
        s.form = CylinderShape{d["radius"].cast<double>(), toPoint(d["first"]), toPoint(d["second"])};
    } else if (type == "polygon") {
        PolygonShape p;
        p.position = d["position"].cast<double>();
        p.axis = d["axis"].cast<uint32_t>();
        // One flat list of numbers, passed on with whatever length it has.
        p.vertices = d["vertices"].cast<std::vector<double>>();
        s.form = std::move(p);
    } else {
        throw py::value_error("unknown shape type '" + type + "'");
    }
    return s;
}

// Inverse of toShape. The last branch takes what is neither cube nor cylinder for a polygon, and
// std::get throws if another form is ever added to the variant without a branch here.
py::dict fromShape(const Shape& s)
{
    py::dict d;
    if (const auto* c = std::get_if<CubeShape>(&s.form)) {
        d["type"] = "cube";
        d["first"] = fromPoint(c->first);
        d["second"] = fromPoint(c->second);
    } else if (const auto* c = std::get_if<CylinderShape>(&s.form)) {
        d["type"] = "cylinder";
        d["radius"] = c->radius;
        d["first"] = fromPoint(c->first);
        d["second"] = fromPoint(c->second);
    } else {
        const auto& p = std::get<PolygonShape>(s.form);
        d["type"] = "polygon";
        d["position"] = p.position;
        d["axis"] = p.axis;
        d["vertices"] = p.vertices;
    }
    return d;
}

// Builds the item named by "type". A missing key or a value of the wrong Python type raises here,
// as does a word outside the fixed choices; whether the numbers make sense is left to the parser.
// Keys and type names must match fromItem.
ModelItem toItem(const py::dict& d)
{
    const std::string type = d["type"].cast<std::string>();
    if (type == "dielectric" || type == "metal") {
        MaterialSection m;
        // For a metal, "surface_impedance" may be left out and then counts as false; the other
        // keys are required.
        if (type == "dielectric")
            m.values = DielectricValues{d["eps_r"].cast<double>(), d["tan_delta"].cast<double>()};
        else
            m.values = MetalValues{d["resistivity"].cast<double>(), d["thickness"].cast<double>(),
                                   d["roughness"].cast<double>(),
                                   d.contains("surface_impedance") && d["surface_impedance"].cast<bool>()};
        for (const auto& s : d["shapes"])
            m.shapes.push_back(toShape(s.cast<py::dict>()));
        return m;
    }
    if (type == "dispersive") {
        DispersiveSection m;
        const std::string kind = d["kind"].cast<std::string>();
        // The position in this table becomes the enum value, so the order must be that of
        // DispersiveSection::Kind: "drude" is found at index 2 and gives Kind(2). fromItem holds
        // the same table for the way back.
        const char* const kinds[] = {"debye", "lorentz", "drude", "djordjevic_sarkar", "drude_metal"};
        const auto at = std::find(std::begin(kinds), std::end(kinds), kind);
        if (at == std::end(kinds))
            throw py::value_error("unknown dispersive kind '" + kind + "'");
        m.kind = DispersiveSection::Kind(at - std::begin(kinds));
        m.values = d["values"].cast<std::vector<double>>();
        m.poles = d["poles"].cast<std::vector<std::vector<double>>>();
        for (const auto& s : d["shapes"])
            m.shapes.push_back(toShape(s.cast<py::dict>()));
        return m;
    }
    if (type == "electric") {
        ElectricLine e;
        e.port = d["port"].cast<int32_t>();
        e.code = d["code"].cast<uint32_t>();
        e.resistance = toOptional(d["resistance"]);
        e.capacitance = toOptional(d["capacitance"]);
        e.first = toPoint(d["first"]);
        e.second = toPoint(d["second"]);
        return e;
    }
    if (type == "dump") {
        DumpLine dump;
        const std::string q = d["quantity"].cast<std::string>();
        // Takes exactly one character. "" or a longer word becomes '?', so that it reaches the
        // parser as a quantity to judge instead of being cut to its first letter.
        dump.quantity = q.size() == 1 ? q[0] : '?';
        dump.every = d["every"].cast<uint32_t>();
        dump.frequencies = d["frequencies"].cast<std::vector<double>>();
        dump.first = toPoint(d["first"]);
        dump.second = toPoint(d["second"]);
        dump.path = d["path"].cast<std::string>();
        return dump;
    }
    if (type == "line_port") {
        LinePortLine l;
        l.port = d["port"].cast<int32_t>();
        l.kind = d["kind"].cast<std::string>();
        // Reads a signed axis: "-y" gives sign -1 and axis 1. The length is tested first, so the
        // two characters exist when they are looked at, and nothing is written to axis or sign
        // when the text is refused.
        const auto direction = [&](const char* key, int& axis, int& sign) {
            const std::string t = d[key].cast<std::string>();
            if (t.size() != 2 || (t[0] != '+' && t[0] != '-') || t[1] < 'x' || t[1] > 'z')
                throw py::value_error(std::string(key) + " must be one of +x, -x, +y, -y, +z, -z");
            sign = t[0] == '+' ? 1 : -1;
            axis = t[1] - 'x';
        };
        direction("line", l.lineAxis, l.lineSign);
        direction("voltage", l.voltageAxis, l.voltageSign);
        l.reference = toOptional(d["reference"]);
        l.first = toPoint(d["first"]);
        l.second = toPoint(d["second"]);
        l.probe = d["probe"].cast<double>();
        l.spacing = toOptional(d["spacing"]);
        l.shift = d["shift"].cast<double>();
        // A dict without "gap" is accepted and leaves the member at its default. For "reference"
        // and "spacing" the key must be there, though its value may be None.
        if (d.contains("gap"))
            l.gap = toOptional(d["gap"]);
        return l;
    }
    if (type == "lumped_circuit") {
        LumpedLine l;
        // The kind is kept as one bool, so any third word has to be refused here; it could not be
        // told from "parallel" afterwards.
        const std::string kind = d["kind"].cast<std::string>();
        if (kind != "series" && kind != "parallel")
            throw py::value_error("a lumped circuit is \"series\" or \"parallel\", not '" + kind + "'");
        l.series = kind == "series";
        l.resistance = toOptional(d["resistance"]);
        l.inductance = toOptional(d["inductance"]);
        l.capacitance = toOptional(d["capacitance"]);
        l.first = toPoint(d["first"]);
        l.second = toPoint(d["second"]);
        l.axis = d["axis"].cast<uint32_t>();
        return l;
    }
    if (type == "subcircuit") {
        SubcircuitLine c;
        c.path = d["path"].cast<std::string>();
        c.name = d["name"].cast<std::string>();
        c.first = toPoint(d["first"]);
        c.second = toPoint(d["second"]);
        c.axis = d["axis"].cast<uint32_t>();
        return c;
    }
    if (type == "signals") {
        SignalsLine s;
        s.path = d["path"].cast<std::string>();
        return s;
    }
    // Reached by a type name that none of the branches above returned for.
    throw py::value_error("unknown item type '" + type + "'");
}

// Inverse of toItem: tries the alternatives of the variant one by one. A new kind of item needs a
// branch here as well as there, because the final else asks for a SignalsLine and std::get throws
// for anything else.
py::dict fromItem(const ModelItem& item)
{
    py::dict d;
    if (const auto* m = std::get_if<MaterialSection>(&item)) {
        if (const auto* v = std::get_if<DielectricValues>(&m->values)) {
            d["type"] = "dielectric";
            d["eps_r"] = v->epsR;
            d["tan_delta"] = v->tanDelta;
        } else {
            const auto& metal = std::get<MetalValues>(m->values);
            d["type"] = "metal";
            d["resistivity"] = metal.resistivity;
            d["thickness"] = metal.thickness;
            d["roughness"] = metal.roughness;
            d["surface_impedance"] = metal.surfaceImpedance;
        }
        py::list shapes;
        for (const Shape& s : m->shapes)
            shapes.append(fromShape(s));
        d["shapes"] = shapes;
    } else if (const auto* e = std::get_if<ElectricLine>(&item)) {
        d["type"] = "electric";
        d["port"] = e->port;
        d["code"] = e->code;
        d["resistance"] = fromOptional(e->resistance);
        d["capacitance"] = fromOptional(e->capacitance);
        d["first"] = fromPoint(e->first);
        d["second"] = fromPoint(e->second);
    } else if (const auto* dump = std::get_if<DumpLine>(&item)) {
        d["type"] = "dump";
        // Built as a string of length one, the form toItem takes back.
        d["quantity"] = std::string(1, dump->quantity);
        d["every"] = dump->every;
        d["frequencies"] = dump->frequencies;
        d["first"] = fromPoint(dump->first);
        d["second"] = fromPoint(dump->second);
        d["path"] = dump->path;
    } else if (const auto* l = std::get_if<LinePortLine>(&item)) {
        d["type"] = "line_port";
        d["port"] = l->port;
        d["kind"] = l->kind;
        // Axis 1 with sign -1 gives "-y". The sum 'x' + axis is an int, hence the cast back to
        // char.
        d["line"] = std::string(l->lineSign > 0 ? "+" : "-") + char('x' + l->lineAxis);
        d["voltage"] = std::string(l->voltageSign > 0 ? "+" : "-") + char('x' + l->voltageAxis);
        d["reference"] = fromOptional(l->reference);
        d["first"] = fromPoint(l->first);
        d["second"] = fromPoint(l->second);
        d["probe"] = l->probe;
        d["spacing"] = fromOptional(l->spacing);
        d["shift"] = l->shift;
        d["gap"] = fromOptional(l->gap);
    } else if (const auto* l = std::get_if<LumpedLine>(&item)) {
        d["type"] = "lumped_circuit";
        d["kind"] = l->series ? "series" : "parallel";
        d["resistance"] = fromOptional(l->resistance);
        d["inductance"] = fromOptional(l->inductance);
        d["capacitance"] = fromOptional(l->capacitance);
        d["first"] = fromPoint(l->first);
        d["second"] = fromPoint(l->second);
        d["axis"] = l->axis;
    } else if (const auto* c = std::get_if<SubcircuitLine>(&item)) {
        d["type"] = "subcircuit";
        d["path"] = c->path;
        d["name"] = c->name;
        d["first"] = fromPoint(c->first);
        d["second"] = fromPoint(c->second);
        d["axis"] = c->axis;
    } else if (const auto* medium = std::get_if<DispersiveSection>(&item)) {
        const char* const kinds[] = {"debye", "lorentz", "drude", "djordjevic_sarkar", "drude_metal"};
        d["type"] = "dispersive";
        // Indexed by the enum value, so this table must stay in enum order and equal to the one in
        // toItem.
        d["kind"] = kinds[medium->kind];
        d["values"] = medium->values;
        d["poles"] = medium->poles;
        py::list shapes;
        for (const Shape& s : medium->shapes)
            shapes.append(fromShape(s));
        d["shapes"] = shapes;
    } else {
        d["type"] = "signals";
        d["path"] = std::get<SignalsLine>(item).path;
    }
    return d;
}

// A pulse kind 0 ... 3 is the character '0' ... '3' of the Freq line; what
// else comes in is handed on for the parser to refuse.
char kindChar(int kind)
{
    // 0 to 9 are the numbers that fit one digit character. 7 becomes '7', a well-formed kind the
    // parser can refuse by its own rules; 12 or -1 has no such character and becomes '?'.
    return kind >= 0 && kind <= 9 ? char('0' + kind) : '?';
}

// Inverse of fromModel. What fails here raises a Python exception and has no parser status: a
// missing key, a value that does not convert (a negative "max_periods", say), or a wrong number of
// faces or axes.
Model toModel(const py::dict& d)
{
    Model m;
    const py::dict run = d["run"];
    m.run.maxPeriods = run["max_periods"].cast<uint32_t>();
    m.run.energyLimit = run["energy_limit"].cast<double>();
    m.run.samplesPerNyquist = run["samples_per_nyquist"].cast<uint32_t>();
    m.run.resultFile = run["result_file"].cast<std::string>();
    const py::dict freq = d["freq"];
    m.freq.kind = kindChar(freq["kind"].cast<int>());
    m.freq.fStart = freq["f_start"].cast<double>();
    m.freq.fStop = freq["f_stop"].cast<double>();
    m.freq.count = freq["count"].cast<uint32_t>();
    // The key must be present; None means the model has no such line, and m.radiation stays unset.
    if (!d["radiation"].is_none()) {
        const py::dict r = d["radiation"];
        RadiationLine line;
        line.frequencies = r["frequencies"].cast<std::vector<double>>();
        line.azimuths = r["azimuths"].cast<uint32_t>();
        line.elevations = r["elevations"].cast<uint32_t>();
        line.margin = r["margin"].cast<uint32_t>();
        m.radiation = line;
    }
    // The count is checked before the copy, since the loop below reads six elements whatever came
    // in. The faces are in the order the message gives: index 3 is +y.
    const auto faces = d["boundary"].cast<std::vector<int>>();
    if (faces.size() != 6)
        throw py::value_error("six boundary faces are needed (-x +x -y +y -z +z), got " +
                              std::to_string(faces.size()));
    for (int k = 0; k < 6; ++k)
        m.boundary.faces[k] = faces[k];
    if (!d["pml"].is_none()) {
        const py::dict p = d["pml"];
        m.pml = PmlLine{p["cells"].cast<uint32_t>(), p["order"].cast<uint32_t>(), {}};
    }
    // Three lists of node coordinates, which may differ in length. Their order and spacing are not
    // looked at here.
    const auto mesh = d["mesh"].cast<std::vector<std::vector<double>>>();
    if (mesh.size() != 3)
        throw py::value_error("the mesh needs three axes");
    for (int k = 0; k < 3; ++k)
        m.mesh.nodes[k] = mesh[k];
    // Items keep the order of the Python list.
    for (const auto& item : d["items"])
        m.items.push_back(toItem(item.cast<py::dict>()));
    return m;
}

// Inverse of toModel. "radiation" and "pml" are written as None when unset, not left out, because
// toModel looks the keys up without asking whether they exist.
py::dict fromModel(const Model& m)
{
    py::dict d;
    py::dict run;
    run["max_periods"] = m.run.maxPeriods;
    run["energy_limit"] = m.run.energyLimit;
    run["samples_per_nyquist"] = m.run.samplesPerNyquist;
    run["result_file"] = m.run.resultFile;
    d["run"] = run;
    py::dict freq;
    // Undoes kindChar for a digit: the character '2' becomes the number 2.
    freq["kind"] = int(m.freq.kind - '0');
    freq["f_start"] = m.freq.fStart;
    freq["f_stop"] = m.freq.fStop;
    freq["count"] = m.freq.count;
    d["freq"] = freq;
    if (m.radiation) {
        py::dict r;
        r["frequencies"] = m.radiation->frequencies;
        r["azimuths"] = m.radiation->azimuths;
        r["elevations"] = m.radiation->elevations;
        r["margin"] = m.radiation->margin;
        d["radiation"] = r;
    } else {
        d["radiation"] = py::none();
    }
    // Copied from the fixed-size array into a vector, which pybind11 turns into a Python list.
    d["boundary"] = std::vector<int>(m.boundary.faces.begin(), m.boundary.faces.end());
    if (m.pml) {
        py::dict p;
        p["cells"] = m.pml->cells;
        p["order"] = m.pml->order;
        d["pml"] = p;
    } else {
        d["pml"] = py::none();
    }
    d["mesh"] = std::vector<std::vector<double>>(m.mesh.nodes.begin(), m.mesh.nodes.end());
    py::list items;
    for (const ModelItem& item : m.items)
        items.append(fromItem(item));
    d["items"] = items;
    return d;
}

// ---- checks ----------------------------------------------------------------

struct Parsed {
    // 0 when the parser accepted the text. The callers use model in that case alone.
    int status = 0;
    Messages messages;
    Model model;
};

// The parser on a copy of the text (it writes into it).
Parsed parseText(const std::string& text, bool unlocated)
{
    Parsed p;
    std::string buffer = text;
    // Must exist before parse() starts, or its messages would go to the real standard error.
    // text() below ends the redirection as soon as the parser is done.
    Capture capture;
    p.status = parse(p.model, buffer.data());
    p.messages = split(capture.text(), unlocated);
    return p;
}

// (status, errors, warnings) of the model's text read back by the parser.
py::tuple check(const py::dict& model, bool unlocated)
{
    // The model goes dict, Model, text, parser. With unlocated set the line numbers are dropped,
    // since they count lines of this generated text, which the caller has not seen.
    const Parsed p = parseText(writeInput(toModel(model)), unlocated);
    return py::make_tuple(p.status, p.messages.errors, p.messages.warnings);
}

// Here the line numbers stay, as they refer to the caller's own text. The model is handed out with
// status 0 only; otherwise the fourth element is None.
py::tuple parseInput(const std::string& text)
{
    const Parsed p = parseText(text, false);
    return py::make_tuple(p.status, p.messages.errors, p.messages.warnings,
                          p.status == 0 ? py::object(fromModel(p.model)) : py::object(py::none()));
}

// The command line's loader (CR LF made LF, a NUL byte refused), then the parser.
py::tuple readInputFile(const std::string& path)
{
    std::size_t length = 0;
    // The buffer belongs to this function and is released with std::free on both ways out below.
    char* text = loadInputFile(path.c_str(), &length);
    if (!text)
        return py::make_tuple(-1, "Cannot load input file '" + path + "'.", "", py::none());
    // Tested before parsing because parse() gets a pointer without a length. nulByteLine gives a
    // line number, with 0 meaning there is no such byte.
    if (const std::size_t line = nulByteLine(text, length)) {
        std::free(text);
        return py::make_tuple(int(kNulByte), "the input file holds a NUL byte at line " + std::to_string(line) + ".",
                              "", py::none());
    }
    const std::string copy(text, length);
    std::free(text);
    return parseInput(copy);
}

// ---- results ---------------------------------------------------------------

py::array values(const DatasetVariable& v)
{
    // Returns a new array holding its own copy, so it stays valid after the result object is gone
    // and changes made to it in Python do not reach the result.
    const std::size_t n = v.values.size();
    // A variable marked real becomes a float array and its imaginary parts are left out; any other
    // becomes a complex array, copied as one block because both sides store std::complex<double>.
    if (v.real) {
        py::array_t<double> a(n);
        double* out = a.mutable_data();
        for (std::size_t i = 0; i < n; ++i)
            out[i] = v.values[i].real();
        return a;
    }
    py::array_t<std::complex<double>> a(n);
    std::memcpy(a.mutable_data(), v.values.data(), n * sizeof(std::complex<double>));
    return a;
}

// Converts all variables anew on each call, so a caller that needs several should keep the dict.
// If two variables had the same name, the later one would win.
py::dict variables(const ResultContent& c)
{
    py::dict d;
    for (const DatasetVariable& v : c.dataset.variables)
        d[py::str(v.name)] = values(v);
    return d;
}

py::object facts(const ResultContent& c)
{
    // None tells Python that the run's data are not known, instead of showing default numbers as
    // if they were.
    if (!c.facts.known)
        return py::none();
    py::dict d;
    d["steps"] = c.facts.steps;
    d["final_energy_db"] = c.facts.finalEnergyDb;
    d["converged"] = c.facts.converged;
    d["threads"] = c.facts.threads;
    d["ranks"] = c.facts.ranks;
    d["version"] = c.facts.version;
    d["input"] = c.facts.input;
    return d;
}

void saveResult(const ResultContent& c, const std::string& path)
{
    std::vector<unsigned char> bytes;
    // The path decides the format. The content is encoded completely in memory first, so a failed
    // encoding raises before the file is touched.
    if (wantsHdf5(path)) {
        const std::string error = encodeResultsHdf5(c, bytes);
        if (!error.empty())
            throw py::value_error(path + ": " + error);
    } else {
        bytes = encodeDataset(c.dataset);
    }
    std::string error;
    // A failed write becomes RuntimeError, a failed encoding above ValueError.
    if (!writeFileAtomically(path, std::string(bytes.begin(), bytes.end()), error))
        throw std::runtime_error(error);
}

// Returned in a shared_ptr, the holder type under which the class is registered below, so Python
// shares the ownership. An empty error text means success.
std::shared_ptr<ResultContent> readResult(const std::string& path)
{
    auto c = std::make_shared<ResultContent>();
    const std::string error = readResultFile(path, *c);
    if (!error.empty())
        throw std::runtime_error(path + ": " + error);
    return c;
}

// ---- the run ---------------------------------------------------------------

// Restores the process-wide verbose level after a run.
struct VerboseLevel {
    int old;
    // The old level is stored in the initialiser, before the body overwrites the global. The
    // destructor then restores it on a return and on an exception alike.
    explicit VerboseLevel(int level) : old(verbose) { verbose = level; }
    ~VerboseLevel() { verbose = old; }
};

// Runs the model like the command line runs its text. Returns (phase,
// status, errors, warnings, result, interrupted): phase "refused" when
// the input or the set-up refused it (nothing ran), else "ran" with the
// command line's exit status.
py::tuple runModel(const py::dict& modelDict, unsigned threads, bool allPorts, py::object progress, int level)
{
    // The text the command line would read, parsed as it would parse it.
    const std::string text = writeInput(toModel(modelDict));
    Parsed parsed = parseText(text, false);
    // A refused text ends here, before a Simulation is built. The tuple has the same six elements
    // as the one after a run, with None for the result.
    if (parsed.status != 0)
        return py::make_tuple("refused", parsed.status, parsed.messages.errors, parsed.messages.warnings, py::none(),
                              false);

    const VerboseLevel levelDuringRun(level);
    auto simulation = std::make_unique<Simulation>(threads);
    simulation->allPorts = allPorts;
    // The input is stored with the results, from where facts() hands it back to Python.
    simulation->results.content.facts.input = text;

    // These two carry the outcome of the hooks out of the run: interrupted for Ctrl-C, pending for
    // any other Python exception. Both hooks hold them by reference and may set them;
    // stopRequested ends the run when either is set.
    bool interrupted = false;
    std::unique_ptr<py::error_already_set> pending;
    if (!progress.is_none())
        simulation->hooks.progress = [&](const RunProgress& p) {
            // The run goes on with the interpreter lock released, so it must be taken back before
            // any Python object is used.
            py::gil_scoped_acquire gil;
            // The first exception is the one reported; the callback is not called again after it.
            if (pending)
                return;
            // A Python exception is caught here so that it does not unwind through the time loop.
            // It is kept, stopRequested ends the run, and it is thrown again once the run has
            // returned.
            try {
                progress(p.step, p.energyDb, p.megaCellsPerSecond);
            } catch (py::error_already_set& e) {
                // Ctrl-C met inside the callback is still Ctrl-C.
                if (e.matches(PyExc_KeyboardInterrupt))
                    interrupted = true;
                else
                    pending = std::make_unique<py::error_already_set>(std::move(e));
            }
        };
    // Ctrl-C reaches Python's own handler, which only notes it; it is taken
    // up here, after each batch, as the command line takes up SIGINT.
    simulation->hooks.stopRequested = [&]() {
        // Needs no interpreter lock, as it looks at C++ variables alone.
        if (interrupted || pending)
            return true;
        py::gil_scoped_acquire gil;
        // Runs the Python signal handlers that are due and gives 0 when none of them raised.
        // CPython does this on its main thread only; called from another thread it returns 0 at
        // once.
        if (PyErr_CheckSignals() == 0)
            return false;
        if (PyErr_ExceptionMatches(PyExc_KeyboardInterrupt)) {
            // The interrupt is reported through the flag, so the error indicator must be cleared;
            // left set, it would surface in some later, unrelated Python call.
            PyErr_Clear();
            interrupted = true;
        } else {
            // The default constructor takes the current Python error and clears the indicator, so
            // this keeps the exception a signal handler raised.
            pending = std::make_unique<py::error_already_set>();
        }
        return true;
    };

    int status;
    bool refused = false;
    std::string captured;
    // Python buffers its own output separately. Flushing it first keeps what the script has
    // printed ahead of what the C++ side prints. It calls into Python and so must come before the
    // lock is released.
    py::module_::import("sys").attr("stdout").attr("flush")();
    {
        // Lets other Python threads work during set-up and run. Inside this scope no Python object
        // may be touched without taking the lock again, as the hooks do.
        py::gil_scoped_release release;
        {
            // The set-up's report of the domain goes to standard output even
            // at the quiet level; a silent run drops it.
            std::optional<Capture> output;
            // Standard output is redirected for a negative level only, and the text caught is
            // discarded. It ends with this inner scope, so the run itself writes to the real
            // stream.
            if (level < 0)
                output.emplace(stdout);
            // Covers the set-up alone: messages have to be collected here to become the
            // exception's text, while those of the run appear directly.
            Capture capture;
            status = prepare(parsed.model, *simulation);
            if (status == 0)
                status = setUpForRun(*simulation, nullptr);
            // Kept as plain text for now; it is split after the run.
            captured = capture.text();
        }
        // Tells a refusal from a run that ended badly. Both give a nonzero status, but in the
        // second case the phase is "ran" and there is a result to return.
        if (status == 0)
            status = runToOutcome(*simulation);
        else
            refused = true;
    }
    Messages messages = split(captured, false);
    if (refused)
        return py::make_tuple("refused", status, messages.errors, messages.warnings, py::none(), false);
    // Thrown here because the lock is held again. The callback's own exception reaches the Python
    // caller, and no result is returned with it.
    if (pending)
        throw std::move(*pending);
    // Moved out because the simulation ends with this function; the shared_ptr lets Python keep
    // the results without the rest of it.
    auto content = std::make_shared<ResultContent>(std::move(simulation->results.content));
    return py::make_tuple("ran", status, messages.errors, messages.warnings, content, interrupted);
}

} // namespace

// The mesh an AutoMesh line with these values would give the model, made
// by the parser's own mesher: (status, error, three node lists, report).
py::tuple autoMeshModel(const py::dict& modelDict, double cellsPerWavelength, double maxRatio, const py::object& box)
{
    // A local copy: autoMesh puts its nodes into this model and the caller's dict stays as it was.
    // toModel still wants three axes in the dict's "mesh", whatever they hold.
    Model model = toModel(modelDict);
    // Bad values come back as a status with its text, like a refusal by the parser, and not as an
    // exception. A malformed box below does raise.
    const std::string bad = checkAutoMeshValues(cellsPerWavelength, maxRatio);
    if (!bad.empty())
        return py::make_tuple(int(kBadAutoMesh), bad, py::none(), py::none());
    AutoMeshLine line;
    line.cellsPerWavelength = cellsPerWavelength;
    line.maxRatio = maxRatio;
    // Without a box the line's member stays unset, and the choice is left to autoMeshSettings and
    // the mesher.
    if (!box.is_none()) {
        const py::sequence corners = box.cast<py::sequence>();
        if (corners.size() != 2)
            throw py::value_error("the box needs two corners (x1, y1, z1), (x2, y2, z2)");
        line.box = std::array<Point, 2>{toPoint(corners[0]), toPoint(corners[1])};
    }
    AutoMeshReport report;
    const std::string why = autoMesh(model, autoMeshSettings(line), &report);
    // The report is read on failure as well: its tooLarge flag decides which of the two statuses
    // goes with the text.
    if (!why.empty())
        return py::make_tuple(int(report.tooLarge ? kAutoMeshTooLarge : kBadAutoMesh), why, py::none(), py::none());
    py::list nodes;
    for (unsigned k = 0; k < 3; ++k)
        nodes.append(py::cast(model.mesh.nodes[k]));
    py::list axes, merged;
    for (const AutoMeshReport::Axis& a : report.axes) {
        py::dict axis;
        axis["lines"] = a.lines;
        axis["smallest"] = a.smallest;
        axis["largest"] = a.largest;
        axes.append(axis);
    }
    // Each entry becomes (axis letter, from, to): axis 1 picks 'y' out of "xyz", so the index must
    // be 0 to 2.
    for (const MergedLine& e : report.moved)
        merged.append(py::make_tuple("xyz"[e.axis], e.from, e.to));
    py::dict facts;
    facts["axes"] = axes;
    facts["merged"] = merged;
    facts["nodes"] = report.nodes;
    facts["time_step_bound"] = report.timeStep;
    return py::make_tuple(0, std::string(), nodes, facts);
}

// The name given here must be that of the built extension module, or Python's import does not find
// its entry point.
PYBIND11_MODULE(_core, m)
{
    m.doc() = "fdtdsim's input model, checks, run and result files (use the fdtdsim package)";
    m.def("check", &check, py::arg("model"), py::arg("unlocated") = false,
          "(status, errors, warnings) of the model as the parser reads its text");
    m.def("write_input", [](const py::dict& model) { return writeInput(toModel(model)); }, py::arg("model"));
    m.def("parse_input", &parseInput, py::arg("text"), "(status, errors, warnings, model or None)");
    m.def("read_input_file", &readInputFile, py::arg("path"), "(status, errors, warnings, model or None)");
    m.def("run", &runModel, py::arg("model"), py::arg("threads"), py::arg("all_ports"), py::arg("progress"),
          py::arg("verbose"));
    m.def("read_result", &readResult, py::arg("path"));
    m.def("auto_mesh", &autoMeshModel, py::arg("model"), py::arg("cells_per_wavelength"), py::arg("max_ratio"),
          py::arg("box"), "(status, error, [x, y, z] node lists or None, report or None)");
    m.attr("VERSION") = kFdtdsimVersion;
    m.attr("SILENT") = kSilentLevel;

    // The holder must be the shared_ptr type that runModel and readResult return. No constructor
    // is bound, so Python gets such objects from run() and read_result() and cannot make an empty
    // one.
    py::class_<ResultContent, std::shared_ptr<ResultContent>>(m, "ResultContent")
        .def("variables", &variables)
        .def("dependencies",
             [](const ResultContent& c) {
                 // Has the same keys as variables(), so the two dicts can be read side by side.
                 py::dict d;
                 for (const DatasetVariable& v : c.dataset.variables)
                     d[py::str(v.name)] = v.dependency;
                 return d;
             })
        .def_property_readonly("impedance",
                               [](const ResultContent& c) -> py::object {
                                   // An empty list becomes None, so Python can tell "not there"
                                   // from data. Otherwise the array is a copy, since it is built
                                   // from a pointer without naming an owner.
                                   if (c.impedance.empty())
                                       return py::none();
                                   return py::array_t<double>(c.impedance.size(), c.impedance.data());
                               })
        .def_property_readonly("radiation_frequencies",
                               [](const ResultContent& c) -> py::object {
                                   if (c.radiationFrequencies.empty())
                                       return py::none();
                                   return py::array_t<double>(c.radiationFrequencies.size(),
                                                              c.radiationFrequencies.data());
                               })
        .def_property_readonly("facts", &facts)
        .def("save", &saveResult, py::arg("path"));
}
