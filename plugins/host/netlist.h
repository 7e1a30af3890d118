// A HostNetlist that records what a plug-in enters, in call order.
#pragma once

#include <cstdint>
#include <vector>

#include "plugin.h"

namespace comphost {

enum class ElementKind { Entry, Resistor, Capacitor, Inductor, NoiseEntry, NoiseCurrent, Unused };

struct Element {
    ElementKind kind;
    int32_t a;      // node a, or row
    int32_t b;      // node b, or column
    int32_t branch; // inductors: branch variable; otherwise -1
    double value;
    double extra;   // second double (imaginary part of entries, else the always-0.0 argument)
    int32_t flag;   // int argument of capacitors and inductors
};

class RecordingNetlist {
public:
    RecordingNetlist();
    RecordingNetlist(const RecordingNetlist &) = delete;
    RecordingNetlist &operator=(const RecordingNetlist &) = delete;
    HostNetlist *object() { return &self_.base; }
    const std::vector<Element> &elements() const { return elements_; }
    void clear() { elements_.clear(); }

private:
    static RecordingNetlist *of(HostNetlist *n);
    static void addEntry(HostNetlist *n, int32_t row, int32_t column, double re, double im);
    static void addResistor(HostNetlist *n, int32_t a, int32_t b, double r, double unused);
    static void addCapacitor(HostNetlist *n, int32_t a, int32_t b, double c, int32_t unused);
    static void addInductor(HostNetlist *n, int32_t a, int32_t b, int32_t branch, double l,
                            int32_t unused);
    static void addNoiseEntry(HostNetlist *n, int32_t row, int32_t column, double v, double unused);
    static void addNoiseCurrent(HostNetlist *n, int32_t a, int32_t b, double v, double unused);
    static void unusedOp();

    struct Self {
        HostNetlist base;
        RecordingNetlist *owner;
    } self_;
    HostNetlistOps ops_;
    std::vector<Element> elements_;
};

const char *kindName(ElementKind kind);

} // namespace comphost
