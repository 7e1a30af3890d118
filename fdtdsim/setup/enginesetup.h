#pragma once
// Turns the parsed geometry into a prepared engine: circuit values, time
// step, walls, update factors, boundary hooks, the soft source, compressed
// factor tables and the field memory.
#include <array>
#include <cstdint>
#include <vector>

class Excitation;
class FdtdEngine;
class Geometry;
class GeoObject;
class MatMaterial;
struct SetupState;

// Gives the engine its node lines (the checked mesh lines of the input with
// the cells the extensions add outside it) and allocates the circuit
// values. 0, or kTooManyRanks or kOutOfMemory after an "ERROR:" line.
int buildMesh(FdtdEngine& engine, SetupState& state, std::array<std::vector<double>, 3> lines);

// Warns when the run is planned for more than 10^7 time steps: the step
// limit of the Sim line (maxPeriods signal lengths) or, without one, the
// excitation signal alone.
void warnManySteps(uint32_t maxPeriods, uint32_t signalLength);

// The refusal of a step hook that cannot run with the z planes shared among
// ranks: prints its "ERROR:" line and gives kTooManyRanks.
int refuseAcrossRanks(const char* hookName);

class EngineSetup {
public:
    EngineSetup(FdtdEngine& engine, Geometry& geometry, SetupState& state)
        : e(engine), geometry(geometry), state(state)
    {
    }

    // The whole set-up after parsing, in order. Returns 0 or a negative exit
    // status after printing an "ERROR:" message. The excitation (null: none)
    // stays with the caller; the engine gets its soft source.
    int prepare(Excitation* excitation);

    // Candidate shapes near node (x, y, z); -1 on an axis means the whole axis.
    std::vector<GeoObject*> shapesNear(int x, int y, int z, int kindMask) const;
    MatMaterial* materialAt(const double p[3], const std::vector<GeoObject*>& candidates) const;
    void assignDielectrics();
    void assignMetals();
    void computeTimeStep();
    void applyWalls();
    // The circuit values turned into update factors (state.factors).
    void computeFactors();
    // Every extension's factor corrections and hook, in registry order. 0
    // or a negative exit status after an "ERROR:" line.
    int installExtensions();
    // Compresses state.factors and hands them to the engine.
    bool compress();

    FdtdEngine& e;
    Geometry& geometry;
    SetupState& state;
    // The pulse of this set-up (null: none), for the soft source.
    Excitation* excitation = nullptr;
};
