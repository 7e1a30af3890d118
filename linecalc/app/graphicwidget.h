// The picture in the middle of the window: a fixed picture of a line type,
// or the drawing of a user-defined cross section with zoom and panning.
#pragma once

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRectF>
#include <QWidget>

struct CrossSectionPolygon;

class GraphicWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr double minZoom = 0.025, maxZoom = 40.0;

    explicit GraphicWidget(QWidget *parent = nullptr);

    // PNG data of a fixed picture; null data (or data that does not decode) switches to drawing mode.
    void setPicture(const uchar *data, int size);
    void setScene(const QRectF *domain, const QList<CrossSectionPolygon> *shapes);
    void resetView();

    bool hasPicture() const { return !picture.isNull(); }
    double zoom() const { return zoomFactor; }
    QPointF offset() const { return QPointF(offsetX, offsetY); }

protected:
    void paintEvent(QPaintEvent *) override;
    void wheelEvent(QWheelEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;

private:
    QPixmap picture;
    const QRectF *domain = nullptr;
    const QList<CrossSectionPolygon> *shapes = nullptr;
    QPoint lastMouse;
    double zoomFactor = 1.0;
    double offsetX = 0, offsetY = 0;
};
