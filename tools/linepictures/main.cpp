// Renders the symbolic pictures of the transmission line calculator: every
// line type drawn in the same perspective, with the same shading, line weights
// and lettering. Usage: linepictures <output folder>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "linetypes.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Size in pixels of the rendered pictures. The drawing code works in its own units, and
// Picture::fit() finds the scale that fills this area, so changing these numbers needs no change
// to the drawings.
constexpr int pictureWidth = 220, pictureHeight = 170;
constexpr double pi = 3.141592653589793;

// A point or direction in drawing units: x runs across the cross section, y upwards and z along
// the line away from the viewer, with the front end at small z.
struct V3 {
    double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }

// Flat colours per face direction, which stand in for lighting: no light is computed from normals.
// Picture::cylinder() also uses top, side and front as stops of its gradient, so a change here
// affects blocks and rods alike.
struct Material {
    QColor top, front, side, outline;
};

const Material copper{QColor(0xf6, 0xc0, 0x6e), QColor(0xe8, 0x98, 0x2c), QColor(0xc4, 0x76, 0x18),
                      QColor(0x70, 0x42, 0x0a)};
const Material dielectric{QColor(0xd8, 0xd8, 0xd8), QColor(0xb4, 0xb4, 0xb4), QColor(0x94, 0x94, 0x94),
                          QColor(0x50, 0x50, 0x50)};
const QColor ink(0x10, 0x10, 0x10);

// One camera for every picture: the cross section faces the viewer, the
// line runs away to the upper right.
struct Camera {
    double yaw = 32 * pi / 180, pitch = 28 * pi / 180, distance = 26;

    // Turns the point about the vertical axis by yaw, then tilts it by pitch. The result has x to
    // the right, y up and z as depth from the origin, with the eye at (0, 0, -distance).
    V3 view(V3 p) const
    {
        const double x1 = p.x * std::cos(yaw) + p.z * std::sin(yaw);
        const double z1 = -p.x * std::sin(yaw) + p.z * std::cos(yaw);
        const double y2 = p.y * std::cos(pitch) + z1 * std::sin(pitch);
        const double z2 = -p.y * std::sin(pitch) + z1 * std::cos(pitch);
        return {x1, y2, z2};
    }
    QPointF project(V3 p) const
    {
        const V3 v = view(p);
        // Perspective division: points further away shrink towards the origin. It needs distance +
        // v.z > 0, so all geometry must stay in front of the eye. Example: (0, 0, 7) has view
        // coordinates of about (3.71, 2.79, 5.24), so f = 26 / 31.24 = 0.83 and the result is
        // about (3.09, -2.32), up and to the right.
        const double f = distance / (distance + v.z);
        // y changes sign because Qt's y axis points down.
        return {v.x * f, -v.y * f};
    }
    // A face is seen when its outward normal points towards the eye.
    bool faces(V3 centre, V3 normal) const
    {
        const V3 c = view(centre);
        // A normal is a direction, so the image of the origin is subtracted to leave the rotation
        // alone, even if view() were to gain a translation.
        const V3 n0 = view(normal), o = view({0, 0, 0});
        const V3 n{n0.x - o.x, n0.y - o.y, n0.z - o.z};
        // The vector runs from the face centre to the eye, not along a fixed viewing direction,
        // because under perspective a face's visibility also depends on where it lies.
        const V3 toEye{-c.x, -c.y, -distance - c.z};
        return n.x * toEye.x + n.y * toEye.y + n.z * toEye.z > 0;
    }
};

// Drawing operations are collected in projected coordinates first, so that
// the finished picture can be fitted into the image with its lettering.
class Picture
{
public:
    Camera camera;

    void polygon(const QPolygonF &points, const QBrush &brush, const QColor &outline)
    {
        // The operation holds copies of its arguments, since it runs only later in render(). The
        // brush is set in the same coordinates as the points, so a gradient scales with its shape,
        // while the cosmetic pen keeps its width in pixels.
        ops.push_back([=](QPainter &p, const QTransform &t) {
            p.setPen(cosmetic(outline, 1.0));
            p.setBrush(brush);
            p.setTransform(t);
            p.drawPolygon(points);
            // Each operation leaves the painter untransformed. Those for clips, lines and arrows
            // rely on this, as they map their own points with t and would otherwise be scaled
            // twice.
            p.resetTransform();
        });
        for (const QPointF &q : points)
            extent.push_back(q);
    }

