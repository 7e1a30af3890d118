#include "crosssectiontext.h"

#include <QList>
#include <QPointF>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace crosssectiontext {

namespace {

constexpr double pi = 3.141592653589793;

// The definition text, in millimetres.
class Writer
{
public:
    QString text = "unit mm\n";

    static QString point(QPointF p) { return num(p.x()) + "/" + num(p.y()); }
    static QString num(double metres) { return QString::number(metres * 1e3, 'g', 15); }

    void mesh(int minCount, double elementSize, double extent)
    {
        text += QString("mesh %1 %2\n").arg(minCount).arg(QString::number(elementSize / extent, 'g', 6));
    }
    void entry(const QString &name, const QString &kind, double loss, const char *colour, const QList<QPointF> &pts)
    {
        QStringList p;
        for (const QPointF &q : pts)
            p << point(q);
        text += name + ":\t" + kind + "\t" + QString::number(loss, 'g', 6) + "\t" + colour + "\t" + p.join(' ') + "\n";
    }
    void block(const QString &name, double er, double tanD, const char *colour, const QList<QPointF> &pts)
    {
        entry(name, QString::number(er, 'g', 10), tanD, colour, pts);
    }
};

// From (-X, y) to (X, y); over every strip the line steps by dy (up for dy > 0), so that a
// block bounded by it goes around strips of thickness |dy|. Strips are sorted and inside [-X, X].
QList<QPointF> bumpedLine(double X, double y, const std::vector<Strip> &strips, double dy)
{
    QList<QPointF> pts;
    if (dy == 0 || strips.empty() || strips.front().a > -X)
        pts << QPointF(-X, y);
    for (const Strip &s : strips) {
        if (dy == 0)
            break;
        if (s.a > -X)
            pts << QPointF(s.a, y);
        pts << QPointF(s.a, y + dy) << QPointF(s.b, y + dy);
        if (s.b < X)
            pts << QPointF(s.b, y);
    }
    if (dy == 0 || strips.empty() || strips.back().b < X)
        pts << QPointF(X, y);
    return pts;
}

// Breakpoints along x: from every feature (conductor edge) outwards in steps growing
// from h0 by 1.5 up to hmax, so that elements are fine at the edges, where the charge
// crowds, and coarse far away. The mesher puts at least 4 elements on every piece.
std::vector<double> breakpoints(const std::vector<Strip> &strips, double X, double h0, double hmax)
{
    std::vector<double> f = {-X, X};
    for (const Strip &s : strips)
        f.insert(f.end(), {s.a, s.b});
    std::sort(f.begin(), f.end());
    f.erase(std::unique(f.begin(), f.end()), f.end());
    std::vector<double> xs;
    for (size_t i = 0; i + 1 < f.size(); ++i) {
        const double u = f[i], v = f[i + 1];
        // The domain's ends are no features: grade towards them from the inner side only.
        const double from = u == -X ? u : v == X ? v : (u + v) / 2;
        for (double p = u, h = h0; u != -X;) {
            p += h;
            if (p >= (v == X ? v : from) - 0.5 * h)
                break;
            xs.push_back(p);
            h = std::min(1.5 * h, hmax);
        }
        for (double p = v, h = h0; v != X;) {
            p -= h;
            if (p <= (u == -X ? u : from) + 0.5 * h)
                break;
            xs.push_back(p);
            h = std::min(1.5 * h, hmax);
        }
    }
    std::sort(xs.begin(), xs.end());
    return xs;
}

// The breakpoints inserted into every horizontal segment of a polyline.
QList<QPointF> refined(const QList<QPointF> &poly, const std::vector<double> &xs)
{
    QList<QPointF> out;
    for (qsizetype i = 0; i < poly.size(); ++i) {
        out << poly[i];
        if (i + 1 == poly.size() || poly[i].y() != poly[i + 1].y())
            continue;
        const double x0 = poly[i].x(), x1 = poly[i + 1].x(), y = poly[i].y();
        if (x0 < x1) {
            for (const double x : xs)
                if (x > x0 && x < x1)
                    out << QPointF(x, y);
        } else {
            for (auto it = xs.rbegin(); it != xs.rend(); ++it)
                if (*it < x0 && *it > x1)
                    out << QPointF(*it, y);
        }
    }
    return out;
}

QList<QPointF> reversed(QList<QPointF> p)
{
    std::reverse(p.begin(), p.end());
    return p;
}

// Conductors on a level: closed rectangles from y to y + t, or lines for t = 0.
void writeStrips(Writer &w, const std::vector<Strip> &strips, double y, double t, double rho)
{
    int i = 0;
    for (const Strip &s : strips) {
        const QString name = QString("%1%2").arg(QString(s.kind).startsWith('g') ? "ground" : "strip").arg(++i);
        if (t > 0)
            w.entry(name, s.kind, rho, s.kind[0] == 'g' ? "orange" : "red",
                    {QPointF(s.a, y), QPointF(s.a, y + t), QPointF(s.b, y + t), QPointF(s.b, y)});
        else
            w.entry(name, s.kind, rho, s.kind[0] == 'g' ? "orange" : "red", {QPointF(s.a, y), QPointF(s.b, y)});
    }
}

// Point k of n on a circle; the same k gives the same bits wherever it is used, so that
// arcs of blocks and conductors meet exactly.
QPointF onCircle(QPointF c, double r, int k, int n)
{
    const double phi = 2 * pi * k / n;
    return QPointF(c.x() + r * std::cos(phi), c.y() + r * std::sin(phi));
}

// Arc from point k0 to k1 (either direction) of a circle of n points.
QList<QPointF> arc(QPointF c, double r, int k0, int k1, int n)
{
    QList<QPointF> p;
    const int step = k1 >= k0 ? 1 : -1;
    for (int k = k0;; k += step) {
        p << onCircle(c, r, k, n);
        if (k == k1)
            break;
    }
    return p;
}

QList<QPointF> circle(QPointF c, double r, int n) { return arc(c, r, 0, n - 1, n); }

// Upper (k 0 .. n/2) or lower (n/2 .. n) half of an annulus between radii r and R.
QList<QPointF> halfAnnulus(QPointF c, double r, double R, bool upper, int n)
{
    const int k0 = upper ? 0 : n / 2, k1 = upper ? n / 2 : n;
    QList<QPointF> p = arc(c, R, k0, k1, n);
    p << arc(c, r, k1, k0, n);
    return p;
}

// Angle of point k of n on a circle whose points crowd towards angle 0 (the contact of
// two touching circles), symmetric about the x axis: steps grow away from the contact as
// the derivative of u (1 - g + g u) does, so the polygon follows the circle closely where
// the air wedge between two insulations is thin. k = 0 and n/2 lie at 0 and pi exactly.
double gradedAngle(int k, int n, double g)
{
    const int half = n / 2;
    auto s = [g](double u) { return u * (1 - g + g * u); };
    k = ((k % n) + n) % n;
    return k <= half ? pi * s(double(k) / half) : 2 * pi - pi * s(double(n - k) / half);
}

// Point k of n on a circle graded towards its contact: at angle 0 (contactRight, the
// circle's rightmost point) or at pi (the mirror image).
QPointF onGradedCircle(QPointF c, double r, int k, int n, bool contactRight)
{
    const double g = 0.9;
    const double phi = contactRight ? gradedAngle(k, n, g) : pi - gradedAngle(n / 2 - k, n, g);
    return QPointF(c.x() + r * std::cos(phi), c.y() + r * std::sin(phi));
}

QList<QPointF> gradedArc(QPointF c, double r, int k0, int k1, int n, bool contactRight)
{
    QList<QPointF> p;
    const int step = k1 >= k0 ? 1 : -1;
    for (int k = k0;; k += step) {
        p << onGradedCircle(c, r, k, n, contactRight);
        if (k == k1)
            break;
    }
    return p;
}

} // namespace

