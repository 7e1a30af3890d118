#pragma once
// A lumped circuit of R, L (with mutual coupling) and C between the two
// ends of a grid edge (or a bundle of edges), stepped with trapezoidal
// companion models at the grid's time step and solved together with the
// edge's Thevenin equivalent: the modified nodal analysis matrix is built
// and factored once, each step only substitutes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "stephook.h"

// Node 0 is terminal 2 (the reference), node 1 terminal 1.
struct FlatCircuit {
    struct Element {
        char kind = 'R'; // 'R', 'L' or 'C'
        unsigned a = 0, b = 0;
        double value = 0; // ohms, henries, farads
    };
    struct Coupling {
        unsigned first = 0, second = 0; // positions in elements (both 'L')
        double k = 0;
    };
    unsigned nodes = 2;
    std::vector<Element> elements;
    std::vector<Coupling> couplings;
    // The first element with a negative value, for messages ("L1 = -3e-11
    // (line 9)"); empty: none. Such a circuit is not passive in time.
    std::string negative;
};

class CircuitStepper {
public:
    // The grid side: V(n+1) = V* - Z (I(n+1) + I(n)) / 2 with Z in ohms.
    // False (with a reason) when the equations are singular.
    bool build(const FlatCircuit& circuit, double dt, double Z, std::string& reason);
    // One step: the edge voltage the grid would have without the circuit;
    // returns the mean current over the step, terminal 1 to 2 through the
    // circuit. voltage gets the terminal voltage at the end of the step.
    double step(double vStar, double* voltage = nullptr);
    void reset();
    std::size_t stateBytes() const;
    // Energy in the capacitors and inductors (with their mutual coupling)
    // at the end of the last step, joules.
    double storedEnergy() const;
    double dt() const { return dt_; }
    double Z() const { return Z_; }

private:
    FlatCircuit c_;
    double dt_ = 0, Z_ = 0;
    std::size_t n_ = 0;            // unknowns
    std::vector<double> lu_;       // n x n, row major, factored in place
    std::vector<std::size_t> perm_;
    std::vector<std::size_t> branch_; // unknown of each element's current (L only)
    std::size_t port_ = 0;         // unknown of the terminal current
    std::vector<double> x_, rhs_, old_; // last solution, scratch
    std::vector<double> capCurrent_;
};

// The stepper on the grid: edges' E values (float indices), each edge's
// share w of the current and Cb * w, its voltage change per ampere.
class CircuitHook : public StepHook {
public:
    std::vector<std::size_t> indices;
    std::vector<double> share;  // w; the terminal voltage is sum(w * E)
    std::vector<double> drop;   // Cb * w
    CircuitStepper stepper;
    // Per joule in the circuit, what the run's energy measure counts (1/m):
    // set with the edges.
    double energyWeight = 0;

    void afterAllE(FdtdEngine& e) override;
    void reset() override { stepper.reset(); }
    double storedEnergy(const FdtdEngine& e) const override;
    std::size_t stateBytes() const override
    {
        return stepper.stateBytes() + indices.size() * (sizeof(std::size_t) + 2 * sizeof(double));
    }
};
