// The cross-section definition language: one entry per line, read into the
// polygons, mesh settings and flags of the arbitrary line.
#include "definition.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <utility>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <locale.h>

#include "arbitraryline.h"
#include "quantities.h"

namespace crosssection {

namespace {
// Coordinates use the dot as decimal separator whatever locale the program runs in.
locale_t cNumericLocale()
{
    // Created on the first call and kept for the rest of the run, since strtod_l needs it for
    // every number.
    static locale_t loc = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    return loc;
}
} // namespace

// Replaces the names as plain text, then adds up the signed numbers that remain; there is no other
// arithmetic. With a = 3, "a+2" becomes "3+2" and gives 5. Empty text gives 0, and anything
// unreadable gives NaN, which callers must test for.
double evaluateExpression(const QString &text, const QStringList &names, const QStringList &values,
                          QString *substituted)
{
    QString s = text;
    // Values may contain other names; a runaway chain of them is unreadable, not a hang.
    // The size is checked before each replacement: one replacement of a long name-filled
    // value into a long text would otherwise need gigabytes before any check ran.
    constexpr qsizetype maxLength = 10000;
    auto tooLong = [&](const QString &shown) {
        if (substituted)
            *substituted = shown.left(80) + QString::fromUtf8("\u2026");
        return std::numeric_limits<double>::quiet_NaN();
    };
    if (s.size() > maxLength)
        return tooLong(s);
    // One pass in list order: a value may use names that stand later in the list, but a name from
    // earlier in the list is not looked up again.
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i) {
        // Replacing an empty string would insert the value around every character.
        if (names[i].isEmpty())
            continue;
        const qsizetype growth = values[i].size() - names[i].size();
        // count() includes overlapping matches, so this bounds the replaced size from above.
        if (growth > 0 && s.size() + s.count(names[i]) * growth > maxLength)
            return tooLong(s);
        s.replace(names[i], values[i]);
    }
    // A negative value leaves two signs in a row: with a = -3, "5-a" becomes "5--3", then "5+3".
    // The order matters: "5---3" first turns into "5+-3" and then "5-3", while the reverse order
    // would leave "+-", which strtod_l can't read.
    s.replace("--", "+");
    s.replace("+-", "-");
    if (substituted)
        *substituted = s;

    const QByteArray latin = s.toLatin1();
    const char *p = latin.constData();
    const char *end = p + latin.size();
    double sum = 0;
    while (p < end) {
        char *next = nullptr;
        // The sign is read as part of each number, so "3+2-1" is taken as 3, +2 and -1. In "2*3"
        // the second read stops at the asterisk without advancing, and the result is NaN.
        const double v = strtod_l(p, &next, cNumericLocale());
        if (next == p)
            return std::numeric_limits<double>::quiet_NaN();
        sum += v;
        p = next;
    }
    // Infinite or astronomically large coordinates cannot be meshed or clipped (the
    // polygon clipping of the overlap check breaks down near 1e150); they count as unreadable.
    if (!(std::fabs(sum) <= maxCoordinate))
        return std::numeric_limits<double>::quiet_NaN();
    return sum;
}

// Signed area by the trapezoid rule, positive for clockwise points with y pointing up. The unit
// square 0/0 1/0 1/1 0/1 0/0 gives -1. The last point must repeat the first, or the closing edge
// is left out.
double polygonArea(const QPolygonF &pts)
{
    double a = 0;
    for (qsizetype i = 1; i < pts.size(); ++i)
        a += (pts[i].y() + pts[i - 1].y()) * (pts[i].x() - pts[i - 1].x());
    return 0.5 * a;
}

void insertVariable(QStringList &names, QStringList &values, const QString &name, const QString &value)
{
    // Longer names first, so that a name containing a shorter one is replaced before it.
    qsizetype pos = names.size();
    // Also moves ahead of names of equal length, so a redefinition is found before the older
    // entry. After "@a=1" and "@a=a+1", "a" becomes "a+1" and then "1+1", which gives 2.
    while (pos > 0 && names[pos - 1].size() < name.size() + 1)
        --pos;
    names.insert(pos, name);
    values.insert(pos, value);
}

