// The _linecalc extension: the line types of the catalog, driven as the CLI drives them
// (a presenter over its physics class with a headless row view), so that names,
// defaults, synthesis, the field check and the field-solved mode are the CLI's.
// Inputs are SI values; the loops over array points run here.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <QRegularExpression>
#include <QString>

#include <cmath>
#include <complex>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fieldcheck.h"
#include "fieldsolved.h"
#include "headlessrowview.h"
#include "linesweep.h"
#include "linetypes.h"
#include "transmissionline.h"

namespace py = pybind11;

namespace {

// Names of the rows every type shares (as the CLI names them).
const char *const fixedNames[] = {"f", "er", "tand", "rho", "mur", "roughness"};
// ASCII spellings of the shown names that are not identifiers.
const std::map<std::string, std::string> aliases = {
    {"mur_ins", "\u00b5r"}, {"twists", "Twists"}, {"er_env", "\u03b5r,env"}};

// Row names are rich text, while callers address rows by plain names: "d<sub>in</sub>" becomes
// "din", and the environment permittivity becomes the spelling that the er_env alias points to.
// The pattern is static, so it is compiled once.
QString withoutMarkup(const QString &name)
{
    static const QRegularExpression tag("<[^>]*>");
    QString s = name;
    s.remove(tag);
    return s.trimmed();
}

// The names passed over during the search are collected on the way, so the error can list the
// choices without a second loop.
const LineType &findType(const std::string &name)
{
    std::string known;
    for (const LineType &t : lineTypes()) {
        if (name == t.name)
            return t;
        known += (known.empty() ? "" : ", ") + std::string(t.name);
    }
    throw py::value_error("unknown line type '" + name + "' (known: " + known + ")");
}

// One line of a type at its defaults, with rows addressed by name.
struct Line {
    // The model keeps a pointer to this view. The view is declared first so that it is destroyed
    // after the model, and a Line must stay where it was built, because a move would leave that
    // pointer on the old view.
    HeadlessRowView view;
    std::unique_ptr<TransmissionLine> model;
    std::string type;

    explicit Line(const std::string &typeName) : type(typeName)
    {
        const LineType &t = findType(typeName);
        if (std::string(t.name) == "arbitrary")
            throw py::value_error("the arbitrary line needs a definition; use linecalc-cli --definition");
        model = t.create(&view);
        // setupGui() names the rows and fills in the defaults. Before it has run, the type's own
        // rows cannot be found by name.
        model->setupGui();
    }

    bool rowShown(int row) const
    {
        if (!rows::exists(row))
            return false;
        const auto &p = view.parameters[row];
        // The first six rows need just a visible field, since their names are fixed here. Later
        // rows also need a shown, non-empty label, because that label is the name callers use.
        return p.fieldVisible && (row < int(std::size(fixedNames)) || (p.nameVisible && !p.name.isEmpty()));
    }
    std::string rowName(int row) const
    {
        // The array is indexed by row number, so its order has to match the numbering of the first
        // six rows.
        if (row < int(std::size(fixedNames)))
            return fixedNames[row];
        return withoutMarkup(view.parameters[row].name).toStdString();
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> n;
        for (int r = 0; r < rows::parameterCount; ++r)
            if (rowShown(r))
                n.push_back(rowName(r));
        return n;
    }
    int row(const std::string &name) const
    {
        // An alias is replaced by the shown name before the search. A name that is not an alias is
        // compared as given, so "twists" and "Twists" both find the same row.
        const auto alias = aliases.find(name);
        const std::string wanted = alias == aliases.end() ? name : alias->second;
        for (int r = 0; r < rows::parameterCount; ++r)
            if (rowShown(r) && rowName(r) == wanted)
                return r;
        std::string known;
        for (const std::string &n : names())
            known += (known.empty() ? "" : " ") + n;
        throw py::value_error("unknown parameter '" + name + "' for " + type + " (parameters: " + known + ")");
    }

    // Rows whose value goes through a unit (the others hold a plain number).
    bool unitShown(int r) const { return rows::hasUnit(r) && view.parameters[r].unitVisible; }

    // The value in SI units into its row (unit m or Hz), at full precision.
    void set(int r, double value)
    {
        // The selector is moved along with the text so that the number is read back in SI units:
        // 0.001 with metres selected is 1 mm, but the same text under a millimetre selector would
        // be 1 µm.
        if (unitShown(r))
            view.setUnitIndex(r, r == rows::frequency ? 0 : 3);
        view.setParameterText(r, QString::number(value, 'g', 17));
    }

