#pragma once
// Input lines that ask for field dumps and port time signals: read and
// checked against the grid while parsing, against the other outputs, the
// disk and the memory before the run (Simulation::addOutputs).
//
//   Dump Q every N x1,y1,z1 x2,y2,z2 FILE      time domain, every N steps
//   Dump Q at f1,f2,... x1,y1,z1 x2,y2,z2 FILE frequency domain (Hz)
//   Signals FILE                               port voltages and current
//
// Q is E, H or J (surface current density on a plane); the corners are
// snapped to the nearest mesh nodes.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fielddump.h"
#include "outputlines.h"

class FdtdEngine;

struct DumpRequest {
    DumpQuantity quantity = DumpQuantity::Electric;
    uint32_t every = 0; // 0: frequency domain
    std::vector<double> frequencies;
    double first[3] = {0, 0, 0};
    double second[3] = {0, 0, 0};
    std::string path;
    std::size_t line = 0; // of the Dump line, for messages
};

// Node index range of a request along each axis.
void dumpRange(const FdtdEngine& engine, const DumpRequest& r, unsigned lo[3], unsigned hi[3]);

// Free bytes on the file system of the folder of `path`, and the memory
// the system can still give (0 when unknown).
uint64_t freeDiskBytes(const std::string& path);
uint64_t freeMemoryBytes();

// Before the run: no two outputs (result, each dump and its descriptor,
// signals) may be one file, and no dump, descriptor or signal file may be
// the input (the result file naming it is kOutputIsInput, checked first).
// 0, or kOutputCollision after an "ERROR:" message naming the lines.
int checkOutputCollisions(const std::string& resultFile, const std::vector<DumpRequest>& dumps,
                          const std::string& signalsPath, const std::string& input);
