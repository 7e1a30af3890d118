#pragma once
// The input as plain values: everything an input file can say, item by item
// in file order, with nothing of the engine or the run. The parser fills it;
// a script or a mesher may build one in code; prepare() turns it into a
// ready Simulation, and writeInput() gives its input text back.
//
// Values are kept as typed (corners in the order given, "x" as no value),
// so that parsing the written text gives the same model again.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The input line an item came from, for messages; 0 when the model was
// built in code. Where an item stands in a file is not part of what it
// says, so it never makes two models differ.
struct SourceLine {
    std::size_t number = 0;
    bool operator==(const SourceLine&) const { return true; }
};

using Point = std::array<double, 3>;

// Sim maxPeriods energyLimit samplesPerNyquist resultFile
struct RunLine {
    uint32_t maxPeriods = 0; // 0: no step limit
    double energyLimit = 1e-6;
    uint32_t samplesPerNyquist = 4;
    std::string resultFile;
    SourceLine line;
    bool operator==(const RunLine&) const = default;
};

// Freq kind fStart fStop count: the pulse kind ('0' to '3') and the output
// frequencies, count of them evenly from fStart to fStop.
struct FreqLine {
    char kind = '2';
    double fStart = 0, fStop = 0;
    uint32_t count = 0;
    SourceLine line;
    bool operator==(const FreqLine&) const = default;
};

// Radiation f1,f2,... azimuths elevations margin
struct RadiationLine {
    std::vector<double> frequencies;
    uint32_t azimuths = 0, elevations = 0, margin = 0;
    SourceLine line;
    bool operator==(const RadiationLine&) const = default;
};

// Boundary c c c c c c: x low, x high, y low, y high, z low, z high, each
// 0 (electric wall), 1 (magnetic wall), 2 (Mur) or 3 (PML).
struct BoundaryLine {
    std::array<int, 6> faces{};
    SourceLine line;
    bool operator==(const BoundaryLine&) const = default;
};

// PML cells order
struct PmlLine {
    uint32_t cells = 8, order = 3;
    SourceLine line;
    bool operator==(const PmlLine&) const = default;
};

// The three mesh lines (node coordinates in metres); `line` is the x line's,
// `axisLine` each axis's own (comment lines may stand between them).
struct MeshLines {
    std::array<std::vector<double>, 3> nodes;
    SourceLine line;
    std::array<SourceLine, 3> axisLine;
    bool operator==(const MeshLines&) const = default;
};

// AutoMesh cellsPerWavelength maxRatio [x1,y1,z1 x2,y2,z2]: the mesh
// lines generated from the geometry (automesh.h); values as typed, 0 for
// a default.
struct AutoMeshLine {
    double cellsPerWavelength = 0, maxRatio = 0;
    std::optional<std::array<Point, 2>> box;
    SourceLine line;
    bool operator==(const AutoMeshLine&) const = default;
};

// Cube x1,y1,z1 x2,y2,z2
struct CubeShape {
    Point first{}, second{};
    bool operator==(const CubeShape&) const = default;
};

// Polygon position axis u0,v0 u1,v1 ...: a flat polygon in the plane
// normal to `axis` at `position`; u and v are the next two axes in turn.
struct PolygonShape {
    double position = 0;
    uint32_t axis = 0;
    std::vector<double> vertices; // u0, v0, u1, v1, ...
    bool operator==(const PolygonShape&) const = default;
};

// Cylinder radius x1,y1,z1 x2,y2,z2
struct CylinderShape {
    double radius = 0;
    Point first{}, second{};
    bool operator==(const CylinderShape&) const = default;
};

struct Shape {
    std::variant<CubeShape, PolygonShape, CylinderShape> form;
    SourceLine line;
    bool operator==(const Shape&) const = default;
};

// Dielectric epsR tanDelta (the loss tangent at the band centre)
struct DielectricValues {
    double epsR = 1, tanDelta = 0;
    bool operator==(const DielectricValues&) const = default;
};

// Metal resistivity thickness roughness (ohm m, m, m); 0 resistivity is a
// perfect conductor.
// SurfaceImpedance takes the same values: its loss follows the skin effect
// over the band instead of one sheet resistance.
struct MetalValues {
    double resistivity = 0, thickness = 0, roughness = 0;
    bool surfaceImpedance = false;
    bool operator==(const MetalValues&) const = default;
};

