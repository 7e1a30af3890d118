#pragma once
// Shapes of the model (boxes, cylinders, extruded-to-nothing polygons) and the
// container of all materials and lumped elements.
#include <atomic>
#include <cstdint>
#include <vector>

#include "model.h"

class MatMaterial;
class ElectricElement;

class GeoObject {
public:
    // Appends the new shape to the material's shape list.
    explicit GeoObject(MatMaterial* material);
    virtual ~GeoObject() = default;
    GeoObject(const GeoObject&) = delete;
    GeoObject& operator=(const GeoObject&) = delete;

    // xmin, xmax, ymin, ymax, zmin, zmax
    virtual void getBox(double out[6]) const { (void)out; }
    virtual bool isInside(const double p[3]) const { (void)p; return false; }

    // 1 when the query box q touches or overlaps the bounding box, else -1.
    int overlaps(const double q[6]) const;

    MatMaterial* material;
    // Set by the material passes, which run on several threads.
    std::atomic<bool> used {false};
    double box[6] = {0, 0, 0, 0, 0, 0};
};

class GeoCube : public GeoObject {
public:
    using GeoObject::GeoObject;
    void getBox(double out[6]) const override;
    bool isInside(const double p[3]) const override;

    double lo[3] = {0, 0, 0};
    double hi[3] = {0, 0, 0};
};

class GeoPolygon : public GeoObject {
public:
    using GeoObject::GeoObject;
    void getBox(double out[6]) const override;
    bool isInside(const double p[3]) const override;

    uint32_t axis = 0;
    double position = 0.0;
    std::vector<double> vertices; // u0, v0, u1, v1, ...
};

class GeoCylinder : public GeoObject {
public:
    using GeoObject::GeoObject;
    void getBox(double out[6]) const override;
    bool isInside(const double p[3]) const override;

    double radius = 0.0;
    double p1[3] = {0, 0, 0};
    double p2[3] = {0, 0, 0};
};

// The shape of the model as a new shape of the material (which owns it):
// corners sorted, bounding box set, echoed at verbose level 1.
GeoObject* addShape(MatMaterial* material, const Shape& shape);

// An object edge or a port end that lies off the mesh lines by more than
// a tenth of its cell: the grid puts it on the nearest line.
struct MovedEdge {
    std::size_t line = 0; // input line of the shape or Electric line
    const char* what = ""; // "Cube", "Polygon", "Cylinder", "port", "element", "Lumped", "Subcircuit"
    bool dielectric = false;
    int port = 0;         // for ports and elements
    unsigned axis = 0;
    double given = 0, placed = 0, cell = 0; // metres
};

// Every such edge of the model's shapes (faces of cubes, the plane and the
// vertex coordinates of polygons, the ends of axis-parallel cylinders) and
// of its Electric boxes, measured against the input's mesh lines. Values
// beyond the mesh are clipped, not moved, and are left out.
std::vector<MovedEdge> movedEdges(const Model& model);
// At verbose level 0 and above one warning per edge, in quiet mode one with
// their count (standard error).
void reportMovedEdges(const std::vector<MovedEdge>& edges);

class Geometry {
public:
    Geometry() = default;
    virtual ~Geometry();
    Geometry(const Geometry&) = delete;
    Geometry& operator=(const Geometry&) = delete;

    std::vector<MatMaterial*> materials;   // owned, input order
    std::vector<ElectricElement*> elements; // owned, input order
};