    // Unlike polygon(), this does not add to extent, so a path must lie within geometry that was
    // added by other means, or fit() will not reserve room for it.
    void path(const QPainterPath &path, const QBrush &brush, const QColor &outline)
    {
        ops.push_back([=](QPainter &p, const QTransform &t) {
            p.setPen(cosmetic(outline, 1.0));
            p.setBrush(brush);
            p.setTransform(t);
            p.drawPath(path);
            p.resetTransform();
        });
    }

    // Everything drawn until unclip() is restricted to the area.
    void clip(const QPainterPath &area)
    {
        // The area is mapped to pixels here because the painter has no transform at this point of
        // the playback.
        ops.push_back([=](QPainter &p, const QTransform &t) { p.setClipPath(t.map(area)); });
    }
    void unclip()
    {
        ops.push_back([](QPainter &p, const QTransform &) { p.setClipping(false); });
    }

    // Corners must follow the outline in order, either way round. Visibility is not tested here,
    // so callers that need it ask camera.faces() first.
    QPolygonF face(std::initializer_list<V3> corners) const
    {
        QPolygonF poly;
        for (const V3 &c : corners)
            poly << camera.project(c);
        return poly;
    }

    // Axis-parallel block; only the faces turned to the viewer are drawn.
    void box(double x0, double x1, double y0, double y1, double z0, double z1, const Material &m)
    {
        // Each face is tested at its own centre. The visible faces of one block never cover each
        // other, so their order is free, but there is no depth sorting between blocks: callers
        // must draw the hidden ones first.
        const double xm = (x0 + x1) / 2, ym = (y0 + y1) / 2, zm = (z0 + z1) / 2;
        if (camera.faces({xm, y1, zm}, {0, 1, 0}))
            polygon(face({{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}), m.top, m.outline);
        if (camera.faces({x1, ym, zm}, {1, 0, 0}))
            polygon(face({{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}}), m.side, m.outline);
        if (camera.faces({x0, ym, zm}, {-1, 0, 0}))
            polygon(face({{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}), m.side, m.outline);
        if (camera.faces({xm, ym, z0}, {0, 0, -1}))
            polygon(face({{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}), m.front, m.outline);
    }

    QPolygonF circle(double cx, double cy, double r, double z) const
    {
        QPolygonF poly;
        // One point every 5 degrees. The first point is not repeated at the end, as drawPolygon()
        // closes the outline itself.
        for (int i = 0; i < 72; ++i) {
            const double a = 2 * pi * i / 72;
            poly << camera.project({cx + r * std::cos(a), cy + r * std::sin(a), z});
        }
        return poly;
    }

    // Round rod along the line from z0 (front, with its end face) to z1.
    void cylinder(double cx, double cy, double r, double z0, double z1, const Material &m)
    {
        // The silhouette of the rod is the convex hull of its two projected end circles. This also
        // covers the narrowing of the far end by perspective, which a plain parallelogram would
        // miss.
        const QPolygonF front = circle(cx, cy, r, z0), back = circle(cx, cy, r, z1);
        QPolygonF all = front;
        all += back;
        const QPolygonF hull = convexHull(all);
        // Shade across the rod: light on the upper side, dark below.
        const QPointF axis0 = camera.project({cx, cy, z0}), axis1 = camera.project({cx, cy, z1});
        // Normal to the projected axis, scaled to unit length below. The ends must project to
        // different points, so z0 and z1 may not be equal, or the division by len fails.
        QPointF n(-(axis1.y() - axis0.y()), axis1.x() - axis0.x());
        const double len = std::hypot(n.x(), n.y());
        n /= len;
        // Negative y is up on the screen, so this makes n point to the upper side whichever way
        // the axis runs, and the light part of the gradient stays on top.
        if (n.y() > 0)
            n = -n;
        QLinearGradient g(axis0 - n * r * 0.95, axis0 + n * r * 0.95);
        g.setColorAt(0, m.side);
        g.setColorAt(0.55, m.top);
        g.setColorAt(0.8, m.top.lighter(106));
        g.setColorAt(1, m.front);
        polygon(hull, QBrush(g), m.outline);
        // The end face comes last because the hull covers it. It is drawn without a visibility
        // test, so z0 has to be the end nearer to the viewer.
        polygon(front, m.front, m.outline);
    }

    void line(V3 a, V3 b, double width = 1.0)
    {
        const QPointF p = camera.project(a), q = camera.project(b);
        ops.push_back([=](QPainter &painter, const QTransform &t) {
            painter.setPen(cosmetic(ink, width));
            painter.drawLine(t.map(p), t.map(q));
        });
        extent.push_back(p);
        extent.push_back(q);
    }

    // Dimension from a to b, drawn shifted by ext, with extension lines from
    // the object; the letter sits beside the middle of the arrow, displaced by
    // labelShift pixels.
    void dimension(V3 a, V3 b, V3 ext, const QString &letter, QPointF labelShift, bool extensionLines = true)
    {
        const V3 da = a + ext, db = b + ext;
        if (extensionLines) {
            // The extension lines start at the object and pass the arrow by 18 percent of ext:
            // with ext = 0.55 they end 0.649 away from the object.
            extension(a, da + 0.18 * ext);
            extension(b, db + 0.18 * ext);
        }
        const QPointF p = camera.project(da), q = camera.project(db);
        ops.push_back([=](QPainter &painter, const QTransform &t) { arrow(painter, t.map(p), t.map(q)); });
        extent.push_back(p);
        extent.push_back(q);
        // The anchor is the midpoint in projected coordinates and scales with the drawing.
        // labelShift is added after scaling, so the letter keeps its distance from the arrow at
        // any scale.
        label((p + q) / 2, letter, labelShift);
    }

    void label(QPointF anchor, const QString &letter, QPointF shift)
    {
        labels.push_back({anchor, letter, shift});
    }

    void render(QImage &image, int margin = 3) const
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The transform depends on all collected geometry and labels, so everything must have been
        // added before rendering.
        const QTransform t = fit(image.size(), margin);
        for (const auto &op : ops)
            op(painter, t);
        // Letters are drawn after every operation, so no face or arrow can cover them.
        for (const Label &l : labels)
            drawLetter(painter, t.map(l.anchor) + l.shift, l.text);
    }

private:
    struct Label {
        QPointF anchor;
        QString text;
        QPointF shift;
    };

    static QPen cosmetic(const QColor &c, double width)
    {
        QPen pen(c, width);
        // A cosmetic pen ignores the painter's transform. Without it, a width of 1 would grow with
        // the drawing scale in polygon() and path().
        pen.setCosmetic(true);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::FlatCap);
        return pen;
    }

    void extension(V3 a, V3 b)
    {
        const QPointF p = camera.project(a), q = camera.project(b);
        ops.push_back([=](QPainter &painter, const QTransform &t) {
            painter.setPen(cosmetic(QColor(0x30, 0x30, 0x30), 0.8));
            painter.drawLine(t.map(p), t.map(q));
        });
    }

    static void head(QPainter &painter, QPointF tip, QPointF dir)
    {
        // dir must have unit length and all values are pixels: the head is 6.5 long and 4.8 wide,
        // with its point exactly on tip.
        const QPointF n(-dir.y(), dir.x());
        QPolygonF h;
        h << tip << tip - dir * 6.5 + n * 2.4 << tip - dir * 6.5 - n * 2.4;
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawPolygon(h);
    }

    // Arrow heads point outwards to both ends; a span too short for them
    // gets the heads from outside, pointing in.
    static void arrow(QPainter &painter, QPointF p, QPointF q)
    {
        QPointF d = q - p;
        const double len = std::hypot(d.x(), d.y());
        // Coinciding ends give no direction, and dividing by len would spoil the coordinates.
        if (len < 1e-9)
            return;
        d /= len;
        painter.setPen(cosmetic(ink, 1.0));
        // Two heads of 6.5 pixels take 13, so from 16 on at least 3 pixels of shaft stay visible
        // between them. The shaft stops 3 pixels short of each tip so that its blunt end does not
        // show beside the point.
        if (len >= 16) {
            painter.drawLine(p + d * 3, q - d * 3);
            head(painter, p, -d);
            head(painter, q, d);
        } else {
            // The shaft runs through the span and 12 pixels past both ends, so a span of 10 pixels
            // gets a line of 34.
            painter.drawLine(p - d * 12, q + d * 12);
            head(painter, p, d);
            head(painter, q, -d);
        }
    }

    static QFont letterFont(bool subscript)
    {
        QFont f("DejaVu Serif");
        f.setItalic(!subscript);
        // Sizes in pixels, not points, keep the lettering independent of the screen resolution Qt
        // assumes.
        f.setPixelSize(subscript ? 10 : 15);
        return f;
    }

    // Size of a letter such as "W" or "d_in" (main letter with a subscript).
    static QSizeF letterSize(const QString &text)
    {
        // Text without an underscore gives an empty subscript. The 1 pixel between letter and
        // subscript must match drawLetter(), since fit() reserves room from this size.
        const QString main = text.section('_', 0, 0), sub = text.section('_', 1);
        const QFontMetricsF fm(letterFont(false)), fs(letterFont(true));
        double w = fm.horizontalAdvance(main);
        if (!sub.isEmpty())
            w += fs.horizontalAdvance(sub) + 1;
        return {w, fm.ascent() * 0.95 + (sub.isEmpty() ? 0 : 3)};
    }

    static void drawLetter(QPainter &painter, QPointF centre, const QString &text)
    {
        const QString main = text.section('_', 0, 0), sub = text.section('_', 1);
        const QSizeF size = letterSize(text);
        const QFontMetricsF fm(letterFont(false));
        const double x = centre.x() - size.width() / 2;
        const double baseline = centre.y() + fm.capHeight() / 2 - (sub.isEmpty() ? 0 : 1.5);
        QPainterPath path;
        // Text becomes a path so that its contour can be stroked for the halo and then filled on
        // top. Only the outer half of the stroke, 1.3 pixels, remains outside the letter.
        path.addText(QPointF(x, baseline), letterFont(false), main);
        if (!sub.isEmpty())
            path.addText(QPointF(x + fm.horizontalAdvance(main) + 1, baseline + 3.5), letterFont(true), sub);
        // A thin white halo keeps letters readable on any face.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(255, 255, 255, 200), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawPath(path);
    }

    // Largest scale at which drawing and lettering fit, then centred.
    QTransform fit(QSize size, int margin) const
    {
        const QRectF geometry = QPolygonF(QList<QPointF>(extent.begin(), extent.end())).boundingRect();
        const QRectF room(margin, margin, size.width() - 2 * margin, size.height() - 2 * margin);
        // Bounds of drawing and letters at scale s, before any translation. Letters and their
        // shifts have a fixed pixel size, so the total does not grow in proportion to s and the
        // scale cannot be found by one division.
        auto bounds = [&](double s) {
            QTransform t = QTransform::fromScale(s, s);
            QRectF all = t.mapRect(geometry);
            for (const Label &l : labels) {
                const QSizeF ls = letterSize(l.text);
                const QPointF c = t.map(l.anchor) + l.shift;
                all |= QRectF(c.x() - ls.width() / 2, c.y() - ls.height() / 2, ls.width(), ls.height());
            }
            return all;
        };
        // The upper limit is the scale at which the geometry alone fills the room; letters can
        // only lower it. With 214 x 164 pixels of room and geometry 10 wide and 8 high it is
        // min(21.4, 20.5) = 20.5. The geometry needs a width and height above zero.
        double lo = 0, hi = std::min(room.width() / geometry.width(), room.height() / geometry.height());
        // Bisection: lo moves up to scales that fit and hi down to those that do not, so the
        // result lo is on the fitting side.
        for (int i = 0; i < 50; ++i) {
            const double mid = (lo + hi) / 2;
            const QRectF all = bounds(mid);
            (all.width() <= room.width() && all.height() <= room.height() ? lo : hi) = mid;
        }
        const QRectF all = bounds(lo);
        QTransform t = QTransform::fromScale(lo, lo);
        // The translation is applied after the scaling and is therefore in pixels. It centres the
        // box including the letters, not just the geometry.
        t *= QTransform::fromTranslate(room.center().x() - all.center().x(), room.center().y() - all.center().y());
        return t;
    }

    // Monotone chain: points sorted by x, then y, are walked forwards for one half of the outline
    // and backwards for the other. It takes its argument by value because it sorts it, and it
    // needs at least two distinct points.
    static QPolygonF convexHull(QPolygonF pts)
    {
        std::sort(pts.begin(), pts.end(), [](QPointF a, QPointF b) {
            return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
        });
        auto cross = [](QPointF o, QPointF a, QPointF b) {
            return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
        };
        QPolygonF hull(2 * pts.size());
        int k = 0;
        for (int i = 0; i < pts.size(); ++i) {
            // Drops the last point while it does not make a strict turn in the wanted direction;
            // the test <= 0 also removes duplicates and points on a straight edge.
            while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0)
                --k;
            hull[k++] = pts[i];
        }
        // The limit t protects the finished first half from being popped by the second.
        for (int i = int(pts.size()) - 2, t = k + 1; i >= 0; --i) {
            while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0)
                --k;
            hull[k++] = pts[i];
        }
        // The walk back ends on the starting point, which is thus stored twice; the last copy is
        // cut off.
        hull.resize(k - 1);
        return hull;
    }

    // Played back in the order added, which decides what covers what.
    std::vector<std::function<void(QPainter &, const QTransform &)>> ops;
    // Projected points, before scaling, from which fit() takes the size of the drawing. Clips,
    // paths and extension lines are not included.
    std::vector<QPointF> extent;
    std::vector<Label> labels;
};

