// linecalc-cli: the calculator's line models from the command line, over the
// same row view the window uses, so that the output matches the window.
//
//   linecalc-cli --list
//   linecalc-cli TYPE [NAME=VALUE ...] [--vary NAME] [--synthesize RFNAME=VALUE]
//                [--schematic | --circuit] [--json] [--field-check] [--solver closed|field]
//                [--sweep NAME=FROM:TO:N[:log]] [--touchstone FILE]
//                [--rlgc] [--spice FILE] [--mixed-mode FILE] [--port-order ring|pairs] [--z0 OHMS]
//   linecalc-cli arbitrary --definition FILE [f=VALUE] [L=VALUE] [--json]
//
// Exit status: 0 success, 1 a message of the model instead of a result (also a
// waveguide below cut-off: the message goes to stderr, its quantities are null in --json),
// 2 bad command line (unknown type, name or unit, a value that is not a number or outside
// its range, an unreadable definition file, --synthesize for a type without synthesis),
// 3 a synthesis that did not reach its target, also an angle of 0 or below (the results
// show what the geometry gives),
// 4 an output file that cannot be written (an old file of that name is kept).

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "arbitraryline.h"
#include "exportoptions.h"
#include "modelsection.h"
#include "rlgc.h"
#include "spicenetlist.h"
#include "headlessrowview.h"
#include "fieldcheck.h"
#include "fieldsolved.h"
#include "linesweep.h"
#include "linetypes.h"
#include "outputfile.h"
#include "transmissionline.h"

using namespace quantities;

namespace {

// Usage errors leave through fail(), which ends the process on the spot; the other codes are
// returned up to main. A missed synthesis is carried as a status while the run goes on to its
// output.
constexpr int exitModelMessage = 1;
constexpr int exitUsage = 2;
constexpr int exitSynthesisMissed = 3;
constexpr int exitWrite = 4;

// Definitions are a few kilobytes; anything beyond this is not one.
constexpr qint64 maxDefinitionBytes = 16 * 1024 * 1024;

// Names of the rows every line type shares; the model rows go by their shown names.
const char *const fixedNames[] = {"f", "er", "tand", "rho", "mur", "roughness"};

void write(FILE *f, const QString &s)
{
    // The named array owns the bytes during fwrite and supplies their count. That count can exceed
    // the length of the string, since a character such as the ohm sign takes two bytes in UTF-8.
    const QByteArray b = s.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), f);
}

// Never returns, which lets callers use a row index or a pointer right after a failed check
// without a return of their own. std::exit flushes stdio but does not unwind the stack, so locals
// such as the Session are not destroyed; do not call this where a destructor still has work to
// finish.
[[noreturn]] void fail(const QString &message)
{
    write(stderr, "linecalc-cli: " + message + "\n");
    std::exit(exitUsage);
}

// Strips the rich-text tags so that a shown name can be typed in a shell: a Z followed by a 0 in a
// subscript tag becomes "Z0". Row lookup, JSON keys and printed names go through here, so a change
// alters the accepted names together with the output.
QString withoutMarkup(const QString &name)
{
    static const QRegularExpression tag("<[^>]*>");
    QString s = name;
    s.remove(tag);
    return s.trimmed();
}

// Result names end in ": " in the window.
QString resultKey(const QString &name)
{
    // The trailing blank goes first, inside withoutMarkup, so that the colon is the last character
    // when it is tested: "Conductor Losses: " becomes "Conductor Losses:" and then "Conductor
    // Losses".
    QString s = withoutMarkup(name);
    if (s.endsWith(':'))
        s.chop(1);
    return s.trimmed();
}

// A value as the window's fields accept it: a finite number ("nan" and "inf" are not).
bool parseNumber(const QString &text, double *value = nullptr)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    ok = ok && std::isfinite(v);
    if (ok && value)
        *value = v;
    return ok;
}

// One model with the rows it reads and writes. The model is created with a pointer to this view,
// so a Session must stay where it is once the model exists, and view is declared before model so
// that it is destroyed after it. Names are resolved against the rows as currently shown, so
// setupGui() has to run before any lookup.
struct Session {
    HeadlessRowView view;
    std::unique_ptr<TransmissionLine> model;
    QString type;

    // Rows a user sees: the shared rows 0-5 and every model row with a visible, named field.
    bool rowShown(int row) const
    {
        if (!rows::exists(row))
            return false;
        const auto &p = view.parameters[row];
        // The shared rows are recognised by their index, so a hidden or empty name does not matter
        // for them. A model row needs a visible, non-empty name, because that name is the only way
        // to address it.
        return p.fieldVisible && (row < int(std::size(fixedNames)) || (p.nameVisible && !p.name.isEmpty()));
    }

    // The command-line name of a parameter row.
    QString rowName(int row) const
    {
        if (row < int(std::size(fixedNames)))
            return fixedNames[row];
        return withoutMarkup(view.parameters[row].name);
    }

    // Exact, case-sensitive search; the first shown row wins if two carry the same name. Hidden
    // rows are not found, so a name can be valid for one type and unknown for another. Callers
    // must test for -1 before using the result as an index.
    int findRow(const QString &name) const
    {
        for (int r = 0; r < rows::parameterCount; ++r)
            if (rowShown(r) && rowName(r) == name)
                return r;
        return -1;
    }

    // RF rows answer to their shown name and, for names like "Z_even = 2*Z_common", to the part before " = ".
    int findRf(const QString &name) const
    {
        for (int r = 0; r < rows::rfCount; ++r) {
            if (!view.rf[r].visible)
                continue;
            // section() returns the whole text when " = " is absent, so plain names pass the same
            // test. A row shown as "Z_even = 2*Z_common" answers to that text and to "Z_even", but
            // not to "2*Z_common".
            const QString shown = withoutMarkup(view.rf[r].name);
            if (shown == name || shown.section(" = ", 0, 0) == name)
                return r;
        }
        return -1;
    }

    // Gives the short forms that findRf accepts, so that the error text lists names the user can
    // type back.
    QString rfNames() const
    {
        QStringList names;
        for (int r = 0; r < rows::rfCount; ++r)
            if (view.rf[r].visible)
                names << withoutMarkup(view.rf[r].name).section(" = ", 0, 0);
        return names.join(", ");
    }

    QString parameterNames() const
    {
        QStringList names;
        for (int r = 0; r < rows::parameterCount; ++r)
            if (rowShown(r))
                names << rowName(r);
        return names.join(' ');
    }

