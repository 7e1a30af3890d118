/*
 * Shows either a fixed picture or a scene of polygons that can be zoomed and dragged; a valid
 * picture takes precedence over the scene. The wheel and mouse handlers change a zoom factor and a
 * pixel offset, which the paint code reads to map domain coordinates to the screen. The scene is
 * held through pointers, so its owner must keep the rectangle and the list alive while they are
 * set.
 */
#include "graphicwidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

#include "definition.h"

GraphicWidget::GraphicWidget(QWidget *parent) : QWidget(parent)
{
    setPicture(nullptr, 0);
}

void GraphicWidget::setPicture(const uchar *data, int size)
{
    picture = QPixmap();
    if (data && size > 0)
        picture.loadFromData(data, uint(size), "PNG");
    if (!picture.isNull()) {
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        setFixedSize(picture.size());
    } else {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumSize(200, 150);
        // setFixedSize() of an earlier picture pinned minimum and maximum alike, so both must be
        // released before the widget can grow again.
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    update();
}

void GraphicWidget::setScene(const QRectF *d, const QList<CrossSectionPolygon> *s)
{
    domain = d;
    shapes = s;
    update();
}

void GraphicWidget::resetView()
{
    zoomFactor = 1.0;
    offsetX = offsetY = 0;
    lastMouse = QPoint(0, 0);
}

void GraphicWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!picture.isNull()) {
        p.drawPixmap(0, 0, picture);
        return;
    }
    // An empty domain has no scale; there is nothing sensible to draw.
    if (!domain || !shapes || !(domain->width() > 0) || !(domain->height() > 0))
        return;

    const int w = width(), h = height();
    // The smaller ratio makes the whole domain fit at zoom 1: a 10 by 5 domain in a 402 by 303
    // widget gives min(40, 60) = 40 pixels per unit.
    const double s = std::min((w - 2) / domain->width(), (h - 3) / domain->height()) * zoomFactor;
    if (!(s > 0))
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(offsetX + 1, h - 3 + offsetY);
    p.scale(s, -s); // y axis upwards
    p.translate(-domain->x(), -domain->y());

    // Dielectric regions first, so that conductors end up on top.
    p.setPen(Qt::NoPen);
    for (auto it = shapes->crbegin(); it != shapes->crend(); ++it) {
        const QPolygonF &pts = it->points;
        if (pts.size() > 2 && pts.isClosed() && it->permittivity >= 0) {
            p.setBrush(QBrush(it->color, Qt::SolidPattern));
            p.drawPolygon(pts, Qt::OddEvenFill);
        }
    }
    const double pen = 2.0 / s; // two pixels on screen
    for (auto it = shapes->crbegin(); it != shapes->crend(); ++it) {
        const QPolygonF &pts = it->points;
        if (pts.size() < 2)
            continue;
        if (!pts.isClosed()) {
            p.setPen(QPen(QBrush(it->color), 2 * pen, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(pts);
        } else if (it->permittivity < 0) {
            p.setPen(QPen(QBrush(it->color), pen, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
            p.setBrush(QBrush(it->color, Qt::SolidPattern));
            p.drawPolygon(pts, Qt::OddEvenFill);
        }
    }
}

void GraphicWidget::wheelEvent(QWheelEvent *e)
{
    if (!picture.isNull()) {
        e->ignore();
        return;
    }
    // A wheel step of 120 gives a = 0.24 and F = 1.24, a step of -120 gives F = 1/1.24, so the two
    // cancel out.
    const double a = e->angleDelta().y() / 500.0;
    double F = a > 0 ? 1 + a : 1 / (1 - a);
    const double old = zoomFactor;
    zoomFactor = F * old;
    if (zoomFactor > maxZoom) {
        zoomFactor = maxZoom;
        // Reduces F to the change really applied, maxZoom / old, because the offsets below are
        // computed from F.
        F *= maxZoom / (F * old);
    } else if (zoomFactor < minZoom) {
        zoomFactor = minZoom;
        F *= minZoom / (F * old);
    }
    const QPointF m = e->position();
    // Keeps the point under the cursor nearly in place: with offset 0, m.x() = 100 and F = 1.24
    // the offset becomes -24, and 124 - 24 is 100 again.
    offsetX -= (F - 1) * (m.x() - offsetX);
    offsetY -= (F - 1) * (m.y() - offsetY - height());
    update();
    e->accept();
}

void GraphicWidget::mousePressEvent(QMouseEvent *e)
{
    lastMouse = e->position().toPoint();
    e->accept();
}

void GraphicWidget::mouseMoveEvent(QMouseEvent *e)
{
    if (e->buttons() == Qt::NoButton)
        return;
    const QPoint pos = e->position().toPoint();
    offsetX += pos.x() - lastMouse.x();
    offsetY += pos.y() - lastMouse.y();
    lastMouse = pos;
    update();
    e->accept();
}