// Common proportions, in drawing units.
constexpr double lineLength = 7.0;    // depth of every drawing
constexpr double substrateH = 1.2;    // substrate height
constexpr double metalT = 0.26;       // conductor thickness
constexpr double plateT = 0.16;       // ground plate thickness
constexpr double gap = 0.55;          // distance of dimension arrows from the object

// Label displacements in pixels, with y pointing down, so -9 moves a letter up.
const QPointF above(0, -9), below(0, 9), leftOf(-10, 0), rightOf(10, 0);

// Thickness arrow on the left edge, height arrow below it, as on every planar line.
void heightAndThickness(Picture &p, double x, double y0, double y1, double y2)
{
    p.dimension({x, y0, 0}, {x, y1, 0}, {-gap, 0, 0}, "H", leftOf);
    // The two arrows stand on one line, so the T is raised 3 pixels to keep clear of the H beneath
    // it.
    p.dimension({x, y1, 0}, {x, y2, 0}, {-gap, 0, 0}, "T", leftOf + QPointF(0, -3));
}

void lengthAlong(Picture &p, double x, double y, double z0 = 0)
{
    p.dimension({x, y, z0}, {x, y, lineLength}, {gap, 0, 0}, "L", QPointF(9, 7));
}

// Strips on a substrate: the microstrip family, coplanar lines and the slotline.
// conductors: x ranges on top of the substrate; chain: x positions and letters of the arrows above.
void planar(Picture &p, double width, const std::vector<std::pair<double, double>> &conductors,
            const std::vector<double> &chainX, const QStringList &chainLetters, bool ground, bool tAtEdge)
{
    // Drawn from the bottom up, as later blocks paint over earlier ones. The conductors have to be
    // listed from left to right for the same reason: the camera sees right-hand sides, so a strip
    // further right may hide part of its left neighbour.
    if (ground)
        p.box(0, width, -plateT, 0, 0, lineLength, copper);
    p.box(0, width, 0, substrateH, 0, lineLength, dielectric);
    for (const auto &[x0, x1] : conductors)
        p.box(x0, x1, substrateH, substrateH + metalT, 0, lineLength, copper);
    const double top = substrateH + metalT;
    // Each pair of neighbouring positions gets one arrow, so n positions need n - 1 letters. For
    // 1.3, 2.4, 3.2, 4.3 with W, S, W the arrows span 1.3 to 2.4, 2.4 to 3.2 and 3.2 to 4.3.
    for (int i = 0; i + 1 < int(chainX.size()); ++i)
        p.dimension({chainX[i], top, 0}, {chainX[i + 1], top, 0}, {0, gap, 0}, chainLetters[i], above);
    // With metal reaching the left edge, T can stand directly above H there. Otherwise the edge
    // shows bare substrate, and T moves to the right side of the last conductor.
    if (tAtEdge) {
        heightAndThickness(p, 0, 0, substrateH, top);
    } else {
        p.dimension({0, 0, 0}, {0, substrateH, 0}, {-gap, 0, 0}, "H", leftOf);
        const double x = conductors.back().second;
        p.dimension({x, substrateH, 0}, {x, top, 0}, {gap * 0.8, 0, 0}, "T", rightOf);
    }
    lengthAlong(p, width, substrateH);
}