    QString unitOf(int row) const
    {
        const auto &p = view.parameters[row];
        // Empty means that no unit is on show. checkRange relies on this to tell a dimension from
        // other rows, and the printouts use it to leave out the blank in front of the unit.
        if (p.unit < 0 || !p.unitVisible)
            return QString();
        return unitText(rows::unitKind(row), p.unit);
    }

    // Values no line can have give plausible-looking numbers or none (er = 0.5 gives Z0 = 0,
    // a negative frequency NaN losses): they are refused as a bad command line.
    void checkRange(int row, const QString &name, const QString &value) const
    {
        // Reads the stored row back instead of the typed text, so the test sees the value with its
        // unit applied; setValue therefore has to store number and unit first. For a dimension
        // given as -2mm the tested value is -0.002, which the default case refuses.
        const QString t = view.parameterText(row);
        const double v = rows::hasUnit(row) ? toSI(t, rows::unitKind(row), view.unitIndex(row)) : readNumber(t);
        const char *rule = nullptr;
        switch (row) {
        // Each test is phrased so that NaN fails it: a comparison with NaN is false, which selects
        // the rule text. Zero passes for loss tangent, resistivity, roughness and dimensions, but
        // not for frequency or permeability.
        case rows::frequency: rule = v > 0 ? nullptr : "greater than 0"; break;
        case rows::permittivity: rule = v >= 1 ? nullptr : "at least 1"; break;
        case rows::permeability: rule = v > 0 ? nullptr : "greater than 0"; break;
        case rows::lossTangent:
        case rows::resistivity:
        case rows::roughness: rule = v >= 0 ? nullptr : "at least 0"; break;
        default:
            // A dimension: a length row with its unit shown.
            if (!unitOf(row).isEmpty() && rows::unitKind(row) == LengthUnit && !(v >= 0))
                rule = "at least 0 (a negative dimension)";
        }
        if (rule)
            fail(QString("value '%1' of %2 must be %3").arg(value, name, rule));
    }

    // NAME=VALUE: VALUE is a number, optionally followed directly by one of the row's unit texts.
    void setValue(const QString &name, const QString &value)
    {
        const int row = findRow(name);
        if (row < 0)
            fail(QString("unknown parameter '%1' for %2 (parameters: %3)").arg(name, type, parameterNames()));
        // A bare number is taken in the unit the row has at the moment, either its default or one
        // set by an earlier argument: after L=5mm, L=7 means 7 mm.
        if (parseNumber(value)) {
            view.setParameterText(row, value);
            checkRange(row, name, value);
            return;
        }
        if (rows::hasUnit(row)) {
            const UnitKind kind = rows::unitKind(row);
            // Longest unit texts first, so that "mm" wins over "m" and "mile" over "m".
            int best = -1, bestLength = 0;
            QString bestNumber;
            // A unit counts only if the text in front of it is a number. For "5mm" the unit "m"
            // leaves "5m", which is none, while "mm" leaves "5" and is taken. Several spellings
            // can lead to the same index, and among matches of equal length the strict comparison
            // keeps the first.
            auto consider = [&](const QString &unit, int index) {
                if (unit.size() > bestLength && value.endsWith(unit) && parseNumber(value.chopped(unit.size()))) {
                    best = index;
                    bestLength = int(unit.size());
                    bestNumber = value.chopped(unit.size());
                }
            };
            for (int i = 0; i < unitCount(kind); ++i)
                for (const QString &spelling : unitSpellings(kind, i))
                    consider(spelling, i);
            if (best >= 0) {
                view.setParameterText(row, bestNumber);
                view.setUnitIndex(row, best);
                checkRange(row, name, value);
                return;
            }
        }
        if (!rows::hasUnit(row))
            fail(QString("value '%1' of %2 is not a number").arg(value, name));
        // A number followed by something: name the unit; otherwise the value itself.
        const QByteArray bytes = value.toUtf8();
        // The value is already refused here; strtod only helps to word the message. "5xyz" stops
        // at "xyz" and is reported as an unknown unit, "abc" converts nothing and is reported as
        // no number. The finiteness test sends texts that begin with nan or inf to the second
        // message. end points into bytes, which must stay alive until then.
        char *end = nullptr;
        const double prefix = std::strtod(bytes.constData(), &end);
        if (!value.isEmpty() && end != bytes.constData() && *end && std::isfinite(prefix))
            fail(QString("unknown unit '%1' for %2").arg(QString::fromUtf8(end), name));
        fail(QString("value '%1' of %2 is not a number").arg(value, name));
    }
};

// The command line as typed, checked for form only: names and values are resolved later against a
// model, because the type decides which rows exist. The lists keep the order of the arguments
// since their entries are applied in turn, so a parameter given twice ends with its last value.
struct Options {
    QString type;
    std::vector<std::pair<QString, QString>> values;
    QStringList vary;
    std::vector<std::pair<QString, QString>> synthesize;
    int schematic = -1; // -1 none, 0 component only, 1 with test circuit
    bool json = false;
    bool list = false;
    QString definition;
    bool hasDefinition = false;
    QString sweep;
    QString touchstone;
    bool fieldCheck = false;
    bool fieldSolver = false; // --solver field: results from the field solution
    lineexport::ExportOptions exports;
};

// The lines on the export options come from lineexport, which also parses these options, so a new
// export option needs no change here.
void usage()
{
    write(stderr, "usage: linecalc-cli --list\n"
                  "       linecalc-cli TYPE [NAME=VALUE ...] [--vary NAME] [--synthesize RFNAME=VALUE]\n"
                  "                    [--schematic | --circuit] [--json] [--field-check] [--solver closed|field]\n"
                  "                    [--sweep NAME=FROM:TO:N[:log]] [--touchstone FILE]\n");
    write(stderr, lineexport::usageText);
    write(stderr, "       linecalc-cli arbitrary --definition FILE [f=VALUE] [L=VALUE] [--json]\n");
    write(stderr, lineexport::helpText);
}

