/*
 * Steps a lumped R, L, C circuit together with the field grid, using the trapezoidal rule. The
 * unknowns are the node voltages, then one current per inductor, then the terminal current. build
 * assembles and factors their matrix once for a fixed dt and Z, so each step only forms a
 * right-hand side from the previous state and substitutes. The hook turns the E values of its
 * edges into a source voltage, steps the circuit with it and takes the resulting current's drop
 * off the same edges.
 */
#include "circuitstep.h"

#include <cmath>

#include "engine.h"

namespace {

// LU with partial pivoting in place; false when a pivot vanishes.
bool factor(std::vector<double>& a, std::vector<std::size_t>& perm, std::size_t n)
{
    // Afterwards perm[i] is the original row now at position i, and the multipliers of L sit below
    // the diagonal of a.
    perm.resize(n);
    double scale = 0;
    for (double v : a)
        scale = std::fmax(scale, std::fabs(v));
    for (std::size_t i = 0; i < n; ++i)
        perm[i] = i;
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t p = k;
        for (std::size_t i = k + 1; i < n; ++i)
            if (std::fabs(a[i * n + k]) > std::fabs(a[p * n + k]))
                p = i;
        // The tests are negated so that a NaN pivot fails too. The second one is relative to the
        // largest entry of the input matrix.
        if (!(std::fabs(a[p * n + k]) > 1e-300) || !(std::fabs(a[p * n + k]) > scale * 1e-18))
            return false;
        if (p != k) {
            // The whole row moves, including the multipliers already stored left of column k, so
            // that L stays in step with perm.
            for (std::size_t j = 0; j < n; ++j)
                std::swap(a[k * n + j], a[p * n + j]);
            std::swap(perm[k], perm[p]);
        }
        for (std::size_t i = k + 1; i < n; ++i) {
            const double f = a[i * n + k] / a[k * n + k];
            a[i * n + k] = f;
            for (std::size_t j = k + 1; j < n; ++j)
                a[i * n + j] -= f * a[k * n + j];
        }
    }
    return true;
}

} // namespace

// Node 0 is the reference and has no unknown; node 1 is the terminal, so it must exist. After a
// false return lu_ is only partly factored and must not be stepped.
bool CircuitStepper::build(const FlatCircuit& circuit, double dt, double Z, std::string& reason)
{
    c_ = circuit;
    dt_ = dt;
    Z_ = Z;
    const std::size_t nv = c_.nodes - 1; // node v >= 1 is unknown v - 1
    // Only inductors get a real entry. Others keep 0, which is also node 1's row, so couplings
    // must name inductors.
    branch_.assign(c_.elements.size(), 0);
    std::size_t n = nv;
    for (std::size_t e = 0; e < c_.elements.size(); ++e)
        if (c_.elements[e].kind == 'L')
            branch_[e] = n++;
    port_ = n++;
    n_ = n;
    lu_.assign(n * n, 0.0);
    auto A = [&](std::size_t r, std::size_t col) -> double& { return lu_[r * n + col]; };
    // Conductance g between nodes a and b.
    auto conductance = [&](unsigned a, unsigned b, double g) {
        if (a)
            A(a - 1, a - 1) += g;
        if (b)
            A(b - 1, b - 1) += g;
        if (a && b) {
            A(a - 1, b - 1) -= g;
            A(b - 1, a - 1) -= g;
        }
    };
    for (std::size_t e = 0; e < c_.elements.size(); ++e) {
        const FlatCircuit::Element& el = c_.elements[e];
        if (el.kind == 'R')
            conductance(el.a, el.b, 1 / el.value);
        else if (el.kind == 'C')
            conductance(el.a, el.b, 2 * el.value / dt);
        else {
            const std::size_t k = branch_[e];
            if (el.a) {
                A(el.a - 1, k) += 1;
                A(k, el.a - 1) += 1;
            }
            if (el.b) {
                A(el.b - 1, k) -= 1;
                A(k, el.b - 1) -= 1;
            }
            // Row k is v - (2L/dt) i = -vOld - (2L/dt) iOld, the trapezoidal form of v = L di/dt.
            A(k, k) -= 2 * el.value / dt;
        }
    }
    for (const FlatCircuit::Coupling& m : c_.couplings) {
        const double M = m.k * std::sqrt(c_.elements[m.first].value * c_.elements[m.second].value);
        A(branch_[m.first], branch_[m.second]) -= 2 * M / dt;
        A(branch_[m.second], branch_[m.first]) -= 2 * M / dt;
    }
    // The terminal current enters node 1 from the grid.
    A(0, port_) -= 1;
    // The port row says v1 = vStar - Z (I + IOld) / 2. With R = 50 across the terminals, Z = 50
    // and vStar held at 1, the current settles at 0.01 and v1 at 0.5.
    A(port_, 0) += 1;
    A(port_, port_) += Z / 2;
    if (!factor(lu_, perm_, n)) {
        reason = "its equations are singular (a node without a path to the terminals through R, L or C?)";
        return false;
    }
    reset();
    return true;
}

