// Small complex modified-nodal solver for the circuit a plug-in entered.
#pragma once

#include <complex>
#include <string>
#include <vector>

#include "netlist.h"

namespace comphost {

using Complex = std::complex<double>;

struct PortImpedance {
    bool ok = false;
    Complex z;
    std::string error;
};

// Impedance between instance nodes 0 (port 1) and 1 (port 2) at `frequency`.
// Element nodes are host nodes; instance node i is host node nodeBase + i and
// host node 0 (below nodeBase) is ground. Inductors carry their current in
// their branch variable, whose diagonal entries add series resistance.
PortImpedance portImpedance(const std::vector<Element> &elements, int nodeCount, int nodeBase,
                            double frequency);

// Dense LU with partial pivoting; false when the matrix is singular.
bool solveDense(std::vector<Complex> &a, std::vector<Complex> &b, int n);

// S-parameters of the impedance in a symmetric two-port fixture with z0
// ports (S22 = S11, S12 = S21): in series between the ports, or from the
// through line to ground.
struct FixtureS {
    Complex s11, s21;
};
FixtureS seriesThrough(Complex z, double z0);
FixtureS shuntToGround(Complex z, double z0);

} // namespace comphost
