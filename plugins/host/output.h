// What comphost prints: the record, sweeps, Touchstone, SPICE and noise lists.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "instance.h"
#include "ladderfit.h"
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

// Where the instance's element values come from, one line for headers and comments.
std::string dataOrigin(const Instance &instance);

void printInfo(std::ostream &os, const Plugin &plugin);
// Where the part sits in the two-port of the S-parameters.
enum class Fixture { Series, Shunt };

void printSweep(std::ostream &os, const Instance &instance, const std::vector<SweepPoint> &points,
                double z0, Fixture fixture = Fixture::Series);
void writeTouchstone(std::ostream &os, const Instance &instance,
                     const std::vector<SweepPoint> &points, double z0,
                     Fixture fixture = Fixture::Series);

// The circuit as a SPICE subcircuit with ports p1 and p2: the comment lines
// first, then the elements; inductors whose branch has a ladder get it in
// place of their inductance and series resistance. Unit entries that only
// keep unused nodes regular are left out.
void writeSpice(std::ostream &os, const Instance &instance, const std::vector<Element> &elements,
                const std::string &name, const std::vector<std::string> &comments,
                const std::map<int32_t, SeriesLadder> &ladders = {});

// SPICE identifier unique per plug-in file and part: file stem, series name,
// value, variant and package ("mlcc01_GRM155_cap_100nF_16V_SMD0402"), then
// `suffix`.
std::string subcircuitName(const Instance &instance, const std::string &suffix = "");

// A value the way part values are marked, the engineering prefix standing for
// the decimal point: 2.2e-9 F -> "2n2F", 1e-7 F -> "100nF", 2.4e9 Hz ->
// "2G4Hz"; empty for values that are not positive and finite.
std::string markedValue(double value, const char *unit);

// "2.4 GHz"
std::string frequencyText(double frequency);

void printNoise(std::ostream &os, const Instance &instance, const std::vector<Element> &elements,
                double frequency);

// Node name used in the listings: p1, p2, n<index>, or 0 for ground.
std::string nodeName(const Instance &instance, int32_t host);

} // namespace comphost