// Metres per unit. The match is case-sensitive, and 0 means an unknown word, which parseDefinition
// reports as an error.
double unitWordFactor(const QString &word)
{
    static const struct {
        const char *word;
        double factor;
    } units[] = {{"m", 1.0},        {"cm", 0.01},       {"mm", 0.001},  {"\u00b5m", 1e-6},
                 {"um", 1e-6},      {"nm", 1e-9},       {"inch", 0.0254}, {"mil", 2.54e-5}};
    for (const auto &u : units)
        if (word == QString::fromUtf8(u.word))
            return u.factor;
    return 0;
}

} // namespace crosssection

using namespace crosssection;

// The strip and the ground are two-point lines without thickness; air and substrate are rectangles
// that only touch, so the overlap check accepts them.
QString ArbitraryLine::defaultDefinition()
{
    return QString::fromUtf8("\n\n"
                             "unit mm   % unit for all coordinates and dimensions\n"
                             "\n"
                             "% definition of the domain (microstrip line)\n"
                             "% name\tpermittivity\ttan\u03b4/resistivity\tcolor\tpolygon coordinates\n"
                             "% ")
           + QString(106, '-')
           + QString::fromUtf8("\n"
                               "air:\t1\t0\tazure\t-10/1 11/1 11/11 -10/11\n"
                               "conductor:\tsignal\t1e-8\tred\t0/1 1/1\n"
                               "substrate:\t9.6\t1e-3\tgray\t-10/0 11/0 11/1 -10/1\n"
                               "ground:\tgnd\t1e-8\torange\t-10/0 11/0\n");
}

// Uses the variables left by the last parseDefinition call; the result is in the definition's own
// unit, not in metres.
double ArbitraryLine::evaluateExpression(const QString &text) const
{
    return crosssection::evaluateExpression(text, variableNames, variableValues);
}

double ArbitraryLine::polygonArea(const QPolygonF &points)
{
    return crosssection::polygonArea(points);
}