void microstrip(Picture &p)
{
    planar(p, 5, {{1.9, 3.1}}, {1.9, 3.1}, {"W"}, true, false);
}

void coupledMicrostrip(Picture &p)
{
    planar(p, 5.6, {{1.3, 2.4}, {3.2, 4.3}}, {1.3, 2.4, 3.2, 4.3}, {"W", "S", "W"}, true, false);
}

void coplanar(Picture &p, bool backside)
{
    // The outer conductors reach both edges of the substrate, which is what allows the T arrow at
    // the left edge. The chain starts at the inner edge of the left one, so their own widths get
    // no arrow.
    planar(p, 6.0, {{0, 1.6}, {2.6, 3.4}, {4.4, 6.0}}, {1.6, 2.6, 3.4, 4.4}, {"G", "W", "G"}, backside, true);
}

void coupledCoplanar(Picture &p, bool backside)
{
    planar(p, 6.0, {{0, 0.7}, {1.7, 2.5}, {3.5, 4.3}, {5.3, 6.0}}, {0.7, 1.7, 2.5, 3.5, 4.3, 5.3},
           {"G", "W", "S", "W", "G"}, backside, true);
}

void slotline(Picture &p)
{
    planar(p, 5.6, {{0, 2.4}, {3.2, 5.6}}, {2.4, 3.2}, {"S"}, false, true);
}