// Strips on a substrate of height H (microstrip and coplanar kinds): air above it, and below
// it either a ground plane or more air. X is the half width of the domain, top the height of air.
QString planar(const Materials &m, double H, double T, const std::vector<Strip> &strips, bool backside,
               double X, double top, double feature)
{
    Writer w;
    // Coarse elements by default; the breakpoints refine towards the conductor edges.
    w.mesh(4, 2 * H, 2 * X);
    const std::vector<double> xs = breakpoints(strips, X, feature / 6, 2 * H);
    QList<QPointF> air = refined(bumpedLine(X, H, strips, T), xs);
    air << QPointF(X, H + top) << QPointF(-X, H + top);
    w.block("air", 1, 0, "azure", air);
    writeStrips(w, strips, H, T, m.rho);
    const QList<QPointF> bottom = refined({QPointF(-X, 0), QPointF(X, 0)}, xs);
    QList<QPointF> substrate = bottom;
    substrate << refined({QPointF(X, H), QPointF(-X, H)}, xs);
    w.block("substrate", m.epsR, m.tanD, "gray", substrate);
    if (backside) {
        w.entry("backside", "gnd", m.rho, "orange", {QPointF(-X, 0), QPointF(X, 0)});
    } else {
        QList<QPointF> below = {QPointF(-X, -top), QPointF(X, -top)};
        below << reversed(bottom);
        w.block("below", 1, 0, "azure", below);
    }
    return w.text;
}

