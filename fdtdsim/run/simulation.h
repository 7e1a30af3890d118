#pragma once
// Top-level object of one run: owns the engine, the geometry, the result
// writer, the excitation and the optional far-field request.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine.h"
#include "excitation.h"
#include "farfield.h"
#include "geometry.h"
#include "dumpsetup.h"
#include "resultwriter.h"
#include "setupstate.h"
#include "stoprequest.h"

// About once a second during the time loop: the step, the field energy in dB
// of its peak (0 while the pulse runs) and the speed in million cell updates
// per second.
struct RunProgress {
    uint32_t step;
    double energyDb;
    double megaCellsPerSecond;
};

// What a program that runs the simulation inside itself adds to the loop;
// the command line sets neither.
struct RunHooks {
    std::function<void(const RunProgress&)> progress;
    // Asked after every batch: true stops the run as a stop signal does.
    std::function<bool()> stopRequested;
};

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

private:
    // The set-up of this process's grid; setup() lets the ranks agree on
    // its outcome before the shapes never hit are reported.
    int setupHere();
    void reportUnusedShapes();

public:
    // Writes the dump and signal files; false (after "ERROR:" lines) when
    // one of them is incomplete. Called by run().
    bool closeOutputs();

    // The pieces of run(): batches until the energy has decayed (or a
    // limit), the far field, and the result and output files.
    void stepUntilDecayed();
    void finishRadiation();
    bool writeOutputs();
    // After the engine set-up and the step limit: creates the files and the
    // probes of every dump and signal request. 0 or a negative exit status
    // after "ERROR:". Called by setup().
    int addOutputs();
    // With allPorts (option -a): a current probe at every port; 0 or a
    // negative exit status. Called by setup().
    int prepareEveryPort();
    // With allPorts: one excitation per port on the same set-up, then the
    // complete S-matrix and its check. Called by run().
    bool runEveryPort();
    bool allPorts = false;
    // Current probe of each port by number (index 0 is port 1), with allPorts.
    std::vector<CurrentProbe*> portCurrents;

    // Destroyed in reverse order: the engine first, as its probes refer to
    // the writer's frequencies and to the far-field request.
    Geometry geometry;
    ResultWriter results;
    std::unique_ptr<RadiationSetup> radiation;
    // Further frequencies of the Radiation line, each with its own face probes.
    std::vector<std::unique_ptr<RadiationSetup>> furtherRadiation;
    // Dump and Signals lines; set-up turns them into probes (owned by the
    // engine) that `outputs` lists for closing after the run.
    std::vector<DumpRequest> dumpRequests;
    std::string signalsPath;
    std::vector<OutputProbe*> outputs;
    bool outputsComplete = true;
    std::unique_ptr<Excitation> excitation;
    // From prepare() to setup(): the set-up inputs, circuit values and
    // extensions (each knows the hook it gave the engine).
    SetupState setupState;
    std::unique_ptr<FdtdEngine> engine;
    double energyLimit = 1e-6;
    uint32_t maxPeriods = 0;
    uint32_t maxSteps = 0;
    uint32_t samplesPerNyquist = 4;
    uint32_t threads;
    // Set when a stop request ended the time loop: kStoppedBySignal or
    // kStoppedByAbortFile (exitcodes.h); 0 otherwise.
    int stopStatus = 0;
    // Set when a time loop ended at maxSteps, with the energy decay it had
    // reached then (dB; the least of the excitations of an every-port run).
    bool maxTimeReached = false;
    double decayAtLimitDb = 0.0;
    // The ABORT marker; the run starts with the construction.
    AbortMarker abortMarker;
    // Seconds a rank waits in the time loop for a message of another before
    // every rank ends (option -w).
    double rankTimeout = 120.0;
    RunHooks hooks;
    // What the time loops did, for the result's facts: the steps of all
    // excitations, the energy ratio at the end of the last one, and whether
    // every one decayed to the energy limit.
    uint64_t stepsRun = 0;
    double finalEnergyRatio = 1.0;
    bool decayed = true;
};
