#pragma once
// Top-level object of one run: owns the engine, the geometry, the result
// writer, the excitation and the optional far-field request.
#include <cstdint>
#include <memory>

#include "engine.h"
#include "excitation.h"
#include "farfield.h"
#include "geometry.h"
#include "resultwriter.h"

class Simulation {
public:
    explicit Simulation(unsigned threads);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // Set-up sequence after a successful parse: engine, far-field probes, step
    // limit, report, unused shapes. 0 or a negative exit status.
    int setup();
    // Time loop, far field and result file; false when the result file
    // could not be written.
    bool run();

    // Destroyed in reverse order: the engine first, as its probes refer to
    // the writer's frequencies and to the far-field request.
    Geometry geometry;
    ResultWriter results;
    std::unique_ptr<RadiationSetup> radiation;
    std::unique_ptr<Excitation> excitation;
    std::unique_ptr<FdtdEngine> engine;
    double energyLimit = 1e-6;
    uint32_t maxPeriods = 0;
    uint32_t maxSteps = 0;
    uint32_t samplesPerNyquist = 4;
    uint32_t threads;
};
