#pragma once
// Broadband pulse at port 1: its samples at the time step and the grid edges
// it is added to.
#include <cstdint>
#include <vector>

class FdtdEngine;

class Excitation {
public:
    explicit Excitation(FdtdEngine* engine) : engine(engine) {}

    // Pulse kind '0'..'3' of the Freq line; false for any other character.
    bool setKind(char kind, double fStart, double fStop);
    // Edge list and signal at time step dt. Returns 0, or a negative exit
    // status after an "ERROR:" message (port box without an edge).
    int generate(double dt);

    std::vector<float> signal;
    double fMax = 0.0;
    double fCenter = 0.0;
    double bandwidth = 0.0;
    uint32_t length = 0;        // all ones when there is no excitation
    uint32_t nyquistSteps = 0;
    int axis = -1;              // -1: no port 1
    double box[6] = {0, 0, 0, 0, 0, 0}; // lower corner x y z, upper corner x y z
    // A feed of several boxes (a line port's to more than one conductor):
    // when given, their edges instead of box and axis, the pulse signed
    // per box.
    struct Part {
        double box[6];
        int axis;
        float sign;
    };
    std::vector<Part> parts;
    FdtdEngine* engine;
    std::vector<float> weights;     // primary length of each excited edge
    uint32_t count = 0;
    std::vector<uint32_t> indices;  // float index into E of each excited edge
};
