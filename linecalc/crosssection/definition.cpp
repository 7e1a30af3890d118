// The cross-section definition language: one entry per line, read into the
// polygons, mesh settings and flags of the arbitrary line.
#include "definition.h"

#include <QByteArray>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <locale.h>

#include "crosssectionline.h"
#include "edgepoint.h"
#include "quantities.h"
#include "unitparser.h"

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
    // The characters present in the text: a name whose first character is absent cannot
    // occur, so a definition with many variables is not searched once per variable and point.
    quint64 ascii[2] = {0, 0};
    bool other = false;
    auto noteCharacters = [&] {
        ascii[0] = ascii[1] = 0;
        other = false;
        for (const QChar c : std::as_const(s)) {
            if (c.unicode() < 128)
                ascii[c.unicode() >> 6] |= quint64(1) << (c.unicode() & 63);
            else
                other = true;
        }
    };
    auto mayOccur = [&](QChar c) {
        return c.unicode() < 128 ? (ascii[c.unicode() >> 6] >> (c.unicode() & 63)) & 1 : other;
    };
    noteCharacters();
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i) {
        if (names[i].isEmpty() || !mayOccur(names[i].front()) || !s.contains(names[i]))
            continue;
        const qsizetype growth = values[i].size() - names[i].size();
        // count() includes overlapping matches, so this bounds the replaced size from above.
        if (growth > 0 && s.size() + s.count(names[i]) * growth > maxLength)
            return tooLong(s);
        s.replace(names[i], values[i]);
        noteCharacters();
    }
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
    // Longer names first, so that a name containing a shorter one is replaced before it:
    // behind the last longer name. The list is ordered by length, so that place is found by
    // bisection (a scan from the end made thousands of variables quadratic).
    const auto longer = std::partition_point(names.cbegin(), names.cend(),
                                             [&](const QString &n) { return n.size() > name.size(); });
    const qsizetype pos = longer - names.cbegin();
    names.insert(pos, name);
    values.insert(pos, value);
}

double unitWordFactor(const QString &word)
{
    static const struct {
        const char *word;
        double factor;
    } units[] = {{"m", 1.0},   {"cm", 0.01},  {"mm", 0.001},    {"\u00b5m", 1e-6},
                 {"nm", 1e-9}, {"inch", 0.0254}, {"mil", 2.54e-5}};
    // The micro prefix in every spelling of the suite ("um", "μm") reads as "µm".
    const QString canonical = QString::fromStdString(suitecore::units::canonicalUnit(word.toStdString()));
    for (const auto &u : units)
        if (canonical == QString::fromUtf8(u.word))
            return u.factor;
    return 0;
}

} // namespace crosssection

using namespace crosssection;

namespace {

// A lower bound of the elements the mesher will need, kept while the definition is read,
// so that a definition far beyond the limit is refused before the pairwise work of the
// overlap check and the mesher. Every edge of a dielectric block gets at least the minimum
// count plus two corner elements, and every distinct conductor vertex inside a dielectric
// edge splits it into one more edge.
class ElementBound
{
public:
    void addDielectric(const QPolygonF &points)
    {
        edgeCount += points.size() > 1 ? points.size() - 1 : 0;
        for (qsizetype e = 0; e + 1 < points.size(); ++e)
            edges.push_back({points[e], points[e + 1]});
    }

    void addConductorVertices(const QPolygonF &points)
    {
        for (const QPointF &p : points)
            if (!splitPoints.contains({p.x(), p.y()}) && onDielectricEdge(p))
                splitPoints.insert({p.x(), p.y()});
    }

    long long elements(int perEdge) const { return (edgeCount + splitPoints.size()) * (perEdge + 2LL); }

private:
    // The mesher's test of vertex sharing, so that the bound counts what it will split.
    bool onDielectricEdge(const QPointF &p) const
    {
        for (const auto &[c, d] : edges)
            if (liesInsideEdge(p, c, d))
                return true;
        return false;
    }

