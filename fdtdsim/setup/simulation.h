#pragma once
// Top-level object of one run: owns the engine, the geometry, the result
// writer and the optional far-field request.
#include <cstdint>

#include "geometry.h"
#include "resultwriter.h"

class FdtdEngine;
class Excitation;
class RadiationSetup;

class Simulation {
public:
    explicit Simulation(unsigned threads);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // Set-up sequence after a successful parse: engine, far-field probes, step
    // limit, report, unused shapes. 0 or a negative exit status.
    int setup();
    // Time loop, far field and result file (engine/); false when the result
    // file could not be written.
    bool run();

    FdtdEngine* engine;
    Geometry geometry;
    ResultWriter results;
    Excitation* excitation = nullptr; // handed to the engine by setup()
    RadiationSetup* radiation = nullptr;
    double energyLimit = 1e-6;
    uint32_t maxPeriods = 0;
    uint32_t maxSteps = 0;
    uint32_t samplesPerNyquist = 4;
    uint32_t threads;
};