std::vector<double> &operator<<(std::vector<double> &v, double x)
{
    // Returning the vector lets several values be appended in one expression, as stripline() does.
    v.push_back(x);
    return v;
}

// Strips buried in a dielectric between two metal plates.
void stripline(Picture &p, const std::vector<std::pair<double, double>> &strips, const QStringList &letters)
{
    const double width = strips.size() > 1 ? 5.6 : 5.0, height = 2.4, y0 = 1.0, y1 = y0 + metalT;
    p.box(0, width, -plateT, 0, 0, lineLength, copper);
    p.box(0, width, 0, height, 0, lineLength, dielectric);
    p.box(0, width, height, height + plateT, 0, lineLength, copper);
    // Only the end face of a buried strip can be seen.
    for (const auto &[x0, x1] : strips)
        p.polygon(p.face({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}), copper.front, copper.outline);
    std::vector<double> chain;
    for (const auto &[x0, x1] : strips)
        chain << x0 << x1;
    // These arrows sit 0.3 below the strips, inside the dielectric, with the letters below them.
    // As in planar(), there must be one letter fewer than positions, counting both edges of every
    // strip.
    for (int i = 0; i + 1 < int(chain.size()); ++i)
        p.dimension({chain[i], y0, 0}, {chain[i + 1], y0, 0}, {0, -0.3, 0}, letters[i], QPointF(0, 8));
    p.dimension({0, 0, 0}, {0, height, 0}, {-gap, 0, 0}, "H", leftOf);
    const double xl = strips.front().first, xr = strips.back().second;
    p.dimension({xl, y0, 0}, {xl, y1, 0}, {-0.45, 0, 0}, "T", QPointF(-9, -3));
    // h runs from the strip's upper face to the top metal.
    p.dimension({xr, y1, 0}, {xr, height, 0}, {0.45, 0, 0}, "h", rightOf);
    lengthAlong(p, width, height + plateT);
}

