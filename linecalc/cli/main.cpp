// linecalc-cli: the calculator's line models from the command line, over the
// same row view the window uses, so that the output matches the window.
//
//   linecalc-cli --list
//   linecalc-cli TYPE [NAME=VALUE ...] [--vary NAME] [--synthesize RFNAME=VALUE]
//                [--schematic | --circuit] [--json] [--field-check]
//                [--sweep NAME=FROM:TO:N[:log]] [--touchstone FILE]
//   linecalc-cli arbitrary --definition FILE [f=VALUE] [L=VALUE] [--json]
//
// Exit status: 0 success, 1 a message of the model instead of a result,
// 2 bad command line (unknown type, name or unit, a value that is not a number,
// an unreadable definition file, --synthesize for a type without synthesis),
// 3 a synthesis that did not reach its target (the results show what the geometry gives),
// 4 an output file that cannot be written (an old file of that name is kept).

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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
#include "headlessrowview.h"
#include "fieldcheck.h"
#include "linesweep.h"
#include "linetypes.h"
#include "transmissionline.h"

using namespace quantities;

namespace {

constexpr int exitModelMessage = 1;
constexpr int exitUsage = 2;
constexpr int exitSynthesisMissed = 3;
constexpr int exitWrite = 4;

// Definitions are a few kilobytes; anything beyond this is not one.
constexpr qint64 maxDefinitionBytes = 16 * 1024 * 1024;

// Names of the rows every line type shares; the model rows go by their shown names.
const char *const fixedNames[] = {"f", "er", "tand", "rho", "mur", "roughness"};

// Puts out UTF-8 whatever the locale is, and goes by length, so a null character inside the text
// does not cut it short.
void write(FILE *f, const QString &s)
{
    const QByteArray b = s.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), f);
}

// Ends the process at once with status 2. As it never returns, callers need no return value after
// it, and code below a failed test can rely on the test. std::exit() does not run the destructors
// of local objects such as the Session in main().
[[noreturn]] void fail(const QString &message)
{
    write(stderr, "linecalc-cli: " + message + "\n");
    std::exit(exitUsage);
}

QString withoutMarkup(const QString &name)
{
    // Drops whatever stands between angle brackets, so that a name with subscript tags becomes
    // plain text that can be typed on a command line. Static, so the pattern is set up once.
    static const QRegularExpression tag("<[^>]*>");
    QString s = name;
    s.remove(tag);
    return s.trimmed();
}