// Strips of thickness T with their lower faces at y0, in one dielectric between ground
// planes at 0 and H (stripline kinds). The dielectric is split at the strips' mid-height.
QString embedded(const Materials &m, double H, double y0, double T, const std::vector<Strip> &strips, double X,
                 double feature)
{
    Writer w;
    w.mesh(4, H, 2 * X);
    const std::vector<double> xs = breakpoints(strips, X, feature / 6, H);
    const double yc = y0 + T / 2;
    QList<QPointF> lower = refined({QPointF(-X, 0), QPointF(X, 0)}, xs);
    lower << reversed(refined(bumpedLine(X, yc, strips, -T / 2), xs));
    w.block("lower", m.epsR, m.tanD, "gray", lower);
    writeStrips(w, strips, y0, T, m.rho);
    QList<QPointF> upper = refined(bumpedLine(X, yc, strips, T / 2), xs);
    upper << refined({QPointF(X, H), QPointF(-X, H)}, xs);
    w.block("upper", m.epsR, m.tanD, "lightgray", upper);
    w.entry("bottom", "gnd", m.rho, "orange", {QPointF(-X, 0), QPointF(X, 0)});
    w.entry("top", "gnd", m.rho, "orange", {QPointF(-X, H), QPointF(X, H)});
    return w.text;
}

bool positive(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return v > 0 && std::isfinite(v); });
}

QString coax(const Materials &m, double dIn, double dOut, QString *error)
{
    const double a = dIn / 2, b = dOut / 2;
    if (!positive({a, b, m.epsR}) || a >= b) {
        *error = "the inner diameter must be smaller than the outer one";
        return QString();
    }
    constexpr int n = 64;
    Writer w;
    w.mesh(4, 2 * pi * a / n / 4, 2 * b);
    const QPointF o(0, 0);
    w.block("upper", m.epsR, m.tanD, "gray", halfAnnulus(o, a, b, true, n));
    w.block("lower", m.epsR, m.tanD, "lightgray", halfAnnulus(o, a, b, false, n));
    w.entry("inner", "signal", m.rho, "red", circle(o, a, n));
    // The shield as segments: a closed ground polygon would enclose (overlap) the dielectric.
    for (int k = 0; k < n; ++k)
        w.entry(QString("shield%1").arg(k + 1), "gnd", m.rho, "orange", {onCircle(o, b, k, n), onCircle(o, b, k + 1, n)});
    return w.text;
}

// Two insulated wires whose insulations touch, in the environment's medium. The polygons
// are graded towards the contact point: with uniform 48-gons the air wedge beside the
// contact came out too wide (Z0 +1.3 %, eps_eff -2.2 % at eps_r 9.8 against finely graded
// polygons; these 40-gons are within 0.4 %).
QString wirePair(const Materials &m, double dIn, double dOut, double epsREnv, double widen, QString *error)
{
    const double r = dIn / 2, R = dOut / 2;
    if (!positive({r, R, m.epsR, epsREnv}) || r >= R) {
        *error = "the conductor diameter must be smaller than the insulation diameter";
        return QString();
    }
    constexpr int n = 40;
    const double X = 20 * dOut * widen;
    Writer w;
    w.mesh(4, R / 2, 2 * X);
    const QPointF left(-R, 0), right(R, 0);
    auto arcL = [&](double rad, int k0, int k1) { return gradedArc(left, rad, k0, k1, n, true); };
    auto arcR = [&](double rad, int k0, int k1) { return gradedArc(right, rad, k0, k1, n, false); };
    auto halfL = [&](bool upper) {
        const int k0 = upper ? 0 : n / 2, k1 = upper ? n / 2 : n;
        QList<QPointF> p = arcL(R, k0, k1);
        return p << arcL(r, k1, k0);
    };
    auto halfR = [&](bool upper) {
        const int k0 = upper ? 0 : n / 2, k1 = upper ? n / 2 : n;
        QList<QPointF> p = arcR(R, k0, k1);
        return p << arcR(r, k1, k0);
    };
    // Upper and lower environment: the box half, its inner side along both insulations.
    QList<QPointF> envUp = {QPointF(-X, 0)};
    envUp << arcL(R, n / 2, 0) << arcR(R, n / 2, 0).mid(1);
    envUp << QPointF(X, 0) << QPointF(X, X) << QPointF(-X, X);
    QList<QPointF> envDown = {QPointF(-X, 0)};
    envDown << arcL(R, n / 2, n) << arcR(R, n / 2, n).mid(1);
    envDown << QPointF(X, 0) << QPointF(X, -X) << QPointF(-X, -X);
    w.block("environment", epsREnv, 0, "azure", envUp);
    w.block("environment2", epsREnv, 0, "azure", envDown);
    w.block("insulation1", m.epsR, m.tanD, "gray", halfL(true));
    w.block("insulation1b", m.epsR, m.tanD, "gray", halfL(false));
    w.block("insulation2", m.epsR, m.tanD, "lightgray", halfR(true));
    w.block("insulation2b", m.epsR, m.tanD, "lightgray", halfR(false));
    w.entry("wire1", "posSignal", m.rho, "red", arcL(r, 0, n - 1));
    w.entry("wire2", "negSignal", m.rho, "red", arcR(r, 0, n - 1));
    return w.text;
}

} // namespace crosssectiontext
