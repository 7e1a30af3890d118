#include "fieldcheck.h"

#include <QList>
#include <QPointF>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

#include "arbitraryline.h"
#include "coaxialcable.h"
#include "coplanar.h"
#include "coupledcoplanar.h"
#include "coupledmicrostrip.h"
#include "coupledstripline.h"
#include "headlessrowview.h"
#include "microstrip.h"
#include "stripline.h"
#include "twistedpair.h"

namespace fieldcheck {

namespace {

constexpr double pi = 3.141592653589793;

// A conductor of a planar line: the x interval it covers and its kind word.
struct Strip {
    double a, b;
    const char *kind;
};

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

// Strips on a substrate of height H (microstrip and coplanar kinds): air above it, and below
// it either a ground plane or more air. X is the half width of the domain, top the height of air.
QString planar(const TransmissionLine &m, double H, double T, const std::vector<Strip> &strips, bool backside,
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
QString embedded(const TransmissionLine &m, double H, double y0, double T, const std::vector<Strip> &strips, double X,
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

bool positive(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return v > 0 && std::isfinite(v); });
}

QString coax(const CoaxialCable &m, QString *error)
{
    const double a = m.dIn / 2, b = m.dOut / 2;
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

// Two insulated wires whose insulations touch, in the environment's medium. The polygons
// are graded towards the contact point: with uniform 48-gons the air wedge beside the
// contact came out too wide (Z0 +1.3 %, eps_eff -2.2 % at eps_r 9.8 against finely graded
// polygons; these 40-gons are within 0.4 %).
QString wirePair(const TwistedPair &m, double widen, QString *error)
{
    const double r = m.dIn / 2, R = m.dOut / 2;
    if (!positive({r, R, m.epsR, m.epsREnv}) || r >= R) {
        *error = "the conductor diameter must be smaller than the insulation diameter";
        return QString();
    }
    constexpr int n = 40;
    const double X = 20 * m.dOut * widen;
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
    w.block("environment", m.epsREnv, 0, "azure", envUp);
    w.block("environment2", m.epsREnv, 0, "azure", envDown);
    w.block("insulation1", m.epsR, m.tanD, "gray", halfL(true));
    w.block("insulation1b", m.epsR, m.tanD, "gray", halfL(false));
    w.block("insulation2", m.epsR, m.tanD, "lightgray", halfR(true));
    w.block("insulation2b", m.epsR, m.tanD, "lightgray", halfR(false));
    w.entry("wire1", "posSignal", m.rho, "red", arcL(r, 0, n - 1));
    w.entry("wire2", "negSignal", m.rho, "red", arcR(r, 0, n - 1));
    return w.text;
}

} // namespace

bool supports(const TransmissionLine &m)
{
    return dynamic_cast<const Microstrip *>(&m) || dynamic_cast<const CoupledMicrostrip *>(&m)
           || dynamic_cast<const Stripline *>(&m) || dynamic_cast<const CoupledStripline *>(&m)
           || dynamic_cast<const Coplanar *>(&m) || dynamic_cast<const CoupledCoplanar *>(&m)
           || dynamic_cast<const CoaxialCable *>(&m) || dynamic_cast<const TwistedPair *>(&m);
}

QString definitionFor(const TransmissionLine &model, double widen, QString *error)
{
    QString unused;
    if (!error)
        error = &unused;
    const QString badGeometry = "the geometry has a zero, negative or inconsistent dimension";
    if (!(model.epsR > 0)) {
        *error = "the substrate permittivity must be positive";
        return QString();
    }
    // Open planar lines: the air reaches 40 substrate heights (or 12 line widths) beyond the
    // conductors on every side. The open border has no flux through it; at 10 heights that
    // still raised the microstrip's impedance by 0.4 %, at 40 by less than 0.1 %.
    auto planarSpan = [&](double H, double span) { return std::max(40 * H, 12 * span) * widen; };

    if (const auto *m = dynamic_cast<const Microstrip *>(&model)) {
        const double W = m->width, H = m->substrateHeight, T = m->thickness;
        if (!positive({W, H}) || T < 0) {
            *error = badGeometry;
            return QString();
        }
        const double open = planarSpan(H, W);
        return planar(model, H, T, {{-W / 2, W / 2, "signal"}}, true, W / 2 + open, open, std::min(W, H));
    }
    if (const auto *m = dynamic_cast<const CoupledMicrostrip *>(&model)) {
        const double W = m->width, S = m->spacing, H = m->substrateHeight, T = m->thickness;
        if (!positive({W, S, H}) || T < 0) {
            *error = badGeometry;
            return QString();
        }
        const double open = planarSpan(H, 2 * W + S);
        return planar(model, H, T, {{-S / 2 - W, -S / 2, "negSignal"}, {S / 2, S / 2 + W, "posSignal"}}, true,
                      S / 2 + W + open, open, std::min({W, S, H}));
    }
    if (const auto *m = dynamic_cast<const Coplanar *>(&model)) {
        const double W = m->width, G = m->gap, H = m->substrateHeight, T = m->thickness;
        if (!positive({W, G, H}) || T < 0) {
            *error = badGeometry;
            return QString();
        }
        const double open = planarSpan(H, W + 2 * G), X = W / 2 + G + open;
        return planar(model, H, T,
                      {{-X, -W / 2 - G, "gnd"}, {-W / 2, W / 2, "signal"}, {W / 2 + G, X, "gnd"}}, m->hasBackside, X,
                      open, std::min({W, G, H}));
    }
    if (const auto *m = dynamic_cast<const CoupledCoplanar *>(&model)) {
        const double W = m->width, G = m->gap, S = m->spacing, H = m->substrateHeight, T = m->thickness;
        if (!positive({W, G, S, H}) || T < 0) {
            *error = badGeometry;
            return QString();
        }
        const double edge = S / 2 + W + G, open = planarSpan(H, 2 * edge), X = edge + open;
        return planar(model, H, T,
                      {{-X, -edge, "gnd"},
                       {-S / 2 - W, -S / 2, "negSignal"},
                       {S / 2, S / 2 + W, "posSignal"},
                       {edge, X, "gnd"}},
                      m->hasBackside, X, open, std::min({W, G, S, H}));
    }
    if (const auto *m = dynamic_cast<const Stripline *>(&model)) {
        const double W = m->width, H = m->substrateHeight, h = m->topDistance, T = m->thickness;
        const double y0 = H - h - T;
        if (!positive({W, H, h}) || T < 0 || !(y0 > 0)) {
            *error = badGeometry;
            return QString();
        }
        // The field of a stripline decays within a few plate spacings beside the strip.
        const double X = W / 2 + 5 * H * widen;
        return embedded(model, H, y0, T, {{-W / 2, W / 2, "signal"}}, X, std::min({W, h, y0}));
    }
    if (const auto *m = dynamic_cast<const CoupledStripline *>(&model)) {
        const double W = m->width, S = m->spacing, H = m->substrateHeight, h = m->topDistance, T = m->thickness;
        const double y0 = H - h - T;
        if (!positive({W, S, H, h}) || T < 0 || !(y0 > 0)) {
            *error = badGeometry;
            return QString();
        }
        const double X = S / 2 + W + 5 * H * widen;
        return embedded(model, H, y0, T, {{-S / 2 - W, -S / 2, "negSignal"}, {S / 2, S / 2 + W, "posSignal"}}, X,
                        std::min({W, S, h, y0}));
    }
    if (const auto *m = dynamic_cast<const CoaxialCable *>(&model))
        return coax(*m, error);
    if (const auto *m = dynamic_cast<const TwistedPair *>(&model))
        return wirePair(*m, widen, error);
    *error = "this line type has no cross section for the field solver";
    return QString();
}

double surfaceResistance(const TransmissionLine &model)
{
    double T = 0;
    if (const auto *m = dynamic_cast<const Microstrip *>(&model))
        T = m->thickness;
    else if (const auto *m = dynamic_cast<const CoupledMicrostrip *>(&model))
        T = m->thickness;
    else if (const auto *m = dynamic_cast<const Stripline *>(&model))
        T = m->thickness;
    else if (const auto *m = dynamic_cast<const CoupledStripline *>(&model))
        T = m->thickness;
    else if (const auto *m = dynamic_cast<const Coplanar *>(&model))
        T = m->thickness;
    else if (const auto *m = dynamic_cast<const CoupledCoplanar *>(&model))
        T = m->thickness;
    if (T > 0)
        return model.conductorSurfaceResistance(T);
    if (!(model.rho > 0))
        return 0;
    return std::sqrt(model.frequency * pi * model.muR * 1.2566370614e-6 * model.rho);
}

Solution solve(const TransmissionLine &model, int threads)
{
    Solution c;
    c.coupled = model.isCoupled();
    for (double widen = 1; widen <= 4; widen *= 2) {
        c.definition = definitionFor(model, widen, &c.error);
        if (c.definition.isEmpty())
            return c;
        HeadlessRowView view;
        ArbitraryLine line(&view);
        line.setupGui();
        const QString message = line.parseDefinition(c.definition, false);
        if (!message.isEmpty()) {
            c.error = message;
            return c;
        }
        line.buildMesh();
        c.unknowns = line.unknownCount;
        // The loss sums carry the square root of the resistivity: 1 gives them per Rs.
        line.rho = 1;
        const bem::Result r = line.solveSystem(threads);
        if (!r.ok) {
            c.error = r.error.isEmpty() ? line.calculationError : r.error;
            return c;
        }
        auto perRs = [](double factor) { return factor; };
        if (r.differential) {
            c.z[0] = r.zEven, c.z[1] = r.zOdd;
            c.epsEff[0] = r.epsEffEven, c.epsEff[1] = r.epsEffOdd;
            c.resistance[0] = perRs(r.lossFactorCEven), c.resistance[1] = perRs(r.lossFactorC);
            c.dielectric[0] = r.lossFactorDEven, c.dielectric[1] = r.lossFactorD;
        } else {
            c.z[0] = r.z0;
            c.epsEff[0] = r.epsEff;
            c.resistance[0] = perRs(r.lossFactorC);
            c.dielectric[0] = r.lossFactorD;
        }
        // The solver's conductors are non-magnetic; a coaxial insulation with mu_r scales
        // the impedance by sqrt(mu_r) (the capacitances stay).
        if (const auto *coax = dynamic_cast<const CoaxialCable *>(&model)) {
            if (coax->muRIns > 0)
                c.z[0] *= std::sqrt(coax->muRIns);
        }
        c.border = r.border;
        c.borderWarning = r.border > borderWarningLevel;
        // Closed domains have no border; open ones are widened until the border is quiet.
        if (!c.borderWarning)
            break;
    }
    return c;
}

Check run(TransmissionLine &model)
{
    Check c;
    c.coupled = model.isCoupled();

    // The losses of the closed form at the model's frequency.
    model.analyze();
    const double K = model.roughnessFactor();
    if (c.coupled) {
        c.closedAlphaC[0] = model.alphaCEven * K, c.closedAlphaC[1] = model.alphaCOdd * K;
        c.closedAlphaD[0] = model.alphaDEven, c.closedAlphaD[1] = model.alphaDOdd;
    } else {
        c.closedAlphaC[0] = model.alphaC * K;
        c.closedAlphaD[0] = model.alphaD;
    }

    // The closed form as the solver sees the line: quasi-static, and a pair of wires untwisted.
    const double frequency = model.frequency;
    auto *pair = dynamic_cast<TwistedPair *>(&model);
    const double twists = pair ? pair->twists : 0;
    if (pair)
        pair->twists = 0;
    model.frequency = std::min(frequency, 1e3);
    model.analyze();
    if (c.coupled) {
        c.closedZ[0] = model.zEven, c.closedZ[1] = model.zOdd;
        c.closedEpsEff[0] = model.epsEffEven, c.closedEpsEff[1] = model.epsEffOdd;
    } else {
        c.closedZ[0] = model.z0;
        c.closedEpsEff[0] = model.epsEff;
    }
    model.frequency = frequency;
    if (pair)
        pair->twists = twists;
    model.analyze();

    const Solution s = solve(model);
    c.error = s.error;
    c.definition = s.definition;
    c.unknowns = s.unknowns;
    if (!s.error.isEmpty())
        return c;
    c.border = s.border;
    c.borderWarning = s.borderWarning;
    const double Rs = surfaceResistance(model);
    for (int mode = 0; mode < (c.coupled ? 2 : 1); ++mode) {
        c.z[mode] = s.z[mode];
        c.epsEff[mode] = s.epsEff[mode];
        c.alphaC[mode] = s.z[mode] > 0 ? s.resistance[mode] * Rs / s.z[mode] * K : 0;
        c.alphaD[mode] = s.dielectric[mode] * frequency;
    }
    return c;
}

} // namespace fieldcheck