// Result names end in ": " in the window.
QString resultKey(const QString &name)
{
    QString s = withoutMarkup(name);
    // The blank at the end is already gone: "Loss: " arrives here as "Loss:" and leaves as "Loss".
    // The last trim covers a blank before the colon.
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

// One line model together with the view it works on. The model is created with the address of
// view, so view is declared first: members are destroyed in reverse order and the model goes
// before it. For the same reason a Session must stay where it is once the model exists.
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
        // The shared rows skip the name test because rowName() takes their names from fixedNames
        // and not from the view.
        return p.fieldVisible && (row < int(std::size(fixedNames)) || (p.nameVisible && !p.name.isEmpty()));
    }

    // The command-line name of a parameter row.
    QString rowName(int row) const
    {
        if (row < int(std::size(fixedNames)))
            return fixedNames[row];
        return withoutMarkup(view.parameters[row].name);
    }

    // The match is exact, including upper and lower case. If two shown rows had the same name, the
    // lower row number would win. Hidden rows are not found, so they cannot be set from the
    // command line.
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
            const QString shown = withoutMarkup(view.rf[r].name);
            if (shown == name || shown.section(" = ", 0, 0) == name)
                return r;
        }
        return -1;
    }

    // Gives the short forms, the part before " = ", which findRf() accepts as well as the full
    // names.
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
        // Empty for a row without a unit and for one whose unit is hidden; the value is then
        // printed as a bare number.
        const auto &p = view.parameters[row];
        if (p.unit < 0 || !p.unitVisible)
            return QString();
        return unitText(rows::unitKind(row), p.unit);
    }

    // NAME=VALUE: VALUE is a number, optionally followed directly by one of the row's unit texts.
    void setValue(const QString &name, const QString &value)
    {
        // Rows are found by the names the view holds now, so the model's setupGui() must have run
        // before.
        const int row = findRow(name);
        if (row < 0)
            fail(QString("unknown parameter '%1' for %2 (parameters: %3)").arg(name, type, parameterNames()));
        // A bare number keeps the unit the row has at the moment: after "W=2mm", "W=3" means 3 mm.
        // Sweep ranges depend on this too.
        if (parseNumber(value)) {
            view.setParameterText(row, value);
            return;
        }
        if (rows::hasUnit(row)) {
            const UnitKind kind = rows::unitKind(row);
            // Longest unit texts first, so that "mm" wins over "m" and "mile" over "m".
            int best = -1, bestLength = 0;
            QString bestNumber;
            // A unit counts only if what stands before it is a number. For "5mm" the unit "mm"
            // leaves "5" and fits, whereas "m" leaves "5m" and does not. Of units that fit, the
            // longest is kept, and of equal lengths the first.
            auto consider = [&](const QString &unit, int index) {
                if (unit.size() > bestLength && value.endsWith(unit) && parseNumber(value.chopped(unit.size()))) {
                    best = index;
                    bestLength = int(unit.size());
                    bestNumber = value.chopped(unit.size());
                }
            };
            for (int i = 0; i < unitCount(kind); ++i)
                consider(unitText(kind, i), i);
            // Two more spellings of the micrometre, plain "um" and the one with the Greek letter
            // mu (U+03BC); both lead to the index of "um".
            if (kind == LengthUnit) {
                consider("um", unitIndexOf(kind, "um"));
                consider(QString::fromUtf8("\u03bcm"), unitIndexOf(kind, "um"));
            }
            if (best >= 0) {
                view.setParameterText(row, bestNumber);
                view.setUnitIndex(row, best);
                return;
            }
        }
        if (!rows::hasUnit(row))
            fail(QString("value '%1' of %2 is not a number").arg(value, name));
        // A number followed by something: name the unit; otherwise the value itself.
        const QByteArray bytes = value.toUtf8();
        // The number at the front is read only to choose the message: "5foo" is reported as the
        // unknown unit 'foo', "foo" as not a number. "infmm" also counts as not a number, since
        // its front part is not finite.
        char *end = nullptr;
        const double prefix = std::strtod(bytes.constData(), &end);
        if (!value.isEmpty() && end != bytes.constData() && *end && std::isfinite(prefix))
            fail(QString("unknown unit '%1' for %2").arg(QString::fromUtf8(end), name));
        fail(QString("value '%1' of %2 is not a number").arg(value, name));
    }
};

// The arguments after parsing. values, vary and synthesize are lists in the order typed, not maps,
// so a name given twice is applied twice, and for NAME=VALUE the last one stays.
struct Options {
    QString type;
    std::vector<std::pair<QString, QString>> values;
    QStringList vary;
    std::vector<std::pair<QString, QString>> synthesize;
    int schematic = -1; // -1 none, 0 component only, 1 with test circuit
    bool json = false;
    bool list = false;
    QString definition;
    // Kept apart from the file name, so that an empty name still counts as given and is then
    // reported as a file that does not exist.
    bool hasDefinition = false;
    QString sweep;
    QString touchstone;
    bool fieldCheck = false;
};

void usage()
{
    write(stderr, "usage: linecalc-cli --list\n"
                  "       linecalc-cli TYPE [NAME=VALUE ...] [--vary NAME] [--synthesize RFNAME=VALUE]\n"
                  "                    [--schematic | --circuit] [--json] [--field-check]\n"
                  "                    [--sweep NAME=FROM:TO:N[:log]] [--touchstone FILE]\n"
                  "       linecalc-cli arbitrary --definition FILE [f=VALUE] [L=VALUE] [--json]\n");
}

