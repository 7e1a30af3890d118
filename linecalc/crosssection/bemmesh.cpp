// Mesher of the boundary element solver: shared vertices, edge classification and the
// constant elements on the boundary of every dielectric block.
#include <algorithm>
#include <cmath>

#include "bemsolver.h"
#include "edgepoint.h"

namespace {

// Turns the polygon list into the numbered boundary elements on which the equation system is
// built. buildMesh() first splits edges at the vertices of touching polygons, then classifies the
// edges against the polygons listed before them, and last places nodes block by block; each step
// relies on the one before. edgeType carries the result between the steps: -1 is a free edge, a
// value below -1 a conductor code, 0 or more the index of the neighbouring block. List order
// matters, because the earlier block of an interface owns its nodes.
bool samePoint(const QPointF &a, const QPointF &b)
{
    return std::fabs(a.x() - b.x()) <= 1e-12 && std::fabs(a.y() - b.y()) <= 1e-12;
}

// Puts the vertices of every polygon that lie inside an edge of another polygon
// into that edge, so touching polygons end up with identical vertex pairs.
void insertSharedVertices(QList<CrossSectionPolygon> &polygons)
{
    for (qsizetype i = polygons.size() - 1; i >= 0; --i)
        for (qsizetype j = polygons.size() - 1; j >= 0; --j) {
            if (i == j)
                continue;
            const QPolygonF vertices = polygons[i].points;
            QPolygonF &target = polygons[j].points;
            for (const QPointF &p : vertices)
                for (qsizetype e = 0; e + 1 < target.size(); ++e)
                    if (liesInsideEdge(p, target[e], target[e + 1]))
                        target.insert(e + 1, p);
        }
}

// The partner's edge of an interface with block k between the points a and b
// becomes a conductor edge.
void markConductorOnPartner(CrossSectionPolygon &partner, int k, const QPointF &a, const QPointF &b, int code)
{
    for (int e = 0; e < partner.edgeCount(); ++e) {
        // Only an edge still recorded as an interface with block k qualifies; free edges and
        // conductor edges keep their type.
        if (partner.edgeType[e] != k)
            continue;
        const QPointF &p = partner.points[e], &q = partner.points[e + 1];
        if ((samePoint(p, b) && samePoint(q, a)) || (samePoint(p, a) && samePoint(q, b))) {
            partner.edgeType[e] = code;
            return;
        }
    }
}

// Marks the edges that touch an earlier polygon (interfaces and conductor contacts).
void classifyEdges(QList<CrossSectionPolygon> &polygons)
{
    for (qsizetype i = 0; i < polygons.size(); ++i) {
        CrossSectionPolygon &pi = polygons[i];
        const int edges = pi.edgeCount();
        pi.edgeType = QList<int>(edges, -1);
        pi.edgeBlock = QList<int>(edges, -1);
        pi.edgeFirstNode = QList<int>(edges + 1, -1);
        for (int e = 0; e < edges; ++e) {
            const QPointF from = pi.points[e], to = pi.points[e + 1];
            for (qsizetype k = 0; k < i; ++k) {
                CrossSectionPolygon &pk = polygons[k];
                const QPolygonF &kp = pk.points;
                const int kEdges = pk.edgeCount();
                if (kEdges == 0)
                    continue;
                qsizetype c = -1;
                for (qsizetype q = 0; q < kp.size(); ++q)
                    if (samePoint(kp[q], to)) {
                        c = q;
                        break;
                    }
                if (c < 0)
                    continue;
                int match;
                if (c + 1 < kp.size() && samePoint(kp[c + 1], from)) {
                    match = int(c);
                } else {
                    // Vertex 0 is also the end of the last edge, so its predecessor is the start
                    // of edge kEdges - 1.
                    const int prev = c == 0 ? kEdges - 1 : int(c) - 1;
                    if (!samePoint(kp[prev], from))
                        continue;
                    match = prev;
                }
                // This edge already belongs to a conductor. With block 0, conductor 1 and block 2
                // along one edge, block 2 has to pass over block 0 here and find the conductor at
                // k = 1; otherwise the two blocks would be joined through the metal.
                if (pk.edgeType[match] < -1)
                    continue;
                if (pi.isConductor()) {
                    const int partner = pk.edgeType[match];
                    pk.edgeType[match] = int(pi.permittivity);
                    // A conductor listed after both blocks it separates lies on an
                    // interface: it is a conductor for the partner block as well.
                    if (partner >= 0 && partner < polygons.size())
                        markConductorOnPartner(polygons[partner], int(k), kp[match], kp[match + 1],
                                               int(pi.permittivity));
                } else {
                    pi.edgeType[e] = pk.isDielectric() ? int(k) : int(pk.permittivity);
                    if (pk.isDielectric())
                        pk.edgeType[match] = int(i);
                    // Until buildMesh() replaces it with a node number, this entry holds the index
                    // of the matching edge in polygon k.
                    pi.edgeFirstNode[e] = match;
                }
                break;
            }
        }
    }
}

} // namespace

