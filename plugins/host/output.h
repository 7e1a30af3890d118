// What comphost prints: the record, sweeps, Touchstone, SPICE and noise lists.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "instance.h"
#include "mna.h"

namespace comphost {

struct SweepPoint {
    double frequency;
    Complex z;
};

// Logarithmic frequencies from start to stop (start > 0, points >= 1).
std::vector<double> logFrequencies(double start, double stop, int points);

// Rebuilds the instance at every frequency (some models depend on it) and
// solves it. On failure returns false with the plug-in's or solver's message.
bool sweep(Instance &instance, const std::vector<double> &frequencies,
           std::vector<SweepPoint> &out, std::string &error);

// Texts stored as 8-bit Latin-1 (micro sign B5) are shown as UTF-8.
std::string displayText(const char *text);

// "NAME=VALUE ..." of the instance, for headers.
std::string describeInstance(const Instance &instance);

void printInfo(std::ostream &os, const Plugin &plugin);
void printSweep(std::ostream &os, const Instance &instance, const std::vector<SweepPoint> &points,
                double z0);
void writeTouchstone(std::ostream &os, const Instance &instance,
                     const std::vector<SweepPoint> &points, double z0);
void writeSpice(std::ostream &os, const Instance &instance, const std::vector<Element> &elements,
                double frequency);
void printNoise(std::ostream &os, const Instance &instance, const std::vector<Element> &elements,
                double frequency);

// Node name used in the listings: p1, p2, n<index>, or 0 for ground.
std::string nodeName(const Instance &instance, int32_t host);

} // namespace comphost