// Goes through the arguments once and checks combinations afterwards, so the order of the options
// does not matter to those checks. A violation ends the process in fail(), so callers need no
// error path. --list returns ahead of these checks because it needs neither a type nor an output.
Options parseArguments(int argc, char **argv)
{
    Options o;
    if (argc < 2) {
        usage();
        std::exit(exitUsage);
    }
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromUtf8(argv[i]);
        // Consumes the option's argument by advancing the loop's own index, so each call takes one
        // more argument off the command line. The argument is taken as it stands, even if it
        // begins with dashes.
        auto next = [&]() -> QString {
            if (i + 1 >= argc)
                fail(QString("option %1 needs an argument").arg(a));
            return QString::fromUtf8(argv[++i]);
        };
        if (a == "--list") {
            o.list = true;
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--schematic" || a == "--circuit") {
            // A stored -1 means that neither option was given yet, so repeating the same one is
            // accepted and only the other kind is refused.
            const int kind = a == "--circuit" ? 1 : 0;
            if (o.schematic >= 0 && o.schematic != kind)
                fail("--schematic and --circuit exclude each other");
            o.schematic = kind;
        } else if (a == "--vary") {
            o.vary << next();
        } else if (a == "--synthesize") {
            const QString s = next();
            // Splits at the last equals sign because a shown RF name can contain one itself:
            // "Z_even = 2*Z_common=50" gives the name "Z_even = 2*Z_common" and the value "50".
            // Position 0 means an empty name, -1 no sign at all.
            const qsizetype eq = s.lastIndexOf('=');
            if (eq <= 0)
                fail(QString("--synthesize needs RFNAME=VALUE, not '%1'").arg(s));
            o.synthesize.emplace_back(s.left(eq).trimmed(), s.mid(eq + 1));
        } else if (a == "--sweep") {
            if (!o.sweep.isEmpty())
                fail("only one --sweep is possible");
            o.sweep = next();
        } else if (a == "--touchstone") {
            o.touchstone = next();
            if (o.touchstone.isEmpty())
                fail("--touchstone needs a file name");
        } else if (a == "--field-check") {
            o.fieldCheck = true;
        } else if (a == "--solver") {
            const QString solver = next();
            if (solver != "closed" && solver != "field")
                fail(QString("--solver needs closed or field, not '%1'").arg(solver));
            o.fieldSolver = solver == "field";
        } else if (a == "--definition") {
            o.definition = next();
            o.hasDefinition = true;
        } else if (a == "--help" || a == "-h") {
            usage();
            std::exit(0);
        } else if (QString why; lineexport::parseOption(a, next, o.exports, &why)) {
            // An export option with a bad argument also lands here, and the reason tells it from a
            // good one. This branch must stay ahead of the next, which refuses whatever else
            // begins with two dashes.
            if (!why.isEmpty())
                fail(why);
        } else if (a.startsWith("--")) {
            fail(QString("unknown option '%1'").arg(a));
        } else if (o.type.isEmpty() && !a.contains('=')) {
            // Only the first bare word is the type. A second one falls through to the NAME=VALUE
            // branch and is refused there for its missing equals sign.
            o.type = a;
        } else {
            const qsizetype eq = a.indexOf('=');
            if (eq <= 0)
                fail(QString("expected NAME=VALUE, not '%1'").arg(a));
            o.values.emplace_back(a.left(eq), a.mid(eq + 1));
        }
    }
    if (o.list)
        return o;
    if (o.type.isEmpty())
        fail("no line type given (see --list)");
    if (o.json && o.schematic >= 0)
        fail("--json cannot be combined with --schematic or --circuit");
    if (o.schematic >= 0 && (!o.sweep.isEmpty() || !o.touchstone.isEmpty() || o.fieldCheck))
        fail("--schematic and --circuit cannot be combined with --sweep, --touchstone or --field-check");
    if (const QString why = lineexport::checkCombination(o.exports, !o.touchstone.isEmpty(), o.schematic >= 0,
                                                         o.fieldCheck, o.fieldSolver);
        !why.isEmpty())
        fail(why);
    return o;
}

// Escapes what JSON forbids inside a string: the quote, the backslash and the control characters
// below 0x20, the less common ones as four hex digits (code 1 gives 0001). Other characters are
// copied unchanged, surrogate pairs included since both halves keep their order, and become UTF-8
// in write().
QString jsonString(const QString &s)
{
    QString out = "\"";
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c.unicode() < 0x20)
                out += QString("\\u%1").arg(int(c.unicode()), 4, 16, QChar('0'));
            else
                out += c;
        }
    }
    return out + "\"";
}

// Full double precision; JSON has no NaN or infinity, so those become null.
QString jsonNumber(double x)
{
    if (!std::isfinite(x))
        return "null";
    // Shortest text that reads back to the same double.
    char buf[40];
    // Without a precision, to_chars needs at most 24 characters for a double, so the buffer is
    // large enough and the error code is not looked at. It does not depend on the locale and does
    // not terminate the text, hence the explicit length below.
    const auto end = std::to_chars(buf, buf + sizeof buf, x).ptr;
    return QString::fromLatin1(buf, end - buf);
}

using Entries = std::vector<std::pair<QString, QString>>; // key, already encoded JSON value

// Values go in verbatim, so each must already be JSON text; only the keys are encoded here.
// Entries keep their order and equal keys are not merged. indent is the indentation of the closing
// brace, so a nested object is encoded beforehand with two blanks more than its parent.
QString jsonObject(const Entries &entries, const QString &indent)
{
    if (entries.empty())
        return "{}";
    QStringList lines;
    for (const auto &[k, v] : entries)
        lines << indent + "  " + jsonString(k) + ": " + v;
    return "{\n" + lines.join(",\n") + "\n" + indent + "}";
}

// The rows an impedance synthesis of the type writes, found by running one at the
// type's defaults (with `choice` chosen, when it is a choice row).
QStringList synthesizedRows(const LineType &t, int choice = -1)
{
    // The trial runs in a session of its own, so it leaves the rows of the user's model alone.
    Session s;
    s.model = t.create(&s.view);
    s.model->setupGui();
    if (!s.model->canSynthesize())
        return {};
    if (choice >= 0)
        s.view.setChoiceChecked(choice, true);
    s.model->calculate();
    if (!s.model->resultMessage().isEmpty()) { // the waveguide at 1 GHz: below its cut-off
        s.view.setParameterText(rows::frequency, "100");
        s.model->calculate();
    }
    // Rows are found by comparing texts, so a dimension is listed only if its shown text moves.
    // The targets set below therefore have to differ from the present impedances: 50 in the first
    // row becomes 52.5.
    QStringList before;
    for (const auto &p : s.view.parameters)
        before << p.text;
    // A little more impedance (and, for a pair, the odd mode a little less coupled).
    s.view.setRfText(rows::zEven, QString::number(readNumber(s.view.rf[rows::zEven].text) * 1.05, 'g', 6));
    if (s.model->isCoupled())
        s.view.setRfText(rows::zOdd, QString::number(readNumber(s.view.rf[rows::zOdd].text) * 1.02, 'g', 6));
    s.model->synthesizeFrom(rows::z0);
    QStringList names;
    for (int r = rows::property1; r <= rows::dimension3; ++r)
        if (rows::exists(r) && s.view.parameters[r].text != before[r])
            names << s.rowName(r);
    return names;
}

