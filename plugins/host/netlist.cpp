/*
 * Poses as the host's netlist object and stores each element call as an Element instead of solving
 * anything. The constructor fills a table of function pointers; a call through it reaches a static
 * function, which finds its recorder through of() and appends to elements_. The object holds
 * pointers into itself, so it must stay at one address while a plug-in uses it.
 */
#include "netlist.h"

#include <cstddef>

namespace comphost {

RecordingNetlist::RecordingNetlist()
{
    ops_ = HostNetlistOps{};
    ops_.addEntry = &addEntry;
    ops_.op2 = &unusedOp;
    ops_.addResistor = &addResistor;
    ops_.addCapacitor = &addCapacitor;
    ops_.addInductor = &addInductor;
    ops_.op6 = ops_.op7 = ops_.op8 = ops_.op9 = ops_.op10 = ops_.op11 = &unusedOp;
    ops_.addNoiseEntry = &addNoiseEntry;
    ops_.addNoiseCurrent = &addNoiseCurrent;
    // object() hands out the address of self_.base, so the table and the owner pointer must both
    // be set before that.
    self_.base.ops = &ops_;
    self_.owner = this;
}

RecordingNetlist *RecordingNetlist::of(HostNetlist *n)
{
    // The cast from base back to Self holds only while base is the first member of Self.
    return reinterpret_cast<Self *>(n)->owner;
}

void RecordingNetlist::addEntry(HostNetlist *n, int32_t row, int32_t column, double re, double im)
{
    // The real part goes to value and the imaginary part to extra, the pair portImpedance reads
    // back as one complex number.
    of(n)->elements_.push_back({ElementKind::Entry, row, column, -1, re, im, 0});
}

void RecordingNetlist::addResistor(HostNetlist *n, int32_t a, int32_t b, double r, double unused)
{
    of(n)->elements_.push_back({ElementKind::Resistor, a, b, -1, r, unused, 0});
}

void RecordingNetlist::addCapacitor(HostNetlist *n, int32_t a, int32_t b, double c, int32_t unused)
{
    of(n)->elements_.push_back({ElementKind::Capacitor, a, b, -1, c, 0.0, unused});
}

void RecordingNetlist::addInductor(HostNetlist *n, int32_t a, int32_t b, int32_t branch, double l,
                                   int32_t unused)
{
    // branch is numbered like a node, so it later picks a matrix row of its own.
    of(n)->elements_.push_back({ElementKind::Inductor, a, b, branch, l, 0.0, unused});
}

void RecordingNetlist::addNoiseEntry(HostNetlist *n, int32_t row, int32_t column, double v,
                                     double unused)
{
    of(n)->elements_.push_back({ElementKind::NoiseEntry, row, column, -1, v, unused, 0});
}

void RecordingNetlist::addNoiseCurrent(HostNetlist *n, int32_t a, int32_t b, double v,
                                       double unused)
{
    of(n)->elements_.push_back({ElementKind::NoiseCurrent, a, b, -1, v, unused, 0});
}

// The plug-ins never call the other positions; record nothing (no arguments are known).
void RecordingNetlist::unusedOp() {}

const char *kindName(ElementKind kind)
{
    switch (kind) {
    case ElementKind::Entry: return "addEntry";
    case ElementKind::Resistor: return "addResistor";
    case ElementKind::Capacitor: return "addCapacitor";
    case ElementKind::Inductor: return "addInductor";
    case ElementKind::NoiseEntry: return "addNoiseEntry";
    case ElementKind::NoiseCurrent: return "addNoiseCurrent";
    case ElementKind::Unused: break;
    }
    // Reached by Unused and by a value outside the enum, so the result is never null.
    return "unused";
}

} // namespace comphost