// Checks only the form of the command line and which options go together. Parameter names, units
// and numbers need the rows of the model and are checked later, from main().
Options parseArguments(int argc, char **argv)
{
    Options o;
    if (argc < 2) {
        usage();
        std::exit(exitUsage);
    }
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromUtf8(argv[i]);
        // Moves i on, so that the loop does not meet the argument again. It takes whatever
        // follows, even a text that begins with "--".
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
            const int kind = a == "--circuit" ? 1 : 0;
            // Giving the same one of the two twice is accepted; only the mix is refused.
            if (o.schematic >= 0 && o.schematic != kind)
                fail("--schematic and --circuit exclude each other");
            o.schematic = kind;
        } else if (a == "--vary") {
            o.vary << next();
        } else if (a == "--synthesize") {
            const QString s = next();
            // Split at the last "=", because an RF name may contain one: "Z_even = 2*Z_common=100"
            // gives the name "Z_even = 2*Z_common" and the value "100". A position of 0 would mean
            // an empty name.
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
        } else if (a == "--field-check") {
            o.fieldCheck = true;
        } else if (a == "--definition") {
            o.definition = next();
            o.hasDefinition = true;
        } else if (a == "--help" || a == "-h") {
            usage();
            std::exit(0);
        } else if (a.startsWith("--")) {
            fail(QString("unknown option '%1'").arg(a));
        } else if (o.type.isEmpty() && !a.contains('=')) {
            // The first argument without "=" is the type, wherever it stands among the values. A
            // second one ends in the branch below, where indexOf() gives -1 and the message about
            // NAME=VALUE follows.
            o.type = a;
        } else {
            const qsizetype eq = a.indexOf('=');
            if (eq <= 0)
                fail(QString("expected NAME=VALUE, not '%1'").arg(a));
            o.values.emplace_back(a.left(eq), a.mid(eq + 1));
        }
    }
    // --list needs no type, so it returns before the checks below and the other options have no
    // effect.
    if (o.list)
        return o;
    if (o.type.isEmpty())
        fail("no line type given (see --list)");
    if (o.json && o.schematic >= 0)
        fail("--json cannot be combined with --schematic or --circuit");
    if (o.schematic >= 0 && (!o.sweep.isEmpty() || !o.touchstone.isEmpty() || o.fieldCheck))
        fail("--schematic and --circuit cannot be combined with --sweep, --touchstone or --field-check");
    return o;
}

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
            // JSON allows no raw control characters in a string. Those without a short form get
            // four hex digits, so code 1 ends in 0001. The rest is copied, non-ASCII text
            // included, as write() puts out UTF-8; the halves of a surrogate pair are added in
            // turn and stay together.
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
    // The shortest form of a double takes at most 24 characters, so the buffer is always large
    // enough and no error test is needed. to_chars() adds no terminating null, hence the explicit
    // length.
    const auto end = std::to_chars(buf, buf + sizeof buf, x).ptr;
    return QString::fromLatin1(buf, end - buf);
}

using Entries = std::vector<std::pair<QString, QString>>; // key, already encoded JSON value

// The values are put in as they are, so they must already be valid JSON; this is how objects are
// nested. indent is that of the closing brace, and members stand two blanks further in. The order
// is kept, and equal keys are not merged.
QString jsonObject(const Entries &entries, const QString &indent)
{
    if (entries.empty())
        return "{}";
    QStringList lines;
    for (const auto &[k, v] : entries)
        lines << indent + "  " + jsonString(k) + ": " + v;
    return "{\n" + lines.join(",\n") + "\n" + indent + "}";
}

int listTypes()
{
    for (const LineType &t : lineTypes()) {
        // A new Session for each type, so that no rows are left over from the type before.
        // setupGui() must come before the name lists, which are read from the view.
        Session s;
        s.model = t.create(&s.view);
        s.model->setupGui();
        write(stdout, QString("%1: %2; synthesize: %3\n").arg(t.name, s.parameterNames(), s.rfNames()));
    }
    return 0;
}