// Which impedance rows synthesise which dimensions; the angle rows set the length L.
QString synthesisText(const LineType &t, const Session &s)
{
    QStringList impedance, angle;
    for (int r = 0; r < rows::rfCount; ++r) {
        if (!s.view.rf[r].visible)
            continue;
        // The row index zOdd is an impedance for a coupled model only; for the other models the
        // row at that index is listed with the angles.
        const QString name = withoutMarkup(s.view.rf[r].name).section(" = ", 0, 0);
        (r == rows::z0 || (r == rows::zOdd && s.model->isCoupled()) ? impedance : angle) << name;
    }
    QStringList parts;
    if (s.model->canSynthesize()) {
        // Each dimension with a choice on show is tried as the chosen one, and the outcomes are
        // joined by "or"; a type without choices gets a single trial. Rows that change together in
        // one trial are joined by "and".
        QStringList alternatives;
        for (int r = rows::dimension1; r <= rows::dimension3; ++r)
            if (s.view.parameters[r].choiceVisible) {
                const QStringList rowsWritten = synthesizedRows(t, r);
                if (!rowsWritten.isEmpty())
                    alternatives << rowsWritten.join(" and ");
            }
        if (alternatives.isEmpty())
            alternatives << synthesizedRows(t).join(" and ");
        parts << impedance.join(" and ") + " (" + alternatives.join(" or ") + ")";
    }
    if (!angle.isEmpty())
        parts << angle.join(", ") + " (L)";
    return parts.join(", ");
}

int listTypes()
{
    // Each type gets a fresh session, and its names are read from the rows that setupGui() fills,
    // so no separate list of names has to be kept in step. synthesisText runs trial calculations,
    // which makes this more than a table lookup.
    for (const LineType &t : lineTypes()) {
        Session s;
        s.model = t.create(&s.view);
        s.model->setupGui();
        write(stdout, QString("%1: %2; synthesize: %3\n").arg(t.name, s.parameterNames(), synthesisText(t, s)));
    }
    return 0;
}

// The total loss over the line, beside it per metre: conductor (with roughness) and dielectric.
void writeTotalLoss(const TransmissionLine &m)
{
    constexpr double dBPerNeper = 8.685889638065037;
    // alpha is in Np/m. With 0.1 Np/m and a length of 0.05 m, lossText receives 0.0434 dB for the
    // whole line and the brackets show 0.868589 dB/m.
    auto line = [&](const QString &name, double alpha) {
        write(stdout, QString("%1: %2 (%3 dB/m)\n")
                          .arg(name, TransmissionLine::lossText(alpha * dBPerNeper * m.length),
                               QString::number(alpha * dBPerNeper, 'g', 6)));
    };
    // K scales the conductor term alone; the dielectric term is added as it is. A coupled line has
    // separate members for its even and odd modes, so each mode gets its own total.
    const double K = m.roughnessFactor();
    if (m.isCoupled()) {
        line("Total Losses even (conductor + dielectric)", m.alphaCEven * K + m.alphaDEven);
        line("Total Losses odd (conductor + dielectric)", m.alphaCOdd * K + m.alphaDOdd);
    } else {
        // Radiation (the microstrip's row) is not part of it: the name says so.
        line("Total Losses (conductor + dielectric)", m.alphaC * K + m.alphaD);
    }
}

// Shows what the view and the model hold at the moment of the call, so calculate() and any
// synthesis have to be finished before. Text goes out line by line in row order, while JSON is
// collected first and written as one object. border is set only when main has solved an arbitrary
// cross section.
void printResults(const Session &s, const QString &type, std::optional<double> border, bool json)
{
    const HeadlessRowView &v = s.view;
    if (!json) {
        for (int r = 0; r < rows::parameterCount; ++r) {
            if (!s.rowShown(r))
                continue;
            const QString unit = s.unitOf(r);
            write(stdout, QString("%1: %2%3\n")
                              .arg(withoutMarkup(v.parameters[r].name), v.parameters[r].text,
                                   unit.isEmpty() ? QString() : " " + unit));
        }
        const QString message = s.model->resultMessage();
        // A row that the model left empty shows the model's message in place of a number; a row
        // with text is printed normally even if there is a message.
        for (const auto &rf : v.rf)
            if (rf.visible)
                write(stdout, rf.text.isEmpty() && !message.isEmpty()
                                  ? QString("%1: %2\n").arg(withoutMarkup(rf.name), message)
                                  : QString("%1: %2 %3\n").arg(withoutMarkup(rf.name), rf.text, rf.unit));
        for (const auto &res : v.results)
            if (res.visible)
                write(stdout, QString("%1: %2\n").arg(resultKey(res.name), res.text));
        // A message stands in for a result, so no total is printed beside it.
        if (message.isEmpty())
            writeTotalLoss(*s.model);
        if (border)
            write(stdout, QString("Border potential: %1\n").arg(QString::number(*border, 'g', 6)));
        return;
    }

    Entries parameters, rf, results, values;
    for (int r = 0; r < rows::parameterCount; ++r) {
        if (!s.rowShown(r))
            continue;
        const QString unit = s.unitOf(r);
        parameters.emplace_back(s.rowName(r), jsonString(v.parameters[r].text + (unit.isEmpty() ? "" : " " + unit)));
    }
    // These numbers are read from the shown text and so carry only its digits, null for an empty
    // row. The "values" object below takes the model's own numbers at full precision.
    for (const auto &row : v.rf)
        if (row.visible)
            rf.emplace_back(withoutMarkup(row.name), row.text.isEmpty() ? "null" : jsonNumber(readNumber(row.text)));
    for (const auto &res : v.results)
        if (res.visible)
            results.emplace_back(resultKey(res.name), jsonString(res.text));
    TransmissionLine::ValueList list;
    s.model->values(list);
    for (const auto &[name, x] : list)
        values.emplace_back(name, jsonNumber(x));

    Entries top = {{"type", jsonString(type)},
                   {"parameters", jsonObject(parameters, "  ")},
                   {"rf", jsonObject(rf, "  ")},
                   {"results", jsonObject(results, "  ")},
                   {"values", jsonObject(values, "  ")}};
    if (border)
        top.emplace_back("border", jsonNumber(*border));
    if (const QString message = s.model->resultMessage(); !message.isEmpty())
        top.emplace_back("message", jsonString(message));
    write(stdout, jsonObject(top, "") + "\n");
}