    double get(int r) const
    {
        const QString t = view.parameterText(r);
        // Uses the same test as set(), so a value written there comes back in the same unit, and
        // plain rows skip the conversion.
        return unitShown(r) ? quantities::toSI(t, rows::unitKind(r), view.unitIndex(r)) : quantities::readNumber(t);
    }

    // The shown rows' values in SI units.
    py::dict inputs() const
    {
        py::dict d;
        for (int r = 0; r < rows::parameterCount; ++r)
            if (rowShown(r))
                d[py::str(rowName(r))] = get(r);
        return d;
    }

    std::vector<std::pair<std::string, double>> values() const
    {
        TransmissionLine::ValueList list;
        model->values(list);
        std::vector<std::pair<std::string, double>> out;
        for (const auto &[n, v] : list)
            out.emplace_back(n.toStdString(), v);
        return out;
    }
};

py::dict defaults(const std::string &type)
{
    Line line(type);
    line.model->calculate();
    return line.inputs();
}

// inputs: names of the swept inputs; columns: one row per input, one column per point.
// Returns the result names and one row of values per name.
py::tuple evaluate(const std::string &type, const std::vector<std::string> &inputs,
                   py::array_t<double, py::array::c_style | py::array::forcecast> columns, const std::string &solver)
{
    if (solver != "closed" && solver != "field")
        throw py::value_error("solver must be 'closed' or 'field', not '" + solver + "'");
    // An empty input list is accepted with zero rows; the points are then all computed at the
    // defaults.
    if (columns.ndim() != 2 || size_t(columns.shape(0)) != inputs.size())
        throw py::value_error("columns must have one row per input");
    Line line(type);
    std::vector<int> rowOf;
    // Names are resolved once before the loop, so an unknown one raises an error before a point is
    // computed.
    for (const std::string &n : inputs)
        rowOf.push_back(line.row(n));
    const bool field = solver == "field";
    if (field && !fieldsolved::Mode::supports(*line.model))
        throw py::value_error(type + " has no cross section for the field solver");
    fieldsolved::Mode mode;
    const ssize_t n = columns.shape(1);
    auto in = columns.unchecked<2>();
    std::vector<std::string> names;
    std::vector<std::vector<double>> out;
    // One message per point; it stays empty where the point has valid results.
    std::vector<std::string> messages(static_cast<size_t>(n));
    for (ssize_t j = 0; j < n; ++j) {
        // The same Line serves every point. Each swept row is rewritten every time, and the other
        // rows keep their defaults.
        for (size_t i = 0; i < inputs.size(); ++i)
            line.set(rowOf[i], in(ssize_t(i), j));
        line.model->calculate();
        if (field) {
            // The field mode is applied to a model that calculate() has just filled, and the
            // values are collected afterwards, so the order of these steps matters.
            const QString message = mode.apply(*line.model);
            if (!message.isEmpty())
                messages[size_t(j)] = message.toStdString();
        }
        // When both are present, the model's own message replaces the one from the field solver.
        if (const QString message = line.model->resultMessage(); !message.isEmpty())
            messages[size_t(j)] = message.toStdString();
        const auto v = line.values();
        // The first point fixes the names and thereby the number of result rows. With no points at
        // all, the names stay empty and the result is a 0 x 0 array.
        if (j == 0) {
            for (const auto &p : v)
                names.push_back(p.first);
            out.assign(names.size(), std::vector<double>(size_t(n)));
        }
        // The second bound keeps the write inside the rows created at the first point. An entry
        // missing from a later point stays 0.
        for (size_t k = 0; k < v.size() && k < names.size(); ++k)
            out[k][size_t(j)] = v[k].second;
    }
    py::array_t<double> result({py::ssize_t(names.size()), py::ssize_t(n)});
    auto r = result.mutable_unchecked<2>();
    for (size_t k = 0; k < names.size(); ++k)
        for (ssize_t j = 0; j < n; ++j)
            r(ssize_t(k), j) = out[k][size_t(j)];
    return py::make_tuple(names, result, messages);
}

// Impedance synthesis as the CLI's --synthesize: the wanted impedance (Z0, or Z_even and
// Z_odd) with `vary` the dimension chosen (empty: the type's own). Returns the inputs
// after the synthesis (SI), the status text and the message of a failed outcome.
py::tuple synthesize(const std::string &type, const std::map<std::string, double> &inputs, double z1, double z2,
                     const std::string &vary)
{
    Line line(type);
    for (const auto &[n, v] : inputs)
        line.set(line.row(n), v);
    if (!vary.empty()) {
        const int r = line.row(vary);
        // Only a dimension with a visible choice button can be varied. A twisted pair accepts
        // "din" or "dout"; a stripline's W has no button, so naming it raises the error although W
        // is what its synthesis changes.
        if (!rows::hasChoice(r) || !line.view.parameters[r].choiceVisible)
            throw py::value_error("'" + vary + "' is not a dimension that " + type + " can vary");
        line.view.setChoiceChecked(r, true);
    }
    if (!line.model->canSynthesize())
        throw py::value_error(type + " has no synthesis: its impedance comes from the geometry");
    // This pass loads frequency, material and geometry into the model, which synthesizeFrom() does
    // not do itself. It also writes the RF rows, so the targets must be entered after it.
    line.model->calculate();
    const bool coupled = line.model->isCoupled();
    // A NaN or infinite z2 counts as not given, which is accepted for single lines alone.
    if (coupled && !std::isfinite(z2))
        throw py::value_error(type + " is a coupled pair: give Z_even and Z_odd");
    // This relies on rows::zEven and rows::z0 being the same row: a single line reads its target
    // back as z0, and a pair is started below with that same number.
    line.view.setRfText(rows::zEven, QString::number(z1, 'g', 17));
    if (coupled)
        line.view.setRfText(rows::zOdd, QString::number(z2, 'g', 17));
    line.model->synthesizeFrom(rows::z0);
    // A copy is needed, because calculate() further down resets the model's own outcome.
    SynthesisOutcome o = line.model->synthesisOutcome();
    // Far from the target relatively is missed too (as the CLI judges it).
    if (o.status == SynthesisOutcome::Reached)
        for (int i = 0; i < (o.coupled ? 2 : 1); ++i)
            if (!(std::fabs(o.reached[i] - o.wanted[i]) <= 1e-3 * std::fabs(o.wanted[i])))
                o.status = SynthesisOutcome::NotReached;
    // The relative limit matters for tiny targets. With 0.001 ohm wanted and 0.001009 reached, the
    // error of 9e-6 passes the default 1e-5 but exceeds 1e-6, so the status becomes "not reached".
    // At 50 ohm the relative limit is 0.05 and the absolute one decides.
    const char *status = o.status == SynthesisOutcome::Reached      ? "reached"
                         : o.status == SynthesisOutcome::NotReached ? "not reached"
                         : o.status == SynthesisOutcome::Refused    ? "refused"
                                                                    : "unsupported";
    // The rows after the pass, in SI units.
    line.model->calculate();
    return py::make_tuple(line.inputs(), status,
                          o.failed() ? TransmissionLine::synthesisMessage(o).toStdString() : std::string());
}

py::dict fieldCheck(const std::string &type, const std::map<std::string, double> &inputs)
{
    Line line(type);
    if (!fieldcheck::supports(*line.model))
        throw py::value_error(type + " has no cross section for the field solver");
    for (const auto &[n, v] : inputs)
        line.set(line.row(n), v);
    // The closed-form values have to be in the model before the check, which compares them with
    // the field solution.
    line.model->calculate();
    const fieldcheck::Check c = fieldcheck::run(*line.model);
    // A check that could not be completed is a runtime error; unsuitable arguments raise a value
    // error above.
    if (!c.error.isEmpty())
        throw std::runtime_error("field check: " + c.error.toStdString());
    py::dict d;
    const int modes = c.coupled ? 2 : 1;
    const char *suffix[2][2] = {{"", ""}, {"Even", "Odd"}};
    auto put = [&](const char *name, const double *field, const double *closed) {
        for (int m = 0; m < modes; ++m) {
            // The coupled flag selects the row of suffixes, so a pair gives "zEven" and "zOdd"
            // while a single line keeps the bare name.
            const std::string key = std::string(name) + suffix[c.coupled][m];
            // The field result is the reference: a closed form of 51 against a field value of 50
            // gives +2 percent.
            d[py::str(key)] = py::dict(py::arg("field") = field[m], py::arg("closedForm") = closed[m],
                                       py::arg("differencePercent") = 100.0 * (closed[m] / field[m] - 1.0));
        }
    };
    put(c.coupled ? "z" : "z0", c.z, c.closedZ);
    put("epsEff", c.epsEff, c.closedEpsEff);
    put("alphaC", c.alphaC, c.closedAlphaC);
    put("alphaD", c.alphaD, c.closedAlphaD);
    d["unknowns"] = c.unknowns;
    d["border"] = c.border;
    d["borderWarning"] = c.borderWarning;
    d["definition"] = c.definition.toStdString();
    return d;
}

// S-matrices (points x ports x ports) of the line section at each frequency point, from
// the results evaluate() gives there: single lines two ports, pairs four (ring order).
py::array_t<std::complex<double>> sMatrices(const std::vector<std::string> &names,
                                            py::array_t<double, py::array::c_style | py::array::forcecast> values,
                                            double zref)
{
    auto v = values.unchecked<2>();
    auto column = [&](const char *name) {
        for (size_t k = 0; k < names.size(); ++k)
            if (names[k] == name)
                return ssize_t(k);
        // -1 marks an absent name. The test for zEven below uses this to tell pairs from single
        // lines.
        return ssize_t(-1);
    };
    const bool coupled = column("zEven") >= 0;
    const ssize_t n = values.shape(1), ports = coupled ? 4 : 2;
    py::array_t<std::complex<double>> s({n, ports, ports});
    auto S = s.mutable_unchecked<3>();
    // The column numbers found here are used as indices without a further check, so names and
    // values must come from evaluate() for the same type.
    const ssize_t len = column("length");
    for (ssize_t j = 0; j < n; ++j) {
        linesweep::Point p;
        p.coupled = coupled;
        p.length = v(len, j);
        if (coupled) {
            const char *cols[5][2] = {{"zEven", "zOdd"}, {"epsEffEven", "epsEffOdd"}, {"alphaCEven", "alphaCOdd"},
                                      {"alphaDEven", "alphaDOdd"}, {"angleEven", "angleOdd"}};
            // The targets are listed in the same order as the name pairs above; a change to one
            // list needs the same change in the other.
            double *dst[5] = {p.z, p.epsEff, p.alphaC, p.alphaD, p.angle};
            for (int q = 0; q < 5; ++q)
                for (int m = 0; m < 2; ++m)
                    dst[q][m] = v(column(cols[q][m]), j);
            const auto m4 = linesweep::fourPort(p, zref);
            for (int a = 0; a < 4; ++a)
                for (int b = 0; b < 4; ++b)
                    S(j, a, b) = m4[size_t(a)][size_t(b)];
        } else {
            // Conductor and dielectric attenuation add up to the total. alphaC already includes
            // the roughness factor, because values() applies it, so it must not be applied again.
            const double alpha = v(column("alphaC"), j) + v(column("alphaD"), j);
            const auto m2 = linesweep::twoPort(v(column("z0"), j), alpha, p.length, v(column("angle"), j), zref);
            // The four entries arrive column by column: S11, S21, S12, S22.
            S(j, 0, 0) = m2[0];
            S(j, 1, 0) = m2[1];
            S(j, 0, 1) = m2[2];
            S(j, 1, 1) = m2[3];
        }
    }
    return s;
}

} // namespace

PYBIND11_MODULE(_linecalc, m)
{
    m.doc() = "linecalc's line types: closed forms, synthesis and the field solver";
    m.def("types", [] {
        std::vector<std::string> t;
        // The arbitrary line is left out because Line refuses to build it without a definition.
        for (const LineType &type : lineTypes())
            if (std::string(type.name) != "arbitrary")
                t.push_back(type.name);
        return t;
    });
    m.def("parameters", [](const std::string &type) { return Line(type).names(); });
    m.def("defaults", &defaults);
    // No argument has a default, so callers pass all four, including the solver name.
    m.def("evaluate", &evaluate, py::arg("type"), py::arg("inputs"), py::arg("columns"), py::arg("solver"));
    // For a single line z2 may be NaN, and an empty vary leaves the first dimension selected by
    // setupGui().
    m.def("synthesize", &synthesize, py::arg("type"), py::arg("inputs"), py::arg("z1"), py::arg("z2"),
          py::arg("vary"));
    m.def("field_check", &fieldCheck, py::arg("type"), py::arg("inputs"));
    m.def("s_matrices", &sMatrices, py::arg("names"), py::arg("values"), py::arg("zref"));
}