void coax(Picture &p)
{
    const double rOut = 1.5, rDiel = 1.28, rIn = 0.4;
    // The layers are cut back in steps, each starting where the one in front ends: outer conductor
    // from 1.3, dielectric from 0.65, inner conductor from 0. They are drawn from back to front,
    // so each end face remains visible around the next, thinner rod.
    p.cylinder(0, 0, rOut, 1.3, lineLength + 1.3, copper);
    p.cylinder(0, 0, rDiel, 0.65, 1.3, dielectric);
    p.cylinder(0, 0, rIn, 0, 0.65, copper);
    // Measured across the dielectric, from -1.28 to 1.28, and so without the wall of the outer
    // conductor. The shift beyond rOut brings the arrow clear of the rod.
    p.dimension({0, -rDiel, 0.65}, {0, rDiel, 0.65}, {-rOut - 0.5, 0, 0}, "d_out", QPointF(-15, 0));
    p.dimension({0, -rIn, 0}, {0, rIn, 0}, {0.9, 0, 0}, "d_in", QPointF(14, 0));
    p.dimension({0, rOut, 1.3}, {0, rOut, lineLength + 1.3}, {0, gap, 0}, "L", QPointF(-4, -9));
}

void twistedPair(Picture &p)
{
    const double rIns = 0.75, rIn = 0.34;
    // Centres one insulation radius either side of zero make the two rods touch at x = 0. Within
    // each, the bare wire comes second because it sticks out 0.5 in front of the insulation.
    for (double cx : {-rIns, rIns}) {
        p.cylinder(cx, 0, rIns, 0.5, lineLength + 0.5, dielectric);
        p.cylinder(cx, 0, rIn, 0, 0.5, copper);
    }
    p.dimension({-rIns, -rIns, 0.5}, {-rIns, rIns, 0.5}, {-rIns - 0.55, 0, 0}, "d_out", QPointF(-15, 0));
    p.dimension({rIns, -rIn, 0}, {rIns, rIn, 0}, {rIns + 0.55, 0, 0}, "d_in", QPointF(14, 0));
    p.dimension({-rIns, rIns, 0.5}, {-rIns, rIns, lineLength + 0.5}, {0, gap, 0}, "L", QPointF(-4, -9));
}