// --field-check: the closed form against the boundary element solution of the same cross section.
int runFieldCheck(Session &s, bool json)
{
    // A type that cannot be solved is a usage error, a failure of the solver a model message; both
    // leave before anything is written to stdout.
    if (!fieldcheck::supports(*s.model))
        fail(QString("%1 has no cross section for the field solver").arg(s.type));
    const fieldcheck::Check c = fieldcheck::run(*s.model);
    if (!c.error.isEmpty()) {
        write(stderr, "Field check: " + c.error + "\n");
        return exitModelMessage;
    }
    const QString ohm = QString::fromUtf8(" \u03a9");
    // Kinds: impedance, effective permittivity, conductor and dielectric loss (Np/m in
    // JSON, dB/m in the text).
    enum Kind { Impedance, Permittivity, ConductorLoss, DielectricLoss };
    struct Row {
        QString name, key;
        int mode;
        Kind kind;
    };
    struct Values {
        double field, closed, difference;
    };
    // mode is the index into the result arrays: 0 for the even or the only mode, 1 for the odd
    // mode. DielectricLoss leaves the switch and is served by the last return, so the lambda
    // returns a value on every path.
    auto valuesOf = [&c](const Row &r) {
        switch (r.kind) {
        case Impedance: return Values{c.z[r.mode], c.closedZ[r.mode], c.zDifference(r.mode)};
        case Permittivity: return Values{c.epsEff[r.mode], c.closedEpsEff[r.mode], c.epsDifference(r.mode)};
        case ConductorLoss: return Values{c.alphaC[r.mode], c.closedAlphaC[r.mode], c.alphaCDifference(r.mode)};
        case DielectricLoss: break;
        }
        return Values{c.alphaD[r.mode], c.closedAlphaD[r.mode], c.alphaDDifference(r.mode)};
    };
    std::vector<Row> rowsShown;
    if (c.coupled)
        rowsShown = {{"Z_even", "zEven", 0, Impedance},
                     {"Z_odd", "zOdd", 1, Impedance},
                     {QString::fromUtf8("\u03b5_r,eff,even"), "epsEffEven", 0, Permittivity},
                     {QString::fromUtf8("\u03b5_r,eff,odd"), "epsEffOdd", 1, Permittivity},
                     {"Conductor Losses even", "alphaCEven", 0, ConductorLoss},
                     {"Conductor Losses odd", "alphaCOdd", 1, ConductorLoss},
                     {"Dielectric Losses even", "alphaDEven", 0, DielectricLoss},
                     {"Dielectric Losses odd", "alphaDOdd", 1, DielectricLoss}};
    else
        rowsShown = {{"Z0", "z0", 0, Impedance},
                     {QString::fromUtf8("effective \u03b5r"), "epsEff", 0, Permittivity},
                     {"Conductor Losses", "alphaC", 0, ConductorLoss},
                     {"Dielectric Losses", "alphaD", 0, DielectricLoss}};
    // In JSON the border warning is a key of the object, while the text form sends it to stderr,
    // so a program reading the JSON need not watch a second stream.
    if (json) {
        Entries e = {{"type", jsonString(s.type)}, {"unknowns", QString::number(c.unknowns)},
                     {"border", jsonNumber(c.border)}, {"borderWarning", c.borderWarning ? "true" : "false"}};
        for (const Row &r : rowsShown) {
            const Values v = valuesOf(r);
            e.emplace_back(r.key, jsonObject({{"field", jsonNumber(v.field)},
                                              {"closedForm", jsonNumber(v.closed)},
                                              {"differencePercent", jsonNumber(v.difference)}},
                                             "    "));
        }
        e.emplace_back("definition", jsonString(c.definition));
        write(stdout, jsonObject({{"fieldCheck", jsonObject(e, "  ")}}, "") + "\n");
        return 0;
    }
    write(stdout, QString("Field check (boundary elements, %1 unknowns, quasi-static; losses at the line's "
                          "frequency):\n")
                      .arg(c.unknowns));
    for (const Row &r : rowsShown) {
        Values v = valuesOf(r);
        QString unit = r.kind == Impedance ? ohm : QString();
        if (r.kind == ConductorLoss || r.kind == DielectricLoss) {
            constexpr double dBPerNeper = 8.685889638065037;
            // v is a copy, so scaling it leaves the results of the check alone. The percentage is
            // not scaled, because a relative difference is the same in Np/m and dB/m.
            v.field *= dBPerNeper;
            v.closed *= dBPerNeper;
            unit = " dB/m";
        }
        // The five texts go into one arg() call, so a percent sign inside an inserted text cannot
        // be taken for a placeholder. The unit, %3, is used twice, and the final percent sign has
        // no digit behind it and is printed as it stands.
        write(stdout, QString("%1: field %2%3, closed form %4%3, difference %5 %\n")
                          .arg(r.name, QString::number(v.field, 'g', 6), unit, QString::number(v.closed, 'g', 6),
                               QString::number(v.difference, 'f', 2)));
    }
    write(stdout, QString("Border potential: %1\n").arg(QString::number(c.border, 'g', 3)));
    if (c.borderWarning)
        write(stderr, "Warning: the field reaches the border of the solved domain; the check may be inaccurate.\n");
    return 0;
}

// --sweep NAME=FROM:TO:N[:log]: FROM and TO as NAME=VALUE takes them, with or without unit.
linesweep::Range sweepRange(Session &s, const QString &text)
{
    const qsizetype eq = text.indexOf('=');
    // Without an equals sign, or with nothing in front of it, the list stays empty and the test
    // below refuses the text. f=1:10:4 gives three parts and f=1:10:4:log gives four; a fourth
    // part other than log is refused.
    const QStringList parts = eq > 0 ? text.mid(eq + 1).split(':') : QStringList();
    if (eq <= 0 || parts.size() < 3 || parts.size() > 4 || (parts.size() == 4 && parts[3] != "log"))
        fail(QString("--sweep needs NAME=FROM:TO:N or NAME=FROM:TO:N:log, not '%1'").arg(text));
    const QString name = text.left(eq);
    linesweep::Range range;
    range.row = s.findRow(name);
    if (range.row < 0)
        fail(QString("unknown parameter '%1' for %2 (parameters: %3)").arg(name, s.type, s.parameterNames()));
    // Both ends go through setValue, so they get the units and range checks of NAME=VALUE and are
    // read back in SI units. The row keeps its unit between the two calls: W=1mm:3:5 runs from
    // 0.001 to 0.003 m. Afterwards the row holds TO, so code that follows must not expect the
    // value from before.
    auto siValue = [&](const QString &value) {
        s.setValue(name, value);
        const QString t = s.view.parameterText(range.row);
        return rows::hasUnit(range.row) ? toSI(t, rows::unitKind(range.row), s.view.unitIndex(range.row)) : readNumber(t);
    };
    range.from = siValue(parts[0]);
    range.to = siValue(parts[1]);
    bool ok = false;
    range.count = parts[2].toInt(&ok);
    constexpr int maxPoints = 100000;
    if (!ok || range.count < 1 || range.count > maxPoints)
        fail(QString("the point count of --sweep must be 1 to %1, not '%2'").arg(maxPoints).arg(parts[2]));
    range.logarithmic = parts.size() == 4;
    // The product is positive only if both ends have the same sign and neither is zero, which
    // logarithmic spacing needs: 1 to 100 passes, 0 to 100 does not.
    if (range.logarithmic && !(range.from * range.to > 0))
        fail("a logarithmic sweep needs two ends of the same sign, neither zero");
    return range;
}