    long long edgeCount = 0;
    std::vector<std::pair<QPointF, QPointF>> edges;
    QSet<std::pair<double, double>> splitPoints;
};

// Polygon pairs whose bounding boxes share an area, the later one first, in the order the
// overlap check tries them. Only these can intersect with an area; a sweep over x finds
// them without trying all pairs.
std::vector<std::pair<qsizetype, qsizetype>> overlapCandidates(const QList<CrossSectionPolygon> &polygons)
{
    const qsizetype n = polygons.size();
    std::vector<QRectF> boxes(static_cast<size_t>(n));
    std::vector<qsizetype> order(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        boxes[size_t(i)] = polygons[i].points.boundingRect();
        order[size_t(i)] = i;
    }
    std::sort(order.begin(), order.end(),
              [&](qsizetype a, qsizetype b) { return boxes[size_t(a)].left() < boxes[size_t(b)].left(); });
    std::vector<std::pair<qsizetype, qsizetype>> pairs;
    for (size_t a = 0; a < order.size(); ++a) {
        const QRectF &ra = boxes[size_t(order[a])];
        for (size_t b = a + 1; b < order.size() && boxes[size_t(order[b])].left() < ra.right(); ++b) {
            const QRectF &rb = boxes[size_t(order[b])];
            const double w = std::min(ra.right(), rb.right()) - std::max(ra.left(), rb.left());
            const double h = std::min(ra.bottom(), rb.bottom()) - std::max(ra.top(), rb.top());
            if (w > 0 && h > 0 && w * h > 1e-10)
                pairs.emplace_back(std::max(order[a], order[b]), std::min(order[a], order[b]));
        }
    }
    std::sort(pairs.begin(), pairs.end(), std::greater<>());
    return pairs;
}

bool isNonNegative(double v) { return std::isfinite(v) && v >= 0; }

} // namespace

QString CrossSectionLine::defaultDefinition()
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

double CrossSectionLine::evaluateExpression(const QString &text) const
{
    return crosssection::evaluateExpression(text, variableNames, variableValues);
}

double CrossSectionLine::polygonArea(const QPolygonF &points)
{
    return crosssection::polygonArea(points);
}