// Returns an empty string on success, otherwise a message for the user. Entries take effect in
// line order, so a variable must be defined above the polygons that use it. After an error the
// members hold only what was read up to that point.
QString ArbitraryLine::parseDefinition(const QString &document, bool drawOnly)
{
    polygons.clear();
    meshMinCount = 10;
    double relativeSize = 0.005;
    elementSize = relativeSize;
    unitFactor = 1.0;
    roughness = definitionRoughness = 0;
    hasGround = false;
    isDifferential = false;
    variableNames.clear();
    variableValues.clear();
    boundingRect = QRectF();
    unknownCount = 0;

    bool hasSignal = false, hasNegSignal = false;

    const QStringList lines = document.split('\n');
    for (const QString &rawLine : lines) {
        QString line = rawLine;
        const qsizetype comment = line.indexOf('%');
        if (comment >= 0)
            line.truncate(comment);
        // Turns tabs and runs of blanks into single spaces, which the keyword tests and split
        // calls below rely on.
        line = line.simplified();
        if (line.isEmpty())
            continue;

        if (line.startsWith("mesh ")) {
            const QStringList w = line.split(' ');
            const uint count = w.value(1).toUInt();
            // A missing or unreadable count reads as 0 and becomes 4; the upper limit keeps the
            // cast to int in range.
            meshMinCount = int(std::clamp(count, 4u, uint(std::numeric_limits<int>::max())));
            relativeSize = w.value(2).toDouble();
        } else if (line.startsWith('@')) {
            const qsizetype eq = line.indexOf('=');
            const QString name = (eq < 0 ? line : line.left(eq)).mid(1).simplified();
            // Without "=" the value is empty, so the name vanishes from coordinates and "a" alone
            // evaluates to 0.
            const QString value = eq < 0 ? QString() : line.mid(eq + 1).simplified();
            insertVariable(variableNames, variableValues, name, value);
        } else if (line.startsWith("unit ")) {
            const QString word = line.section(' ', 1, 1);
            const double f = unitWordFactor(word);
            if (f == 0)
                return tr("Unknown unit:\n") + word;
            unitFactor = f;
        } else if (line.startsWith("roughness ")) {
            roughness = definitionRoughness = line.section(' ', 1, 1).toDouble();
        } else {
            const qsizetype colon = line.indexOf(':');
            // The words are permittivity or metal kind, loss value, colour, then points; five
            // words mean at least two points.
            const QStringList words =
                colon < 0 ? QStringList() : line.mid(colon + 1).split(' ', Qt::SkipEmptyParts);
            if (words.size() < 5)
                return tr("Syntax error in:\n") + line;

            polygons.append(CrossSectionPolygon());
            CrossSectionPolygon &poly = polygons.last();
            poly.name = line.left(colon);
            // Unknown colour words stay an invalid colour, without a console warning.
            poly.color = QColor::isValidColor(words[2]) ? QColor(words[2]) : QColor();
            poly.lossValue = words[1].toDouble();
            // The first letter alone picks the metal kind, in either case, so "gnd" and "Ground"
            // are the same.
            switch (words[0].at(0).toLower().unicode()) {
            case 'g':
                poly.permittivity = CrossSectionPolygon::ground;
                hasGround = true;
                rho = groundResistivity = poly.lossValue;
                break;
            case 'n':
                poly.permittivity = CrossSectionPolygon::negSignal;
                hasNegSignal = true;
                break;
            case 'p':
            case 's':
                poly.permittivity = CrossSectionPolygon::signal;
                hasSignal = true;
                break;
            default:
                poly.permittivity = words[0].toDouble();
                // Unreadable text converts to 0 and is therefore rejected here too.
                if (!(poly.permittivity > 0))
                    return tr("Relative permittivity must be greater than zero, but is:\n") + words[0];
                break;
            }

            for (qsizetype i = 3; i < words.size(); ++i) {
                const QString &word = words[i];
                const qsizetype slash = word.indexOf('/');
                const QString xText = slash < 0 ? word : word.left(slash);
                // A point without a slash gets y = 0, because empty text evaluates to 0.
                const QString yText = slash < 0 ? QString() : word.mid(slash + 1);
                QString xs, ys;
                const double x = crosssection::evaluateExpression(xText, variableNames, variableValues, &xs);
                const double y = crosssection::evaluateExpression(yText, variableNames, variableValues, &ys);
                if (std::isnan(x) || std::isnan(y))
                    return tr("Wrong number or variable in polygon \"%1\": %2")
                        .arg(poly.name, std::isnan(x) ? xs : ys);
                poly.points.append(QPointF(x, y));
            }

            // Two-point entries stay open lines. Larger ones are closed first, so that the area
            // counts every edge, and then stored counterclockwise with y up.
            if (poly.points.size() > 2) {
                if (!poly.points.isClosed())
                    poly.points.append(poly.points.first());
                if (polygonArea(poly.points) >= 0)
                    std::reverse(poly.points.begin(), poly.points.end());
            }
        }
    }

    for (const CrossSectionPolygon &p : std::as_const(polygons))
        boundingRect = boundingRect.united(p.points.boundingRect());
    // Turns the relative size into a length in the definition's unit: the default domain is 21 by
    // 11, so 0.005 gives 0.105.
    elementSize = relativeSize * std::max(boundingRect.width(), boundingRect.height());

    // Drawing needs only the shapes, so incomplete or overlapping metals are accepted here.
    if (drawOnly)
        return QString();
    if (!hasSignal)
        return tr("Signal metal missing.");
    // A negative signal can stand in for a missing ground; only together with a ground does it
    // make a differential pair.
    if (!hasGround) {
        if (!hasNegSignal)
            return tr("Ground metal missing.");
    } else if (hasNegSignal) {
        isDifferential = true;
    }

    // Visits each pair once. Shared edges have no common area and pass, and the small tolerance
    // absorbs rounding in the clipping.
    for (qsizetype e = polygons.size() - 1; e >= 1; --e)
        for (qsizetype j = e - 1; j >= 0; --j) {
            const QPolygonF common = polygons[e].points.intersected(polygons[j].points);
            if (!common.isEmpty() && std::fabs(polygonArea(common)) > 1e-10)
                return tr("Polygons \"%1\" and \"%2\" intersect.").arg(polygons[e].name, polygons[j].name);
        }
    return QString();
}