int runSweep(Session &s, const Options &o)
{
    linesweep::Range range;
    if (!o.sweep.isEmpty()) {
        range = sweepRange(s, o.sweep);
    } else {
        // Touchstone without a sweep: the one frequency of the rows.
        range.row = rows::frequency;
        // The frequency comes from the model's member and not from the row's text, because a range
        // holds SI values, as those of sweepRange do.
        range.from = range.to = s.model->frequency;
        range.count = 1;
    }
    if (!o.touchstone.isEmpty() && range.row != rows::frequency)
        fail("--touchstone needs a sweep over the frequency f");
    const std::vector<linesweep::Point> sweep = linesweep::run(*s.model, s.view, range);

    // The file is written before anything goes to stdout, so a failed write is not preceded by a
    // table. When --sweep is given as well, the table below shows the same points as the file.
    if (!o.touchstone.isEmpty()) {
        QString error;
        const QString text = linesweep::touchstone(sweep, true, 50.0, &error);
        if (text.isEmpty())
            fail(error);
        if (!outputfile::write(o.touchstone, text.toUtf8(), &error)) {
            write(stderr, QString("linecalc-cli: cannot write '%1' (%2); an old file of that name is kept\n")
                              .arg(o.touchstone, error));
            return exitWrite;
        }
        if (o.sweep.isEmpty())
            return 0;
    }

    const QString swept = s.rowName(range.row);
    if (!o.json) {
        // The same header as the window's CSV export.
        write(stdout, linesweep::csv(sweep, linesweep::sweptHeader(range.row, s.view.parameters[range.row].name)));
        return 0;
    }
    // Names and values are paired by index, so columnNames and columnValues must agree in order
    // and length. Each point becomes a complete JSON object on a line of its own; several points
    // are therefore to be read line by line and not as one document.
    const QStringList columns = linesweep::columnNames(s.model->isCoupled());
    for (const linesweep::Point &p : sweep) {
        const std::vector<double> v = linesweep::columnValues(p);
        QStringList items{jsonString(swept) + ": " + jsonNumber(p.value)};
        for (qsizetype i = 0; i < columns.size(); ++i)
            items << jsonString(columns[i]) + ": " + jsonNumber(v[size_t(i)]);
        write(stdout, "{" + items.join(", ") + "}\n");
    }
    return 0;
}

// The export options: the sweep of runSweep (or the one frequency of the rows), written
// as RLGC values, Touchstone files in either port order or mixed mode, a SPICE subcircuit.
int runExports(Session &s, const Options &o, int status)
{
    // status brings in a synthesis missed earlier and is handed back unless a later failure sets
    // its own code. The combination checks below come before the sweep, so a refused command line
    // costs no calculation and leaves no file behind.
    const lineexport::ExportOptions &x = o.exports;
    linesweep::Range range;
    if (!o.sweep.isEmpty()) {
        range = sweepRange(s, o.sweep);
    } else {
        range.row = rows::frequency;
        range.from = range.to = s.model->frequency;
        range.count = 1;
    }
    // The file formats are written over frequency, so only the RLGC printout may sweep another
    // row, such as a dimension.
    const bool files = !o.touchstone.isEmpty() || !x.mixedMode.isEmpty() || !x.spice.isEmpty();
    if (files && range.row != rows::frequency)
        fail("--touchstone, --mixed-mode and --spice need a sweep over the frequency f");
    if (!s.model->isCoupled() && (x.portOrder == lineexport::PortOrder::Pairs || !x.mixedMode.isEmpty()))
        fail(QString("--port-order pairs and --mixed-mode need a coupled line, not %1").arg(s.type));
    // points and sweep hold the same sweep in two forms and are paired by index further down: the
    // swept value is taken from points, the line constants from sweep.
    const std::vector<linesweep::Point> points = linesweep::run(*s.model, s.view, range);
    const std::vector<lineexport::Section> sweep = lineexport::sectionsOf(points);

    // Reports a failed write itself, so callers only have to turn false into the exit status.
    auto save = [](const QString &file, const QString &text) {
        QString error;
        if (outputfile::write(file, text.toUtf8(), &error))
            return true;
        write(stderr, QString("linecalc-cli: cannot write '%1' (%2); an old file of that name is kept\n").arg(file, error));
        return false;
    };
    auto touchstone = [&](bool mixed) {
        // The ring route is given no place for a reason, so an empty text from it leaves error
        // empty and the general message is used; the other route supplies its own. Mixed mode
        // takes the second route for either port order.
        std::string error;
        // Ring order is the file linecalc has always written.
        const QString text = !mixed && x.portOrder == lineexport::PortOrder::Ring
                                 ? linesweep::touchstone(points, true, x.z0, nullptr)
                                 : QString::fromStdString(lineexport::touchstoneText(sweep, x.z0, x.portOrder, mixed, &error));
        if (text.isEmpty())
            fail(error.empty() ? QString("no S-parameters to write") : QString::fromStdString(error));
        return text;
    };
    // The file name is tested first, so the text is built only when it is wanted. A failed save
    // ends the run before the next file, and files written up to then stay.
    if (!o.touchstone.isEmpty() && !save(o.touchstone, touchstone(false)))
        return exitWrite;
    if (!x.mixedMode.isEmpty() && !save(x.mixedMode, touchstone(true)))
        return exitWrite;

    if (x.rlgc) {
        const QString swept = s.rowName(range.row);
        // One frequency: a model message (a waveguide below cut-off) as with the results.
        const QString message = s.model->resultMessage();
        // There are four forms: one frequency or a sweep, each as JSON or as text. A single
        // frequency gives one indented object with the type and any message, while a JSON sweep
        // gives one object per line, as in runSweep.
        if (o.sweep.isEmpty() && o.json) {
            Entries top = {{"type", jsonString(s.type)},
                           {"frequency", jsonNumber(sweep.front().frequency)},
                           {"rlgc", lineexport::rlgcJson(sweep.front(), "  ")}};
            if (!message.isEmpty())
                top.emplace_back("message", jsonString(message));
            write(stdout, jsonObject(top, "") + "\n");
        } else if (o.sweep.isEmpty()) {
            write(stdout, lineexport::rlgcText(sweep.front()));
        } else if (o.json) {
            const QStringList columns = lineexport::rlgcColumns(s.model->isCoupled());
            for (size_t k = 0; k < sweep.size(); ++k) {
                const std::vector<double> v = lineexport::rlgcValues(sweep[k]);
                QStringList items{jsonString(swept) + ": " + jsonNumber(points[k].value)};
                for (qsizetype i = 0; i < columns.size(); ++i)
                    items << jsonString(columns[i]) + ": " + jsonNumber(v[size_t(i)]);
                write(stdout, "{" + items.join(", ") + "}\n");
            }
        } else {
            const QString header = linesweep::sweptHeader(range.row, s.view.parameters[range.row].name);
            QString text = header + "," + lineexport::rlgcColumns(s.model->isCoupled()).join(',') + "\n";
            for (size_t i = 0; i < sweep.size(); ++i) {
                // The swept value gets more digits than the results, to keep closely spaced points
                // apart: with 9 digits, 1000000001 and 1000000002 would print alike.
                QStringList cells{QString::number(points[i].value, 'g', 12)};
                for (const double v : lineexport::rlgcValues(sweep[i]))
                    cells << QString::number(v, 'g', 9);
                text += cells.join(',') + "\n";
            }
            write(stdout, text);
        }
        // The message sets the exit status only if nothing was missed before, so a failed
        // synthesis keeps its own code.
        if (o.sweep.isEmpty() && !message.isEmpty()) {
            write(stderr, message + "\n");
            if (status == 0)
                status = exitModelMessage;
        }
    }

    if (!x.spice.isEmpty()) {
        // The ladder follows the losses over the band: the model at frequencies across it.
        const std::vector<double> f = lineexport::spiceSampleFrequencies(points.front().frequency, points.back().frequency);
        // The samples are calculated anew over a logarithmic range that takes its ends and its
        // point count from f. Only the first and last frequency of the sweep enter, so the netlist
        // does not depend on the point count given to --sweep.
        const linesweep::Range band{rows::frequency, f.front(), f.back(), int(f.size()), true};
        const std::vector<lineexport::Section> samples = lineexport::sectionsOf(linesweep::run(*s.model, s.view, band));
        std::string error;
        const std::string netlist = lineexport::spiceNetlist(samples, x.portOrder, s.type.toStdString(), &error);
        if (netlist.empty()) {
            write(stderr, "linecalc-cli: " + QString::fromStdString(error) + "\n");
            return exitModelMessage;
        }
        if (!save(x.spice, QString::fromStdString(netlist)))
            return exitWrite;
    }

    // Without --rlgc a sweep prints what it always prints.
    if (!x.rlgc && !o.sweep.isEmpty()) {
        // The Touchstone name is dropped from the copy because that file is already written;
        // runSweep would write it a second time, and with 50 ohm in place of --z0. The sweep
        // itself is read from the option and run once more.
        Options rest = o;
        rest.touchstone.clear();
        const int swept = runSweep(s, rest);
        return swept != 0 ? swept : status;
    }
    return status;
}

} // namespace