QString CrossSectionLine::parseDefinition(const QString &document, bool drawOnly)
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
    solver.unknownCount = 0;

    bool hasSignal = false, hasNegSignal = false;
    ElementBound bound;
    // Conductors read before a dielectric block are checked against it after the last line.
    bool conductorBeforeDielectric = false;
    const QString tooManyElements =
        tr("The definition would need more than %1 mesh elements (at least %2 per edge of a dielectric "
           "block); use fewer edges or a smaller minimum count in the mesh line.")
            .arg(bem::Solver::maxUnknowns);

    const QStringList lines = document.split('\n');
    for (const QString &rawLine : lines) {
        QString line = rawLine;
        const qsizetype comment = line.indexOf('%');
        if (comment >= 0)
            line.truncate(comment);
        line = line.simplified();
        if (line.isEmpty())
            continue;

        if (line.startsWith("mesh ")) {
            const QStringList w = line.split(' ');
            bool countOk = false, sizeOk = true;
            const uint count = w.value(1).toUInt(&countOk);
            // A missing relative size reads as 0: every edge gets the minimum count.
            const double size = w.size() > 2 ? w[2].toDouble(&sizeOk) : 0.0;
            // A NaN or negative size would mesh with the minimum count without a word.
            if (!countOk || !sizeOk || !isNonNegative(size))
                return tr("Wrong mesh line (a whole minimum count and a relative element size of at least "
                          "zero are needed):\n")
                       + line;
            meshMinCount = int(std::clamp(count, 4u, uint(std::numeric_limits<int>::max())));
            relativeSize = size;
        } else if (line.startsWith('@')) {
            const qsizetype eq = line.indexOf('=');
            const QString name = (eq < 0 ? line : line.left(eq)).mid(1).simplified();
            const QString value = eq < 0 ? QString() : line.mid(eq + 1).simplified();
            insertVariable(variableNames, variableValues, name, value);
        } else if (line.startsWith("unit ")) {
            const QString word = line.section(' ', 1, 1);
            const double f = unitWordFactor(word);
            if (f == 0)
                return tr("Unknown unit:\n") + word;
            unitFactor = f;
        } else if (line.startsWith("roughness ")) {
            const QString word = line.section(' ', 1, 1);
            bool ok = false;
            const double value = word.toDouble(&ok);
            if (!ok || !isNonNegative(value))
                return tr("Roughness must be a number of at least zero, but is:\n") + word;
            roughness = definitionRoughness = value;
        } else {
            const qsizetype colon = line.indexOf(':');
            const QStringList words =
                colon < 0 ? QStringList() : line.mid(colon + 1).split(' ', Qt::SkipEmptyParts);
            if (words.size() < 5)
                return tr("Syntax error in:\n") + line;

            polygons.append(CrossSectionPolygon());
            CrossSectionPolygon &poly = polygons.last();
            poly.name = line.left(colon);
            // Unknown colour words stay an invalid colour, without a console warning.
            poly.color = QColor::isValidColor(words[2]) ? QColor(words[2]) : QColor();
            bool lossOk = false;
            poly.lossValue = words[1].toDouble(&lossOk);
            lossOk = lossOk && isNonNegative(poly.lossValue);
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
                if (!(poly.permittivity > 0))
                    return tr("Relative permittivity must be greater than zero, but is:\n") + words[0];
                break;
            }
            if (!lossOk)
                return (poly.isConductor() ? tr("Resistivity must be a number of at least zero, but is:\n")
                                           : tr("Loss tangent must be a number of at least zero, but is:\n"))
                       + words[1];

            for (qsizetype i = 3; i < words.size(); ++i) {
                const QString &word = words[i];
                const qsizetype slash = word.indexOf('/');
                const QString xText = slash < 0 ? word : word.left(slash);
                const QString yText = slash < 0 ? QString() : word.mid(slash + 1);
                QString xs, ys;
                const double x = crosssection::evaluateExpression(xText, variableNames, variableValues, &xs);
                const double y = crosssection::evaluateExpression(yText, variableNames, variableValues, &ys);
                if (std::isnan(x) || std::isnan(y))
                    return tr("Wrong number or variable in polygon \"%1\": %2")
                        .arg(poly.name, std::isnan(x) ? xs : ys);
                poly.points.append(QPointF(x, y));
            }

            if (poly.points.size() > 2) {
                if (!poly.points.isClosed())
                    poly.points.append(poly.points.first());
                if (polygonArea(poly.points) >= 0)
                    std::reverse(poly.points.begin(), poly.points.end());
            }
            if (!drawOnly) {
                if (poly.isDielectric()) {
                    bound.addDielectric(poly.points);
                    conductorBeforeDielectric = conductorBeforeDielectric || hasSignal || hasGround || hasNegSignal;
                } else {
                    bound.addConductorVertices(poly.points);
                }
                // The smallest minimum count: a later mesh line can still lower it to 4.
                if (bound.elements(4) > bem::Solver::maxUnknowns)
                    return tooManyElements.arg(4 + 2);
            }
        }
    }

    for (const CrossSectionPolygon &p : std::as_const(polygons))
        boundingRect = boundingRect.united(p.points.boundingRect());
    elementSize = relativeSize * std::max(boundingRect.width(), boundingRect.height());

    if (drawOnly)
        return QString();
    if (!hasSignal)
        return tr("Signal metal missing.");
    if (!hasGround) {
        if (!hasNegSignal)
            return tr("Ground metal missing.");
    } else if (hasNegSignal) {
        isDifferential = true;
    }

    if (conductorBeforeDielectric)
        for (const CrossSectionPolygon &p : std::as_const(polygons))
            if (p.isConductor())
                bound.addConductorVertices(p.points);
    if (bound.elements(meshMinCount) > bem::Solver::maxUnknowns)
        return tooManyElements.arg(meshMinCount + 2LL);

    for (const auto &[e, j] : overlapCandidates(polygons)) {
        const QPolygonF common = polygons[e].points.intersected(polygons[j].points);
        if (!common.isEmpty() && std::fabs(polygonArea(common)) > 1e-10)
            return tr("Polygons \"%1\" and \"%2\" intersect.").arg(polygons[e].name, polygons[j].name);
    }
    return QString();
}