void waveguide(Picture &p)
{
    const double a = 4, b = 2, w = 0.22;
    // A solid block first; the opening is then painted onto its front face, since the drawing has
    // no means to cut a hole into a block.
    p.box(-w, a + w, -w, b + w, 0, lineLength, copper);
    // The inside, seen through the open end: floor, left wall and the far opening.
    const QPolygonF hole = p.face({{0, 0, 0}, {a, 0, 0}, {a, b, 0}, {0, b, 0}});
    QPainterPath opening;
    opening.addPolygon(hole);
    opening.closeSubpath();
    // The inner surfaces extend beyond the opening once projected, so without the clip they would
    // paint over the front face and the outside of the guide.
    p.clip(opening);
    p.path(opening, QColor(0x9a, 0x5e, 0x14), copper.outline);
    p.polygon(p.face({{0, 0, 0}, {a, 0, 0}, {a, 0, lineLength}, {0, 0, lineLength}}), copper.top.darker(112),
              copper.outline);
    p.polygon(p.face({{0, 0, 0}, {0, b, 0}, {0, b, lineLength}, {0, 0, lineLength}}), copper.side,
              copper.outline);
    p.polygon(p.face({{0, 0, lineLength}, {a, 0, lineLength}, {a, b, lineLength}, {0, b, lineLength}}),
              Qt::white, copper.outline);
    p.unclip();
    QPainterPath wall;
    wall.addPolygon(p.face({{-w, -w, 0}, {a + w, -w, 0}, {a + w, b + w, 0}, {-w, b + w, 0}}));
    wall.closeSubpath();
    wall.addPolygon(hole);
    wall.closeSubpath();
    // The odd-even rule leaves the inner outline unfilled, so the front face becomes a frame and
    // the interior just painted stays visible. The frame has the corners of the block's front
    // face, so it needs no entry in extent.
    wall.setFillRule(Qt::OddEvenFill);
    p.path(wall, copper.front, copper.outline);
    // a and b measure the inside, without the walls; only the starting points of the arrows lie on
    // the outer faces.
    p.dimension({0, -w, 0}, {a, -w, 0}, {0, -gap, 0}, "a", below);
    p.dimension({-w, 0, 0}, {-w, b, 0}, {-gap, 0, 0}, "b", leftOf);
    lengthAlong(p, a + w, b + w);
}

} // namespace