// The total loss over the line, beside it per metre: conductor (with roughness) and dielectric.
void writeTotalLoss(const TransmissionLine &m)
{
    // This is 20/ln(10), for an attenuation given in nepers per metre. With alpha = 0.1 and a
    // length of 0.05 m, lossText() gets 0.0434 dB and the bracket shows 0.868589 dB/m.
    constexpr double dBPerNeper = 8.685889638065037;
    auto line = [&](const QString &name, double alpha) {
        write(stdout, QString("%1: %2 (%3 dB/m)\n")
                          .arg(name, TransmissionLine::lossText(alpha * dBPerNeper * m.length),
                               QString::number(alpha * dBPerNeper, 'g', 6)));
    };
    // Roughness raises the conductor part only: K = 1.5, alphaC = 0.02 and alphaD = 0.01 give 0.03
    // + 0.01 = 0.04 Np/m.
    const double K = m.roughnessFactor();
    if (m.isCoupled()) {
        line("Total Losses even", m.alphaCEven * K + m.alphaDEven);
        line("Total Losses odd", m.alphaCOdd * K + m.alphaDOdd);
    } else {
        line("Total Losses", m.alphaC * K + m.alphaD);
    }
}

// Prints the visible rows only, in either form. The text form adds the total loss, the JSON form
// the model's own numbers under "values". border holds a value only if main() has solved an
// arbitrary line.
void printResults(const Session &s, const QString &type, std::optional<double> border, bool json)
{
    const HeadlessRowView &v = s.view;
    if (!json) {
        for (int r = 0; r < rows::parameterCount; ++r) {
            if (!s.rowShown(r))
                continue;
            const QString unit = s.unitOf(r);
            // All texts go into one arg() call, which replaces the markers in a single pass; a
            // "%1" inside a name or value is therefore not taken for a marker.
            write(stdout, QString("%1: %2%3\n")
                              .arg(withoutMarkup(v.parameters[r].name), v.parameters[r].text,
                                   unit.isEmpty() ? QString() : " " + unit));
        }
        for (const auto &rf : v.rf)
            if (rf.visible)
                write(stdout, QString("%1: %2 %3\n").arg(withoutMarkup(rf.name), rf.text, rf.unit));
        for (const auto &res : v.results)
            if (res.visible)
                write(stdout, QString("%1: %2\n").arg(resultKey(res.name), res.text));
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
        // The keys are the command-line names such as "er", so they can be used again as NAME; the
        // text form prints the names shown in the window instead.
        parameters.emplace_back(s.rowName(r), jsonString(v.parameters[r].text + (unit.isEmpty() ? "" : " " + unit)));
    }
    // The RF texts are turned back into numbers here, while parameters and results stay strings. A
    // value that is not finite becomes null.
    for (const auto &row : v.rf)
        if (row.visible)
            rf.emplace_back(withoutMarkup(row.name), jsonNumber(readNumber(row.text)));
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
    write(stdout, jsonObject(top, "") + "\n");
}