// Returns to the zero state but keeps the factors, so build need not run again.
void CircuitStepper::reset()
{
    x_.assign(n_, 0.0);
    rhs_.assign(n_, 0.0);
    old_.assign(n_, 0.0);
    capCurrent_.assign(c_.elements.size(), 0.0);
}

std::size_t CircuitStepper::stateBytes() const
{
    return sizeof(double) * (lu_.size() + x_.size() + rhs_.size() + old_.size() + capCurrent_.size()) +
           sizeof(std::size_t) * (perm_.size() + branch_.size());
}

// Advances the state by one dt and returns the mean of the old and new terminal currents, the
// value the port row uses.
double CircuitStepper::step(double vStar, double* voltage)
{
    const std::size_t n = n_;
    std::vector<double>& b = rhs_;
    std::fill(b.begin(), b.end(), 0.0);
    auto v = [&](unsigned node) { return node ? x_[node - 1] : 0.0; };
    for (std::size_t e = 0; e < c_.elements.size(); ++e) {
        const FlatCircuit::Element& el = c_.elements[e];
        if (el.kind == 'C') {
            // History term of the capacitor: its new current is g (v - vOld) - iOld with g =
            // 2C/dt, and the known part g vOld + iOld moves to the right.
            const double h = 2 * el.value / dt_ * (v(el.a) - v(el.b)) + capCurrent_[e];
            if (el.a)
                b[el.a - 1] += h;
            if (el.b)
                b[el.b - 1] -= h;
        } else if (el.kind == 'L') {
            b[branch_[e]] += -(v(el.a) - v(el.b)) - 2 * el.value / dt_ * x_[branch_[e]];
        }
    }
    for (const FlatCircuit::Coupling& m : c_.couplings) {
        const double M = m.k * std::sqrt(c_.elements[m.first].value * c_.elements[m.second].value);
        b[branch_[m.first]] -= 2 * M / dt_ * x_[branch_[m.second]];
        b[branch_[m.second]] -= 2 * M / dt_ * x_[branch_[m.first]];
    }
    // Read before the substitution overwrites x_.
    const double lastCurrent = x_[port_];
    b[port_] = vStar - Z_ / 2 * lastCurrent;
    // Capacitor currents need the old node voltages: kept before the solve.
    std::vector<double>& old = old_;
    old = x_;
    // Forward and back substitution into x_.
    for (std::size_t i = 0; i < n; ++i) {
        // The right-hand side is taken in pivot order, while the unknowns keep their own order.
        double s = b[perm_[i]];
        for (std::size_t j = 0; j < i; ++j)
            s -= lu_[i * n + j] * x_[j];
        x_[i] = s;
    }
    for (std::size_t i = n; i-- > 0;) {
        double s = x_[i];
        for (std::size_t j = i + 1; j < n; ++j)
            s -= lu_[i * n + j] * x_[j];
        x_[i] = s / lu_[i * n + i];
    }
    auto vOld = [&](unsigned node) { return node ? old[node - 1] : 0.0; };
    for (std::size_t e = 0; e < c_.elements.size(); ++e) {
        const FlatCircuit::Element& el = c_.elements[e];
        if (el.kind == 'C') {
            const double g = 2 * el.value / dt_;
            capCurrent_[e] = g * ((v(el.a) - v(el.b)) - (vOld(el.a) - vOld(el.b))) - capCurrent_[e];
        }
    }
    if (voltage)
        *voltage = x_[0];
    return (x_[port_] + lastCurrent) / 2;
}

// vStar is summed over all edges before any is corrected, as the drop changes the same values.
// indices, share and drop run in parallel.
void CircuitHook::afterAllE(FdtdEngine& e)
{
    float* E = e.E();
    double vStar = 0;
    for (std::size_t i = 0; i < indices.size(); ++i)
        vStar += share[i] * E[indices[i]];
    const double current = stepper.step(vStar);
    for (std::size_t i = 0; i < indices.size(); ++i)
        E[indices[i]] -= (float)(drop[i] * current);
}

// Gives 0 before a successful build, when there is no state yet.
double CircuitStepper::storedEnergy() const
{
    if (x_.empty())
        return 0.0;
    auto v = [&](unsigned node) { return node ? x_[node - 1] : 0.0; };
    double w = 0.0;
    for (std::size_t e = 0; e < c_.elements.size(); ++e) {
        const FlatCircuit::Element& el = c_.elements[e];
        if (el.kind == 'C') {
            const double u = v(el.a) - v(el.b);
            w += 0.5 * el.value * u * u;
        } else if (el.kind == 'L') {
            const double i = x_[branch_[e]];
            w += 0.5 * el.value * i * i;
        }
    }
    for (const FlatCircuit::Coupling& m : c_.couplings) {
        const double M = m.k * std::sqrt(c_.elements[m.first].value * c_.elements[m.second].value);
        // The mutual term is signed: two 1 H coils with k = 1 carrying 1 A and -1 A store 0.5 +
        // 0.5 - 1 = 0.
        w += M * x_[branch_[m.first]] * x_[branch_[m.second]];
    }
    return w;
}

double CircuitHook::storedEnergy(const FdtdEngine&) const { return energyWeight * stepper.storedEnergy(); }
