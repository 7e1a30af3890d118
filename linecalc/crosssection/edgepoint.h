#pragma once
// Whether a vertex of one polygon lies inside an edge of another: on the
// segment c-d within the tolerance, but not at either end. The mesher puts
// such a vertex into the edge, and the definition's element bound counts the
// edge it splits, so both must decide alike.
#include <QPointF>

#include <algorithm>
#include <cmath>

inline bool liesInsideEdge(const QPointF &p, const QPointF &c, const QPointF &d)
{
    constexpr double tol = 1e-10;
    if (p.x() < std::min(c.x(), d.x()) - tol || p.x() > std::max(c.x(), d.x()) + tol
        || p.y() < std::min(c.y(), d.y()) - tol || p.y() > std::max(c.y(), d.y()) + tol)
        return false;
    if ((std::fabs(p.x() - c.x()) <= tol && std::fabs(p.y() - c.y()) <= tol)
        || (std::fabs(p.x() - d.x()) <= tol && std::fabs(p.y() - d.y()) <= tol))
        return false;
    return std::fabs((d.y() - p.y()) * (c.x() - p.x()) - (c.y() - p.y()) * (d.x() - p.x())) <= tol;
}