// --field-check: the closed form against the boundary element solution of the same cross section.
int runFieldCheck(Session &s, bool json)
{
    // Asked before the solver runs: an unsupported type is a usage error with status 2, whereas a
    // check that fails on the way gives status 1 below.
    if (!fieldcheck::supports(*s.model))
        fail(QString("%1 has no cross section for the field solver").arg(s.type));
    const fieldcheck::Check c = fieldcheck::run(*s.model);
    if (!c.error.isEmpty()) {
        write(stderr, "Field check: " + c.error + "\n");
        return exitModelMessage;
    }
    const QString ohm = QString::fromUtf8(" \u03a9");
    // One line of the comparison: name is for the text form and key for JSON. mode is the index
    // into the arrays of the check, 0 for the even or only mode and 1 for the odd one; impedance
    // chooses between impedance and permittivity.
    struct Row {
        QString name, key;
        int mode;
        bool impedance;
    };
    struct Values {
        double field, closed, difference;
    };
    auto valuesOf = [&c](const Row &r) {
        return r.impedance ? Values{c.z[r.mode], c.closedZ[r.mode], c.zDifference(r.mode)}
                           : Values{c.epsEff[r.mode], c.closedEpsEff[r.mode], c.epsDifference(r.mode)};
    };
    std::vector<Row> rowsShown;
    if (c.coupled)
        rowsShown = {{"Z_even", "zEven", 0, true},
                     {"Z_odd", "zOdd", 1, true},
                     {QString::fromUtf8("\u03b5_r,eff,even"), "epsEffEven", 0, false},
                     {QString::fromUtf8("\u03b5_r,eff,odd"), "epsEffOdd", 1, false}};
    else
        rowsShown = {{"Z0", "z0", 0, true}, {QString::fromUtf8("effective \u03b5r"), "epsEff", 0, false}};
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
        // This is a JSON document of its own. If --sweep is given too, the lines of the sweep
        // follow it on the same output.
        write(stdout, jsonObject({{"fieldCheck", jsonObject(e, "  ")}}, "") + "\n");
        return 0;
    }
    write(stdout, QString("Field check (boundary elements, %1 unknowns, quasi-static):\n").arg(c.unknowns));
    for (const Row &r : rowsShown) {
        const Values v = valuesOf(r);
        const QString unit = r.impedance ? ohm : QString();
        // %3 stands twice so that both values get the unit, which is empty for a permittivity. The
        // single % at the end has no digit after it and is printed as it is.
        write(stdout, QString("%1: field %2%3, closed form %4%3, difference %5 %\n")
                          .arg(r.name, QString::number(v.field, 'g', 6), unit, QString::number(v.closed, 'g', 6),
                               QString::number(v.difference, 'f', 2)));
    }
    write(stdout, QString("Border potential: %1\n").arg(QString::number(c.border, 'g', 3)));
    // Goes to stderr and leaves the status at 0, so the output can still be read by a program; in
    // JSON the same fact is the member "borderWarning".
    if (c.borderWarning)
        write(stderr, "Warning: the field reaches the border of the solved domain; the check may be inaccurate.\n");
    return 0;
}

// --sweep NAME=FROM:TO:N[:log]: FROM and TO as NAME=VALUE takes them, with or without unit.
linesweep::Range sweepRange(Session &s, const QString &text)
{
    const qsizetype eq = text.indexOf('=');
    // "f=1GHz:10GHz:5:log" gives the name f and four parts. With three parts the spacing is not
    // logarithmic, and a fourth part other than "log" is refused. Without a name before "=" the
    // list stays empty.
    const QStringList parts = eq > 0 ? text.mid(eq + 1).split(':') : QStringList();
    if (eq <= 0 || parts.size() < 3 || parts.size() > 4 || (parts.size() == 4 && parts[3] != "log"))
        fail(QString("--sweep needs NAME=FROM:TO:N or NAME=FROM:TO:N:log, not '%1'").arg(text));
    const QString name = text.left(eq);
    linesweep::Range range;
    range.row = s.findRow(name);
    if (range.row < 0)
        fail(QString("unknown parameter '%1' for %2 (parameters: %3)").arg(name, s.type, s.parameterNames()));
    // Reads an end by putting it into the row, so that units work as in NAME=VALUE. FROM must be
    // read first, because a bare TO takes over its unit: "1GHz:10" runs from 1 to 10 GHz. The row
    // is left holding TO.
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
    // Written as a negated ">" and not as "<=", so that a NaN product is refused as well: any
    // ordered comparison with NaN is false.
    if (range.logarithmic && !(range.from * range.to > 0))
        fail("a logarithmic sweep needs two ends of the same sign, neither zero");
    return range;
}