// Resolves the type, fills the rows, calculates, then synthesises, and ends in an output branch:
// schematic, exports, field check, sweep or plain results. Each stage works on what the one before
// left in the Session, so their order is fixed. status remembers a missed synthesis along the way.
int main(int argc, char **argv)
{
    const Options o = parseArguments(argc, argv);
    if (o.list)
        return listTypes();

    const LineType *type = nullptr;
    QStringList known;
    // The pointer kept here stays valid because lineTypes() returns a static table. The names are
    // gathered in the same pass for the error text.
    for (const LineType &t : lineTypes()) {
        known << t.name;
        if (o.type == t.name)
            type = &t;
    }
    if (!type)
        fail(QString("unknown line type '%1' (known: %2)").arg(o.type, known.join(", ")));

    Session s;
    s.type = o.type;
    s.model = type->create(&s.view);
    // Null for every other type, and from here on the switch for whatever concerns the definition,
    // the mesh and the border value. It does not own the model; the Session does.
    auto *arbitrary = dynamic_cast<ArbitraryLine *>(s.model.get());
    if (o.hasDefinition && !arbitrary)
        fail(QString("--definition belongs to the arbitrary line, not to %1").arg(o.type));
    if (arbitrary && !o.hasDefinition)
        fail("the arbitrary line needs --definition FILE");

    QString definitionText;
    if (arbitrary) {
        // A device, a pipe or a folder is no definition (reading /dev/zero would never end).
        const QFileInfo info(o.definition);
        if (!info.exists())
            fail(QString("definition file '%1' does not exist").arg(o.definition));
        if (!info.isFile())
            fail(QString("definition file '%1' is not a regular file").arg(o.definition));
        if (info.size() > maxDefinitionBytes)
            fail(QString("definition file '%1' is larger than %2 MB").arg(o.definition).arg(maxDefinitionBytes >> 20));
        QFile file(o.definition);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            fail(QString("cannot read definition file '%1'").arg(o.definition));
        // The size was tested before the file was opened, so the read carries a bound of its own.
        definitionText = QString::fromUtf8(file.read(maxDefinitionBytes + 1));
    }

    // This has to come before the first lookup, since findRow sees only rows that are shown and
    // named. The values then go in before calculate(), so that it works with them.
    s.model->setupGui();
    for (const auto &[name, value] : o.values)
        s.setValue(name, value);
    for (const QString &name : o.vary) {
        // synthesizedRows runs a whole trial synthesis, so the cheap tests stand in front of it,
        // and row must be known to be non-negative before it indexes the view. Only a name that is
        // neither varied anyway nor open to choice is refused.
        const int row = s.findRow(name);
        // A dimension the type always varies (the microstrip's W) needs no choice.
        if (row >= 0 && !s.view.parameters[row].choiceVisible && synthesizedRows(*type).contains(name))
            continue;
        if (row < 0 || !rows::hasChoice(row) || !s.view.parameters[row].choiceVisible)
            fail(QString("'%1' is not a dimension that %2 can vary").arg(name, o.type));
        s.view.setChoiceChecked(row, true);
    }
    std::optional<double> border;
    fieldsolved::Mode fieldMode;
    if (o.fieldSolver) {
        // Refused here, ahead of calculate(), because the field solution needs a cross section of
        // a supported type and applies to the one set of results only.
        if (arbitrary || !fieldsolved::Mode::supports(*s.model))
            fail(QString("%1 has no cross section for the field solver").arg(o.type));
        if (!o.sweep.isEmpty() || !o.touchstone.isEmpty())
            fail("--solver field cannot be combined with --sweep or --touchstone (they sweep the closed form)");
    }
    s.model->calculate();
    if (o.fieldSolver) {
        // apply() replaces results that calculate() has written, so it must follow that call. A
        // message means that the closed form's results are still in place, and the run stops
        // instead of printing them as field-solved.
        const QString message = fieldMode.apply(*s.model);
        if (!message.isEmpty()) {
            write(stderr, "Field solver: " + message + "\n");
            return exitModelMessage;
        }
    }
    if (arbitrary) {
        // The window's Calculate button: full parse, mesh, display form, solve.
        const QString message = arbitrary->parseDefinition(definitionText, false);
        if (!message.isEmpty()) {
            write(stderr, message + "\n");
            return exitModelMessage;
        }
        // The mesh is built from the parsed definition and solve() works on the mesh, so a parse
        // error has to stop the run before this point.
        arbitrary->buildMesh();
        // A visible angleEven row marks the differential layout. The rows are laid out again only
        // if that disagrees with the model.
        if (arbitrary->isDifferential != s.view.isRfVisible(rows::angleEven))
            arbitrary->setupGui();
        border = arbitrary->solve();
        if (!arbitrary->calculationError.isEmpty()) {
            write(stderr, arbitrary->calculationError + "\n");
            return exitModelMessage;
        }
        // The warning shows by how much the limit is exceeded: a border value of 0.25 is reported
        // as 0.07. The run goes on, and printResults shows the full value.
        if (*border - 0.18 > 0)
            write(stderr, QString("Warning: Signal conductor too close to boundary. Result may be inaccurate. (%1)\n")
                              .arg(QString::number(*border - 0.18, 'g', 6)));
    }

    // RF rows are looked up only now: a solved differential cross section shows the mode rows.
    int status = 0;
    // Requests run in the order given, each on the geometry the one before it left. Nothing in the
    // loop sets status back to 0, so one miss marks the run even if a later request succeeds.
    for (const auto &[name, value] : o.synthesize) {
        const int row = s.findRf(name);
        if (row < 0)
            fail(QString("unknown RF row '%1' for %2 (RF rows: %3)").arg(name, o.type, s.rfNames()));
        if (!parseNumber(value))
            fail(QString("value '%1' of %2 is not a number").arg(value, name));
        // Angle rows only set the length; impedance rows need a synthesis of the model.
        const bool impedanceRow = row == rows::z0 || (row == rows::zOdd && s.model->isCoupled());
        if (impedanceRow && !s.model->canSynthesize())
            fail(QString("%1 has no synthesis: its impedance comes from the geometry").arg(o.type));
        if (!impedanceRow && !(value.toDouble() > 0)) {
            // The length for it would be zero or negative: the length row stays.
            write(stderr, QString("Warning: No usable length for the angle %1; the length is unchanged\n").arg(value));
            status = exitSynthesisMissed;
            continue;
        }
        // The synthesis calls receive only the row number and take the target from the view, so
        // the text has to be stored first.
        s.view.setRfText(row, value);
        // A copy, because both sources hand out their own outcome and the status may be changed
        // below without touching theirs.
        SynthesisOutcome outcome;
        if (o.fieldSolver) {
            outcome = fieldMode.synthesizeFrom(*s.model, row);
        } else {
            s.model->synthesizeFrom(row);
            outcome = s.model->synthesisOutcome();
        }
        // The models' tolerance is absolute: a target of 1e-9 ohm counts as reached by a
        // 17 km wide strip that gives 7e-6 ohm. Far from the target relatively is missed too.
        if (outcome.status == SynthesisOutcome::Reached)
            for (int i = 0; i < (outcome.coupled ? 2 : 1); ++i)
                if (!(std::fabs(outcome.reached[i] - outcome.wanted[i]) <= 1e-3 * std::fabs(outcome.wanted[i])))
                    outcome.status = SynthesisOutcome::NotReached;
        // By now a target missed by more than 0.1 percent counts as failed too: with 50 ohm
        // wanted, 50.04 passes and 50.06 does not. A reached value of NaN fails the comparison
        // above and is treated as missed.
        if (outcome.failed()) {
            write(stderr, "Warning: " + TransmissionLine::synthesisMessage(outcome) + "\n");
            // The loop below uses one index for both sides: entry 0 of the outcome goes into RF
            // row 0 and, for a coupled line, entry 1 into row 1. Renumbering those rows would
            // break it.
            status = exitSynthesisMissed;
            // The output shows what the geometry gives, not the wanted value.
            for (int i = 0; i < (outcome.coupled ? 2 : 1); ++i)
                s.view.setRfText(i, QString::number(outcome.reached[i], 'g', 6));
        }
    }

    if (o.schematic >= 0) {
        // The result is either a document, which begins with an opening angle bracket, or a
        // message in plain words; the first character decides between them. The argument is true
        // for --circuit, which adds the test circuit.
        const QString doc = s.model->createSchematic(o.schematic == 1);
        if (!doc.startsWith('<')) {
            write(stderr, doc + "\n");
            return exitModelMessage;
        }
        write(stdout, doc);
        return 0;
    }

    // This stands before the sweep branch because runExports deals with --sweep and --touchstone
    // itself.
    if (o.exports.active())
        return runExports(s, o, status);
    if (o.fieldCheck) {
        // A failed check ends the run with its own code, ahead of status. After a good one the run
        // goes on only if a sweep or a Touchstone file was asked for; the plain results are not
        // printed.
        const int checked = runFieldCheck(s, o.json);
        if (checked != 0)
            return checked;
        if (o.sweep.isEmpty() && o.touchstone.isEmpty())
            return status;
    }
    if (!o.sweep.isEmpty() || !o.touchstone.isEmpty()) {
        const int swept = runSweep(s, o);
        return swept != 0 ? swept : status;
    }
    printResults(s, o.type, border, o.json);
    // The results are printed even when there is a message, which is repeated on stderr for
    // scripts that read only stdout as data. A missed synthesis takes precedence over it in the
    // exit status.
    if (const QString message = s.model->resultMessage(); !message.isEmpty()) {
        write(stderr, message + "\n");
        return status != 0 ? status : exitModelMessage;
    }
    return status;
}
