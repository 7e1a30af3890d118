// Shapes: built from the model with echo, bounding boxes and inside tests.
#include "geometry.h"

#include <cstdio>
#include <cstring>

#include "electric.h"
#include "materials.h"
#include "verbose.h"

// Turns the shapes of the input into objects that answer two geometric questions, bounding box and
// point inside, and separately finds the object edges that do not fall on mesh lines. addShape
// picks the maker for the shape's form. The base constructor enters the new object in its
// material's list at once, while its coordinates and box are still zero, so the object is complete
// only when addShape has filled the box. movedEdges needs none of these objects: it reads the
// model directly, and reportMovedEdges prints what it collected.
GeoObject::GeoObject(MatMaterial* material) : material(material)
{
    material->shapes.push_back(this);
}

// Both results are non-zero, so a caller has to test the sign, not the truth value. The boxes are
// closed intervals: x from 0 to 1 against x from 1 to 2 still gives 1, and a flat box such as a
// polygon's can overlap. One separated axis is enough for -1.
int GeoObject::overlaps(const double q[6]) const
{
    for (int k = 0; k < 3; ++k)
        if (box[2 * k] > q[2 * k + 1] || q[2 * k] > box[2 * k + 1])
            return -1;
    return 1;
}

// Deletes through the plain pointers in both lists, so an object may stand in them only once and
// nothing else may delete it.
Geometry::~Geometry()
{
    for (MatMaterial* m : materials)
        delete m;
    for (ElectricElement* e : elements)
        delete e;
}