// Writes a result file whole or not at all: an old file of that name stays intact on failure.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error)
{
    QSaveFile file(path);
    // The order of the conditions matters: commit() renames the temporary file over the target and
    // is reached only after a full write. After an early return the destructor of QSaveFile
    // discards the temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

int runSweep(Session &s, const Options &o)
{
    linesweep::Range range;
    if (!o.sweep.isEmpty()) {
        range = sweepRange(s, o.sweep);
    } else {
        // Touchstone without a sweep: the one frequency of the rows.
        range.row = rows::frequency;
        range.from = range.to = s.model->frequency;
        range.count = 1;
    }
    // A Touchstone file lists network data by frequency, so a sweep over a dimension cannot be
    // written to one.
    if (!o.touchstone.isEmpty() && range.row != rows::frequency)
        fail("--touchstone needs a sweep over the frequency f");
    const std::vector<linesweep::Point> sweep = linesweep::run(*s.model, s.view, range);

    if (!o.touchstone.isEmpty()) {
        QString error;
        const QString text = linesweep::touchstone(sweep, true, 50.0, &error);
        // An empty text means failure, with the reason in error. This ends with status 2, unlike
        // the file that cannot be written below, which gives 4.
        if (text.isEmpty())
            fail(error);
        if (!writeFileAtomically(o.touchstone, text.toUtf8(), &error)) {
            write(stderr, QString("linecalc-cli: cannot write '%1' (%2); an old file of that name is kept\n")
                              .arg(o.touchstone, error));
            return exitWrite;
        }
        // With --touchstone alone the file is the whole output; with --sweep the table goes to
        // stdout as well.
        if (o.sweep.isEmpty())
            return 0;
    }

    // sweepRange() hands over its ends in SI units whatever unit was typed, so the heading names
    // Hz or m, or nothing for a row without units.
    const QString unit = rows::hasUnit(range.row) ? (rows::unitKind(range.row) == FrequencyUnit ? " [Hz]" : " [m]") : "";
    const QString swept = s.rowName(range.row);
    if (!o.json) {
        write(stdout, linesweep::csv(sweep, swept + unit));
        return 0;
    }
    const QStringList columns = linesweep::columnNames(s.model->isCoupled());
    // Writes one JSON object per line and no enclosing array, so that a reader can take the points
    // singly. Names and values are paired by index, so columnValues() must keep the order of
    // columnNames() and give at least as many entries.
    for (const linesweep::Point &p : sweep) {
        const std::vector<double> v = linesweep::columnValues(p);
        QStringList items{jsonString(swept) + ": " + jsonNumber(p.value)};
        for (qsizetype i = 0; i < columns.size(); ++i)
            items << jsonString(columns[i]) + ": " + jsonNumber(v[size_t(i)]);
        write(stdout, "{" + items.join(", ") + "}\n");
    }
    return 0;
}

} // namespace