static bool save(const QImage &image, const QString &folder, const char *name)
{
    const QString path = folder + "/" + name + ".png";
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

static QImage blank(int w = pictureWidth, int h = pictureHeight)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it must be filled before painting.
    image.fill(Qt::white);
    return image;
}

// The arbitrary line's list icon: a flat sketch of a cross section.
static QImage arbitraryIcon()
{
    QImage image = blank(220, 130);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(copper.outline, 1.0);
    p.setPen(pen);
    p.setBrush(copper.front);
    // Coordinates on half pixels put the 1 pixel outlines onto whole pixel rows and columns, which
    // keeps them sharp with antialiasing. The shapes share edges: the plate's top and the
    // dielectric's bottom at 96.5, the dielectric's top and the strip's base at 50.5.
    p.drawRect(QRectF(14.5, 96.5, 191, 12));
    pen.setColor(dielectric.outline);
    p.setPen(pen);
    p.setBrush(dielectric.front);
    p.drawRect(QRectF(14.5, 50.5, 191, 46));
    QPolygonF strip;
    strip << QPointF(84.5, 50.5) << QPointF(135.5, 50.5) << QPointF(126.5, 30.5) << QPointF(93.5, 30.5);
    pen.setColor(copper.outline);
    p.setPen(pen);
    p.setBrush(copper.front);
    p.drawPolygon(strip);
    return image;
}

int main(int argc, char *argv[])
{
    // This must precede QGuiApplication, which picks its platform plugin on construction. The
    // offscreen plugin lets the tool run without a display, and a value set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after constructing the application because Qt removes the options it recognises from
    // argc and argv.
    if (argc < 2) {
        std::fprintf(stderr, "usage: linepictures <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    // The drawings by line type name; which pictures exist comes from the line type registry.
    const std::map<std::string, std::function<void(Picture &)>> drawings = {
        {"microstrip", microstrip},
        {"stripline", [](Picture &p) { stripline(p, {{1.9, 3.1}}, {"W"}); }},
        {"coplanar", [](Picture &p) { coplanar(p, false); }},
        {"coplanar-backside", [](Picture &p) { coplanar(p, true); }},
        {"slotline", slotline},
        {"coax", coax},
        {"twisted-pair", twistedPair},
        {"waveguide", waveguide},
        {"coupled-microstrip", coupledMicrostrip},
        {"coupled-stripline", [](Picture &p) { stripline(p, {{1.3, 2.4}, {3.2, 4.3}}, {"W", "S", "W"}); }},
        {"coupled-coplanar", [](Picture &p) { coupledCoplanar(p, false); }},
        {"coupled-coplanar-backside", [](Picture &p) { coupledCoplanar(p, true); }},
    };
    bool ok = true;
    for (const LineType &type : lineTypes()) {
        // Converted to std::string so that the text is compared and not the pointers.
        if (type.name == std::string("arbitrary")) {
            // save() stands before && so that it still runs after an earlier failure; in the other
            // order, one error would suppress all later pictures.
            ok = save(arbitraryIcon(), folder, type.name) && ok;
            continue;
        }
        const auto drawing = drawings.find(type.name);
        if (drawing == drawings.end()) {
            std::fprintf(stderr, "linepictures: no drawing for the line type \"%s\"\n", type.name);
            // A registered type without a drawing is reported and makes the run fail, but the
            // remaining pictures are still written.
            ok = false;
            continue;
        }
        // A new Picture per type, because operations, extent and labels only accumulate and have
        // no reset.
        Picture picture;
        drawing->second(picture);
        QImage image = blank();
        picture.render(image);
        ok = save(image, folder, type.name) && ok;
    }
    return ok ? 0 : 1;
}