namespace {

GeoObject* makeCube(MatMaterial* material, const CubeShape& in)
{
    auto* cube = new GeoCube(material);
    double* lo = cube->lo;
    double* hi = cube->hi;
    for (int k = 0; k < 3; ++k) {
        lo[k] = in.first[k];
        hi[k] = in.second[k];
    }
    // Swaps axis by axis, so any two opposite corners describe the same box: 3,0,5 and 1,2,4
    // become lo 1,0,4 and hi 3,2,5. isInside and getBox rely on lo <= hi; an unsorted axis would
    // hold no point at all.
    for (int k = 0; k < 3; ++k)
        if (lo[k] > hi[k]) {
            const double t = lo[k];
            lo[k] = hi[k];
            hi[k] = t;
        }
    if (verbose >= 1)
        std::printf("Box %g,%g,%g %g,%g,%g\n", lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
    return cube;
}

GeoObject* makeCylinder(MatMaterial* material, const CylinderShape& in)
{
    auto* cylinder = new GeoCylinder(material);
    cylinder->radius = in.radius;
    for (int k = 0; k < 3; ++k) {
        cylinder->p1[k] = in.first[k];
        cylinder->p2[k] = in.second[k];
    }
    const double* p1 = cylinder->p1;
    const double* p2 = cylinder->p2;
    if (verbose >= 1)
        std::printf("Cylinder %g  %g,%g,%g  %g,%g,%g\n", in.radius, p1[0], p1[1], p1[2], p2[0], p2[1], p2[2]);
    return cylinder;
}

GeoObject* makePolygon(MatMaterial* material, const PolygonShape& in)
{
    auto* polygon = new GeoPolygon(material);
    // Position, axis and vertices must all be set before addShape calls getBox, which computes the
    // box from them.
    polygon->position = in.position;
    polygon->axis = in.axis;
    polygon->vertices = in.vertices;
    if (verbose >= 1) {
        // Missing vertices of a short polygon echo as zeros.
        double shown[6] = {0, 0, 0, 0, 0, 0};
        for (std::size_t i = 0; i < 6 && i < in.vertices.size(); ++i)
            shown[i] = in.vertices[i];
        std::printf("Polygon %g %d  %g,%g %g,%g %g,%g\n", in.position, (int)in.axis, shown[0], shown[1], shown[2],
                    shown[3], shown[4], shown[5]);
    }
    return polygon;
}

} // namespace

GeoObject* addShape(MatMaterial* material, const Shape& shape)
{
    GeoObject* object;
    if (const auto* cube = std::get_if<CubeShape>(&shape.form))
        object = makeCube(material, *cube);
    else if (const auto* cylinder = std::get_if<CylinderShape>(&shape.form))
        object = makeCylinder(material, *cylinder);
    else
        object = makePolygon(material, std::get<PolygonShape>(shape.form));
    // The box is taken here and not in the base constructor, where the virtual call would reach
    // the base version and the coordinates would not be set yet. It is not refreshed later, so
    // code that changes a shape's coordinates must call getBox again; the polygon's inside test
    // reads the stored box.
    object->getBox(object->box);
    return object;
}

// ---- GeoCube ----

void GeoCube::getBox(double out[6]) const
{
    for (int k = 0; k < 3; ++k) {
        out[2 * k] = lo[k];
        out[2 * k + 1] = hi[k];
    }
}

// Bounds are inclusive, so a point on a face, edge or corner is inside, and a cube with lo == hi
// on one axis still holds the points of that plane.
bool GeoCube::isInside(const double p[3]) const
{
    for (int k = 0; k < 3; ++k)
        if (p[k] < lo[k] || p[k] > hi[k])
            return false;
    return true;
}

// ---- GeoCylinder ----

void GeoCylinder::getBox(double out[6]) const
{
    // Pads the segment's extent by the radius on each axis first, then takes the padding back
    // along the axis of a parallel cylinder. For an oblique cylinder the box is therefore an outer
    // bound, larger than the body. Example: from 0,0,0 to 0,0,10 with radius 2 gives -2..2, -2..2
    // and 0..10.
    bool same[3];
    for (int a = 0; a < 3; ++a) {
        if (p2[a] > p1[a]) {
            out[2 * a] = p1[a] - radius;
            out[2 * a + 1] = p2[a] + radius;
        } else {
            out[2 * a] = p2[a] - radius;
            out[2 * a + 1] = p1[a] + radius;
        }
        same[a] = p1[a] == p2[a];
    }
    // A segment parallel to an axis needs no radius along it.
    for (int a = 0; a < 3; ++a) {
        // True only when the ends differ on axis a and agree exactly on the other two; a tiny
        // difference on a second axis keeps the padding everywhere.
        if (!same[a] && same[(a + 1) % 3] && same[(a + 2) % 3]) {
            out[2 * a] = p1[a] < p2[a] ? p1[a] : p2[a];
            out[2 * a + 1] = p1[a] < p2[a] ? p2[a] : p1[a];
        }
    }
}

bool GeoCylinder::isInside(const double p[3]) const
{
    double d[3], w[3];
    for (int k = 0; k < 3; ++k) {
        d[k] = p2[k] - p1[k];
        w[k] = p[k] - p1[k];
    }
    // t is the place of the point's projection on the axis, 0 at p1 and 1 at p2. Values outside
    // this range lie beyond the flat end faces, which themselves count as inside.
    const double t = (w[0] * d[0] + w[1] * d[1] + w[2] * d[2]) / (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (t < 0 || t > 1)
        return false;
    double r2 = 0;
    for (int k = 0; k < 3; ++k) {
        // What is left of w after removing its part along the axis is the perpendicular offset.
        // With the axis from 0,0,0 to 0,0,10 and radius 2, the point 1,1,5 has t = 0.5, offset
        // 1,1,0 and r2 = 2, below 4, so it is inside. Squares are compared to spare the root.
        const double e = w[k] - t * d[k];
        r2 += e * e;
    }
    return !(r2 > radius * radius);
}

// ---- GeoPolygon ----

void GeoPolygon::getBox(double out[6]) const
{
    // The in-plane axes follow the normal cyclically: for axis 1 (y), u is z and v is x. isInside
    // and movedEdges use the same order, so the three must change together.
    const unsigned a = axis, ua = (axis + 1) % 3, va = (axis + 2) % 3;
    // The box has no thickness along the normal, so isInside accepts only points whose coordinate
    // equals position exactly.
    out[2 * a] = out[2 * a + 1] = position;
    // Starts from the first vertex, so the list must hold at least one pair; the loop bound
    // ignores a last value without a partner.
    double uMin = vertices[0], uMax = vertices[0], vMin = vertices[1], vMax = vertices[1];
    for (std::size_t i = 2; i + 1 < vertices.size(); i += 2) {
        uMin = vertices[i] < uMin ? vertices[i] : uMin;
        uMax = vertices[i] > uMax ? vertices[i] : uMax;
        vMin = vertices[i + 1] < vMin ? vertices[i + 1] : vMin;
        vMax = vertices[i + 1] > vMax ? vertices[i + 1] : vMax;
    }
    out[2 * ua] = uMin;
    out[2 * ua + 1] = uMax;
    out[2 * va] = vMin;
    out[2 * va + 1] = vMax;
}

bool GeoPolygon::isInside(const double p[3]) const
{
    for (int k = 0; k < 3; ++k)
        if (p[k] < box[2 * k] || p[k] > box[2 * k + 1])
            return false;
    const double a = p[(axis + 1) % 3];
    const double b = p[(axis + 2) % 3];
    const std::size_t n = vertices.size() / 2;
    if (n == 0)
        return false;
    // Winding number: counts the edges that cross the height b to the right of the point, +1
    // upwards and -1 downwards. Any non-zero sum is inside, so the vertex order may run either way
    // round.
    int winding = 0;
    // Starting with the last vertex as the previous one closes the outline, so the first vertex
    // need not be repeated at the end.
    double u0 = vertices[2 * n - 2], v0 = vertices[2 * n - 1];
    // A vertex exactly at height b counts as up, here and in the loop. This way an outline passing
    // through such a vertex is counted once, not once for each of the two edges that meet there.
    bool up0 = v0 >= b;
    for (std::size_t i = 0; i < n; ++i) {
        const double u = vertices[2 * i], v = vertices[2 * i + 1];
        // Points strictly inside an axis-parallel edge count as inside.
        if (u == u0 && u0 == a && ((v0 > b && b > v) || (v0 < b && b < v)))
            return true;
        // The crossing count alone would miss some borders. For the unit square and the point
        // 0.5,0 on its bottom edge, all vertices are up, no edge crosses and the sum stays 0.
        if (v == v0 && v0 == b && ((u0 > a && a > u) || (u0 < a && a < u)))
            return true;
        const bool up = v >= b;
        if (up != up0) {
            // L and R compare the edge's crossing with a without dividing. Unit square 0,0 1,0 1,1
            // 0,1 and point 0.5,0.5: the right edge goes up with L = 0.5 and R = 0, so winding
            // becomes 1; the left edge goes down with the same values and is not counted.
            const double L = (v - v0) * (u - a);
            const double R = (u - u0) * (v - b);
            if (L >= R && up)
                ++winding;
            if (L < R && !up)
                --winding;
        }
        u0 = u;
        v0 = v;
        up0 = up;
    }
    return winding != 0;
}

// ---- edges that the mesh moves ----

namespace {

// The nearest mesh line of v and the cell around it; false beyond the mesh.
bool nearestLine(const std::vector<double>& l, double v, double& placed, double& cell)
{
    // Written as a negation so that a NaN coordinate is refused as well. Both end lines belong to
    // the mesh.
    if (l.size() < 2 || !(v >= l.front() && v <= l.back()))
        return false;
    std::size_t i = 1;
    while (i + 1 < l.size() && l[i] < v)
        ++i;
    cell = l[i] - l[i - 1];
    placed = v - l[i - 1] <= l[i] - v ? l[i - 1] : l[i];
    return true;
}

// Takes e by value: the caller fills in the line and the kind once per object, and each call
// completes its own copy. Entries are equal when line, axis, kind and the exact coordinate agree.
void check(std::vector<MovedEdge>& out, const Model& model, MovedEdge e, unsigned axis, double v)
{
    double placed, cell;
    if (!nearestLine(model.mesh.nodes[axis], v, placed, cell))
        return;
    const double moved = v > placed ? v - placed : placed - v;
    // Exactly a tenth of the cell is still accepted: with a 1 mm cell, 0.05 mm off passes and 0.3
    // mm is recorded.
    if (!(moved > 0.1 * cell))
        return;
    // A rectangle gives each coordinate twice; one report is enough.
    for (const MovedEdge& o : out)
        if (o.line == e.line && o.axis == axis && o.given == v && std::strcmp(o.what, e.what) == 0)
            return;
    e.axis = axis;
    e.given = v;
    e.placed = placed;
    e.cell = cell;
    out.push_back(e);
}

} // namespace

std::vector<MovedEdge> movedEdges(const Model& model)
{
    std::vector<MovedEdge> out;
    for (const ModelItem& item : model.items) {
        if (const auto* section = std::get_if<MaterialSection>(&item)) {
            const bool dielectric = std::holds_alternative<DielectricValues>(section->values);
            for (const Shape& shape : section->shapes) {
                MovedEdge e;
                e.line = shape.line.number;
                e.dielectric = dielectric;
                if (const auto* cube = std::get_if<CubeShape>(&shape.form)) {
                    e.what = "Cube";
                    for (unsigned k = 0; k < 3; ++k) {
                        check(out, model, e, k, cube->first[k]);
                        check(out, model, e, k, cube->second[k]);
                    }
                } else if (const auto* polygon = std::get_if<PolygonShape>(&shape.form)) {
                    e.what = "Polygon";
                    // The axis indexes the mesh's three node lists in check, so a polygon with
                    // another value is passed over.
                    if (polygon->axis > 2)
                        continue;
                    check(out, model, e, polygon->axis, polygon->position);
                    for (std::size_t i = 0; i + 1 < polygon->vertices.size(); i += 2) {
                        check(out, model, e, (polygon->axis + 1) % 3, polygon->vertices[i]);
                        check(out, model, e, (polygon->axis + 2) % 3, polygon->vertices[i + 1]);
                    }
                } else {
                    // The curved surface is a staircase anyway; the end
                    // faces of an axis-parallel cylinder are edges.
                    const auto& c = std::get<CylinderShape>(shape.form);
                    e.what = "Cylinder";
                    int along = -1, differ = 0;
                    for (unsigned k = 0; k < 3; ++k)
                        if (c.first[k] != c.second[k]) {
                            along = (int)k;
                            ++differ;
                        }
                    // With exactly one differing axis, along names it and both ends are planes
                    // normal to it. An oblique or zero-length cylinder has no such end planes and
                    // reports nothing.
                    if (differ == 1) {
                        check(out, model, e, (unsigned)along, c.first[along]);
                        check(out, model, e, (unsigned)along, c.second[along]);
                    }
                }
            }
        } else if (const auto* electric = std::get_if<ElectricLine>(&item)) {
            MovedEdge e;
            e.line = electric->line.number;
            e.what = electric->port >= 1 ? "port" : "element";
            e.port = electric->port;
            for (unsigned k = 0; k < 3; ++k) {
                check(out, model, e, k, electric->first[k]);
                check(out, model, e, k, electric->second[k]);
            }
        } else if (std::holds_alternative<LumpedLine>(item) || std::holds_alternative<SubcircuitLine>(item)) {
            const auto* lumped = std::get_if<LumpedLine>(&item);
            const auto* circuit = std::get_if<SubcircuitLine>(&item);
            MovedEdge e;
            e.line = lumped ? lumped->line.number : circuit->line.number;
            e.what = lumped ? "Lumped" : "Subcircuit";
            const Point& first = lumped ? lumped->first : circuit->first;
            const Point& second = lumped ? lumped->second : circuit->second;
            for (unsigned k = 0; k < 3; ++k) {
                check(out, model, e, k, first[k]);
                check(out, model, e, k, second[k]);
            }
        }
    }
    return out;
}

void reportMovedEdges(const std::vector<MovedEdge>& edges)
{
    if (edges.empty())
        return;
    // Quiet mode returns after the single summary line, so the list below is for level 0 and
    // above.
    if (verbose < 0) {
        std::fprintf(stderr,
                     "WARNING: %zu object edge%s or port end%s lie more than 10 %% of a cell off the mesh lines and "
                     "are moved onto them; -v0 lists them.\n",
                     edges.size(), edges.size() == 1 ? "" : "s", edges.size() == 1 ? "" : "s");
        return;
    }
    const char axisName[3] = {'x', 'y', 'z'};
    for (const MovedEdge& e : edges) {
        // The port test comes first because its number names it best. After that the first letter
        // 'e' identifies "element", the only lower-case kind left; a new kind starting with 'e'
        // would be mislabelled.
        char who[64];
        if (e.port >= 1)
            std::snprintf(who, sizeof who, "port %d", e.port);
        else if (e.what[0] == 'e')
            std::snprintf(who, sizeof who, "Electric element");
        else if (std::strcmp(e.what, "Lumped") == 0 || std::strcmp(e.what, "Subcircuit") == 0)
            std::snprintf(who, sizeof who, "%s part", e.what);
        else
            std::snprintf(who, sizeof who, "%s %s", e.dielectric ? "dielectric" : "metal", e.what);
        const double moved = e.given > e.placed ? e.given - e.placed : e.placed - e.given;
        if (e.dielectric)
            std::fprintf(stderr,
                         "WARNING: Line %zu: %s: %c = %g mm lies %g mm off the mesh line at %g mm (%.0f %% of the %g "
                         "mm cell); the cells there get a mean permittivity.\n",
                         e.line, who, axisName[e.axis], e.given * 1e3, moved * 1e3, e.placed * 1e3,
                         100.0 * moved / e.cell, e.cell * 1e3);
        else
            std::fprintf(stderr,
                         "WARNING: Line %zu: %s: %c = %g mm moved to the mesh line at %g mm (by %g mm, %.0f %% of the "
                         "%g mm cell).\n",
                         e.line, who, axisName[e.axis], e.given * 1e3, e.placed * 1e3, moved * 1e3,
                         100.0 * moved / e.cell, e.cell * 1e3);
    }
}