// The order of the steps matters. setupGui() makes the rows that names are looked up in, values
// and choices must be in place before calculate(), and synthesis starts from the calculated line.
// Output comes last and shows what synthesis has changed.
int main(int argc, char **argv)
{
    const Options o = parseArguments(argc, argv);
    if (o.list)
        return listTypes();

    const LineType *type = nullptr;
    QStringList known;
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
    // Null for a model that is not an arbitrary line; the steps for the definition, mesh and
    // solution below depend on this pointer.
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
        // The shift by 20 turns bytes into megabytes for the message: 16 * 1024 * 1024 gives 16.
        if (info.size() > maxDefinitionBytes)
            fail(QString("definition file '%1' is larger than %2 MB").arg(o.definition).arg(maxDefinitionBytes >> 20));
        QFile file(o.definition);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            fail(QString("cannot read definition file '%1'").arg(o.definition));
        // The read has a limit of its own, so a file that grows after the size test cannot fill
        // the memory.
        definitionText = QString::fromUtf8(file.read(maxDefinitionBytes + 1));
    }

    s.model->setupGui();
    for (const auto &[name, value] : o.values)
        s.setValue(name, value);
    for (const QString &name : o.vary) {
        const int row = s.findRow(name);
        // The tests run from left to right: row must be known not to be -1 before it is used as an
        // index.
        if (row < 0 || !rows::hasChoice(row) || !s.view.parameters[row].choiceVisible)
            fail(QString("'%1' is not a dimension that %2 can vary").arg(name, o.type));
        s.view.setChoiceChecked(row, true);
    }
    std::optional<double> border;
    s.model->calculate();
    if (arbitrary) {
        // The window's Calculate button: full parse, mesh, display form, solve.
        const QString message = arbitrary->parseDefinition(definitionText, false);
        if (!message.isEmpty()) {
            write(stderr, message + "\n");
            return exitModelMessage;
        }
        arbitrary->buildMesh();
        // Whether the cross section is differential is known only after parsing. If the visibility
        // of RF row 2 does not agree with it, the rows are set up again for the other form.
        if (arbitrary->isDifferential != s.view.isRfVisible(2))
            arbitrary->setupGui();
        border = arbitrary->solve();
        if (!arbitrary->calculationError.isEmpty()) {
            write(stderr, arbitrary->calculationError + "\n");
            return exitModelMessage;
        }
        // Only a warning, which does not change the status. The number in brackets is the amount
        // above the limit: a border potential of 0.25 shows 0.07.
        if (*border - 0.18 > 0)
            write(stderr, QString("Warning: Signal conductor too close to boundary. Result may be inaccurate. (%1)\n")
                              .arg(QString::number(*border - 0.18, 'g', 6)));
    }

    // RF rows are looked up only now: a solved differential cross section shows the mode rows.
    int status = 0;
    // Several targets are worked through in the order given, each on the line as the one before
    // left it. A miss does not stop the others, and a later success does not clear status 3.
    for (const auto &[name, value] : o.synthesize) {
        const int row = s.findRf(name);
        if (row < 0)
            fail(QString("unknown RF row '%1' for %2 (RF rows: %3)").arg(name, o.type, s.rfNames()));
        if (!parseNumber(value))
            fail(QString("value '%1' of %2 is not a number").arg(value, name));
        // Angle rows only set the length; impedance rows need a synthesis of the model.
        const bool impedanceRow = row == 0 || (row == 1 && s.model->isCoupled());
        // On a line that is not coupled, RF row 1 is no impedance row, so it can be set even for a
        // type without synthesis.
        if (impedanceRow && !s.model->canSynthesize())
            fail(QString("%1 has no synthesis: its impedance comes from the geometry").arg(o.type));
        // The wanted value must be in the row first, because synthesizeFrom() is told only the row
        // number.
        s.view.setRfText(row, value);
        s.model->synthesizeFrom(row);
        const SynthesisOutcome &outcome = s.model->synthesisOutcome();
        if (outcome.failed()) {
            write(stderr, "Warning: " + TransmissionLine::synthesisMessage(outcome) + "\n");
            status = exitSynthesisMissed;
            // The output shows what the geometry gives, not the wanted value.
            for (int i = 0; i < (outcome.coupled ? 2 : 1); ++i)
                s.view.setRfText(i, QString::number(outcome.reached[i], 'g', 6));
        }
    }

    if (o.schematic >= 0) {
        const QString doc = s.model->createSchematic(o.schematic == 1);
        // createSchematic() returns either the document, which begins with "<", or a message to
        // show in its place.
        if (!doc.startsWith('<')) {
            write(stderr, doc + "\n");
            return exitModelMessage;
        }
        write(stdout, doc);
        return 0;
    }

    // A failed check ends the run with its own status, even if a synthesis missed its target
    // before. After a good one the sweep follows if asked for; otherwise the program ends here
    // without the usual results.
    if (o.fieldCheck) {
        const int checked = runFieldCheck(s, o.json);
        if (checked != 0)
            return checked;
        if (o.sweep.isEmpty() && o.touchstone.isEmpty())
            return status;
    }
    if (!o.sweep.isEmpty() || !o.touchstone.isEmpty()) {
        const int swept = runSweep(s, o);
        // A file that could not be written outranks a missed synthesis: the status is then 4, not
        // 3.
        return swept != 0 ? swept : status;
    }
    printResults(s, o.type, border, o.json);
    return status;
}
