// Shapes: parameter parsing, echo, bounding boxes and inside tests.
#include "geometry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "electric.h"
#include "materials.h"
#include "verbose.h"

namespace {

// Reads one real and skips the separator byte after it (never the final
// NUL). Null when no number can be converted.
char* readSeparated(char* p, double& value)
{
    char* end;
    value = std::strtod(p, &end);
    if (end == p)
        return nullptr;
    return *end ? end + 1 : end;
}

bool allFinite(const double* v, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

} // namespace

GeoObject::GeoObject(MatMaterial* material) : material(material)
{
    material->shapes.push_back(this);
}

int GeoObject::overlaps(const double q[6]) const
{
    for (int k = 0; k < 3; ++k)
        if (box[2 * k] > q[2 * k + 1] || q[2 * k] > box[2 * k + 1])
            return -1;
    return 1;
}

Geometry::~Geometry()
{
    for (MatMaterial* m : materials)
        delete m;
    for (ElectricElement* e : elements)
        delete e;
}

// ---- GeoCube ----

char* GeoCube::parseParams(char* p)
{
    for (double* v : {&lo[0], &lo[1], &lo[2], &hi[0], &hi[1], &hi[2]})
        if (!(p = readSeparated(p, *v)))
            return nullptr;
    for (int k = 0; k < 3; ++k)
        if (lo[k] > hi[k]) {
            const double t = lo[k];
            lo[k] = hi[k];
            hi[k] = t;
        }
    if (verbose >= 1)
        std::printf("Box %g,%g,%g %g,%g,%g\n", lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
    getBox(box);
    return p;
}

void GeoCube::getBox(double out[6]) const
{
    for (int k = 0; k < 3; ++k) {
        out[2 * k] = lo[k];
        out[2 * k + 1] = hi[k];
    }
}

bool GeoCube::isInside(const double p[3]) const
{
    for (int k = 0; k < 3; ++k)
        if (p[k] < lo[k] || p[k] > hi[k])
            return false;
    return true;
}

bool GeoCube::finite() const
{
    return allFinite(lo, 3) && allFinite(hi, 3);
}

// ---- GeoCylinder ----

char* GeoCylinder::parseParams(char* p)
{
    char* end;
    radius = std::strtod(p, &end);
    if (end == p || *end != ' ')
        return nullptr;
    p = end + 1;
    for (int i = 0; i < 6; ++i) {
        double* v = i < 3 ? &p1[i] : &p2[i - 3];
        *v = std::strtod(p, &end);
        if (end == p)
            return nullptr;
        if (i == 5 && *end != '\n')
            return nullptr;
        p = *end ? end + 1 : end;
    }
    // Without an axis the inside test would divide by zero.
    if (p1[0] == p2[0] && p1[1] == p2[1] && p1[2] == p2[2]) {
        std::fprintf(stderr, "ERROR: Cylinder end points coincide.\n");
        return nullptr;
    }
    if (verbose >= 1)
        std::printf("Cylinder %g  %g,%g,%g  %g,%g,%g\n", radius, p1[0], p1[1], p1[2], p2[0], p2[1], p2[2]);
    getBox(box);
    return p;
}

void GeoCylinder::getBox(double out[6]) const
{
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
        if (!same[a] && same[(a + 1) % 3] && same[(a + 2) % 3]) {
            out[2 * a] = p1[a] < p2[a] ? p1[a] : p2[a];
            out[2 * a + 1] = p1[a] < p2[a] ? p2[a] : p1[a];
        }
    }
}

bool GeoCylinder::finite() const
{
    return std::isfinite(radius) && allFinite(p1, 3) && allFinite(p2, 3);
}

bool GeoCylinder::isInside(const double p[3]) const
{
    double d[3], w[3];
    for (int k = 0; k < 3; ++k) {
        d[k] = p2[k] - p1[k];
        w[k] = p[k] - p1[k];
    }
    const double t = (w[0] * d[0] + w[1] * d[1] + w[2] * d[2]) / (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (t < 0 || t > 1)
        return false;
    double r2 = 0;
    for (int k = 0; k < 3; ++k) {
        const double e = w[k] - t * d[k];
        r2 += e * e;
    }
    return !(r2 > radius * radius);
}

// ---- GeoPolygon ----

char* GeoPolygon::parseParams(char* p)
{
    char* end;
    position = std::strtod(p, &end);
    if (end == p || *end != ' ')
        return nullptr;
    p = end + 1;
    const unsigned long ax = std::strtoul(p, &end, 10);
    if (end == p || *end != ' ')
        return nullptr;
    if (ax > 2) {
        std::fprintf(stderr, "ERROR: Polygon axis %lu is not 0, 1 or 2.\n", ax);
        return nullptr;
    }
    axis = (uint32_t)ax;
    p = end + 1;
    for (;;) {
        const double u = std::strtod(p, &end);
        if (end == p || *end != ',')
            return nullptr;
        p = end + 1;
        const double v = std::strtod(p, &end);
        if (end == p)
            return nullptr;
        vertices.push_back(u);
        vertices.push_back(v);
        p = end + 1;
        if (*end == ' ')
            continue;
        if (*end != '\n')
            return nullptr;
        break;
    }
    if (verbose >= 1) {
        // Missing vertices of a short polygon echo as zeros.
        double shown[6] = {0, 0, 0, 0, 0, 0};
        for (std::size_t i = 0; i < 6 && i < vertices.size(); ++i)
            shown[i] = vertices[i];
        std::printf("Polygon %g %d  %g,%g %g,%g %g,%g\n", position, (int)axis, shown[0], shown[1], shown[2],
                    shown[3], shown[4], shown[5]);
    }
    getBox(box);
    return p;
}

bool GeoPolygon::finite() const
{
    return std::isfinite(position) && allFinite(vertices.data(), vertices.size());
}

void GeoPolygon::getBox(double out[6]) const
{
    const unsigned a = axis, ua = (axis + 1) % 3, va = (axis + 2) % 3;
    out[2 * a] = out[2 * a + 1] = position;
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
    int winding = 0;
    double u0 = vertices[2 * n - 2], v0 = vertices[2 * n - 1];
    bool up0 = v0 >= b;
    for (std::size_t i = 0; i < n; ++i) {
        const double u = vertices[2 * i], v = vertices[2 * i + 1];
        // Points strictly inside an axis-parallel edge count as inside.
        if (u == u0 && u0 == a && ((v0 > b && b > v) || (v0 < b && b < v)))
            return true;
        if (v == v0 && v0 == b && ((u0 > a && a > u) || (u0 < a && a < u)))
            return true;
        const bool up = v >= b;
        if (up != up0) {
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