// A material line, its shapes and the closing "/".
struct MaterialSection {
    std::variant<DielectricValues, MetalValues> values;
    std::vector<Shape> shapes;
    SourceLine line;
    bool operator==(const MaterialSection&) const = default;
};

// Electric port code R C x1,y1,z1 x2,y2,z2: a port (number 1 and up) or a
// lumped element (below 1); no value where the input says x.
struct ElectricLine {
    int32_t port = 0;
    uint32_t code = 0; // direction code as written
    std::optional<double> resistance; // ohms
    std::optional<double> capacitance; // farads
    Point first{}, second{};
    SourceLine line;
    bool operator==(const ElectricLine&) const = default;
};

// Dump Q every N ... or Dump Q at f1,f2,... x1,y1,z1 x2,y2,z2 FILE
struct DumpLine {
    char quantity = 'E'; // E, H or J
    uint32_t every = 0;  // 0: at the frequencies
    std::vector<double> frequencies;
    Point first{}, second{};
    std::string path;
    SourceLine line;
    bool operator==(const DumpLine&) const = default;
};

// Signals FILE
struct SignalsLine {
    std::string path;
    SourceLine line;
    bool operator==(const SignalsLine&) const = default;
};

// A dispersive medium (dispersive.h), its shapes and the closing "/":
//   Debye EPSINF DEPS,TAU ...             (tau in s)
//   Lorentz EPSINF DEPS,F0,DELTA ...      (F0 in Hz, DELTA in 1/s)
//   Drude EPSINF FP,GAMMA ...             (FP in Hz, GAMMA in 1/s)
//   DrudeMetal EPSINF SIGMA,GAMMA ...     (SIGMA in S/m, GAMMA in 1/s)
//   DjordjevicSarkar EPSR TANDELTA F0 [FLOW FHIGH]   (Hz)
// values: the numbers before the poles; poles: the comma groups.
struct DispersiveSection {
    enum Kind { debye, lorentz, drude, djordjevicSarkar, drudeMetal } kind = debye;
    std::vector<double> values;
    std::vector<std::vector<double>> poles;
    std::vector<Shape> shapes;
    SourceLine line;
    bool operator==(const DispersiveSection&) const = default;
};

// Lumped series|parallel R L C x1,y1,z1 x2,y2,z2 axis: R, L and C (no
// value where the input says x) on the axis-directed edges of the box.
struct LumpedLine {
    bool series = false;
    std::optional<double> resistance, inductance, capacitance;
    Point first{}, second{};
    uint32_t axis = 0; // 0 x, 1 y, 2 z
    SourceLine line;
    bool operator==(const LumpedLine&) const = default;
};

// Subcircuit NAME x1,y1,z1 x2,y2,z2 axis FILE: the two-terminal SPICE
// subcircuit NAME of the netlist FILE (relative to the input's folder) on
// the axis-directed edges of the box.
struct SubcircuitLine {
    std::string name;
    Point first{}, second{};
    uint32_t axis = 0;
    std::string path;
    SourceLine line;
    bool operator==(const SubcircuitLine&) const = default;
};

#include "lineportmodel.h"

using ModelItem = std::variant<MaterialSection, ElectricLine, DumpLine, SignalsLine, LinePortLine, LumpedLine,
                               SubcircuitLine, DispersiveSection>;

struct Model {
    RunLine run;
    FreqLine freq;
    std::optional<RadiationLine> radiation;
    BoundaryLine boundary;
    std::optional<PmlLine> pml;
    MeshLines mesh;                    // generated when autoMesh is set
    std::optional<AutoMeshLine> autoMesh; // in place of the three mesh lines
    std::vector<ModelItem> items; // after the mesh, in file order
    bool operator==(const Model&) const = default;
};

// The model as input text that parses to the same model. Numbers are
// written in their shortest form that reads back to the same double. An
// AutoMesh line is written as such unless meshLines is set: then the
// three mesh lines it generated stand in its place.
std::string writeInput(const Model& model, bool meshLines = false);

// A number in its shortest form that reads back to the same double, and a
// point as "x,y,z" of such numbers: how every written input line spells them.
std::string inputNumber(double v);
std::string inputPoint(const Point& p);