namespace bem {

QString Solver::buildMesh(QList<CrossSectionPolygon> &polygons, double elementSize, int meshMinCount)
{
    unknownCount = 0;
    for (CrossSectionPolygon &p : polygons)
        p.clearMesh();

    insertSharedVertices(polygons);
    classifyEdges(polygons);

    // Discretization: own edges get their elements (with short corner elements at
    // both ends), shared edges reuse the earlier block's nodes in reverse order.
    long long n = 0;
    for (qsizetype i = 0; i < polygons.size(); ++i) {
        CrossSectionPolygon &block = polygons[i];
        if (!block.isDielectric()) {
            block.edgeType.clear();
            block.edgeBlock.clear();
            block.edgeFirstNode.clear();
            continue;
        }
        const int edges = block.edgeCount();
        QPointF closing = edges > 0 ? block.points[edges] : QPointF();
        for (int e = 0; e < edges; ++e) {
            const int type = block.edgeType[e];
            if (type < 0 || type >= i) {
                const QPointF a = block.points[e], b = block.points[e + 1];
                const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
                const double density = type == -1 ? 0.33 : 1.0;
                const double wanted = len / elementSize * density + 0.9;
                // A zero element size (a mesh line without it) leaves every edge at the
                // minimum count; the conversion itself must not overflow.
                const bool fits = wanted > -2147483648.0 && wanted < 2147483648.0;
                const int count = fits ? std::max(int(wanted), meshMinCount) : meshMinCount;
                if (n + count + 2 > maxUnknowns) {
                    n = maxUnknowns + 1LL;
                    break;
                }
                const double dx = (b.x() - a.x()) / count, dy = (b.y() - a.y()) / count;
                block.edgeFirstNode[e] = int(block.nodeX.size());
                block.edgeBlock[e] = int(n);
                block.nodeX.append(a.x());
                block.nodeY.append(a.y());
                block.nodeX.append(a.x() + 0.1 * dx);
                block.nodeY.append(a.y() + 0.1 * dy);
                for (int k = 1; k < count; ++k) {
                    block.nodeX.append(a.x() + k * dx);
                    block.nodeY.append(a.y() + k * dy);
                }
                block.nodeX.append(a.x() + (count - 0.1) * dx);
                block.nodeY.append(a.y() + (count - 0.1) * dy);
                n += count + 2;
            } else {
                CrossSectionPolygon &owner = polygons[type];
                const int m = block.edgeFirstNode[e];
                const int a = owner.edgeFirstNode[m], b = owner.edgeFirstNode[m + 1];
                block.edgeBlock[e] = owner.edgeBlock[m];
                owner.edgeBlock[m] = int(n);
                block.edgeFirstNode[e] = int(block.nodeX.size());
                n += b - a;
                for (int k = b; k > a; --k) {
                    block.nodeX.append(owner.nodeX[k]);
                    block.nodeY.append(owner.nodeY[k]);
                }
                if (e == edges - 1)
                    closing = QPointF(owner.nodeX[a], owner.nodeY[a]);
            }
        }
        if (n > maxUnknowns)
            break;
        if (edges > 0) {
            block.nodeX.append(closing.x());
            block.nodeY.append(closing.y());
        }
        block.edgeFirstNode[edges] = int(block.nodeX.size()) - 1;
    }

    if (n > maxUnknowns) {
        for (CrossSectionPolygon &p : polygons)
            p.clearMesh();
        unknownCount = 0;
        return tr("The mesh would need more than %1 elements; increase the element size "
                  "in the mesh line.")
            .arg(maxUnknowns);
    }
    unknownCount = int(n);
    return QString();
}

} // namespace bem
