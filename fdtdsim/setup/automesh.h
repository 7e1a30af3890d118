#pragma once
// The automatic mesh: node lines for the three axes generated from the
// model's geometry, band and faces. A pure function of the model; the
// parser calls it for the AutoMesh line, a script may call it directly.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model.h"

struct AutoMeshSettings {
    double cellsPerWavelength = 20; // N; 0 means the default 20
    double maxRatio = 1.3;          // R; 0 means the default 1.3
    std::optional<std::array<Point, 2>> box; // the domain; none: bounding box plus margins
    uint64_t memoryBytes = 0;       // what the grid may take; 0: the free memory now
};

// Two lines closer than this fraction of the local cell become one.
constexpr double kAutoMeshMergeFraction = 0.1;
// Every dielectric layer holds at least N / this many cells (rounded up)
// across it.
constexpr double kAutoMeshCellsPerLayerDivisor = 5;
// Bytes a node of the grid needs at the peak of the set-up (the circuit
// value block and the fields).
constexpr uint64_t kAutoMeshBytesPerNode = 72;

// An edge (a dielectric boundary, port end, ...) that a merge put onto a
// line beside it.
struct MergedLine {
    unsigned axis = 0;
    double from = 0, to = 0;
};

struct AutoMeshReport {
    struct Axis {
        std::size_t lines = 0;
        double smallest = 0, largest = 0;
    };
    std::array<Axis, 3> axes;
    std::vector<MergedLine> moved;
    uint64_t nodes = 0;      // Nx * Ny * Nz (without PML cells)
    bool tooLarge = false;   // the error is the memory refusal
    double timeStep = 0;     // the vacuum Courant step of the smallest cells, a lower bound
};

// Fills model.mesh.nodes from model's objects, ports, lumped elements,
// dumps, radiation request, faces and band. Returns an empty text, or why
// no mesh was made (the model's mesh is then left as it was).
std::string autoMesh(Model& model, const AutoMeshSettings& settings, AutoMeshReport* report = nullptr);

// Why N and R of an AutoMesh line make no mesh (0 stands for a default),
// or an empty text.
std::string checkAutoMeshValues(double cellsPerWavelength, double maxRatio);

// The settings an AutoMesh line of the model stands for.
AutoMeshSettings autoMeshSettings(const AutoMeshLine& line);
