// One component instance of a loaded plug-in: property values, node array,
// state block, and the host services the plug-in calls back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "loader.h"
#include "netlist.h"

namespace comphost {

class Instance {
public:
    // Node i of the instance becomes host node nodeBase + i (0 stays ground).
    explicit Instance(const Plugin &plugin, int nodeBase = 1);

    // Sets a property by name; false when the plug-in has no such property.
    bool set(const std::string &name, const std::string &value);
    const std::string &value(int index) const { return values_[std::size_t(index)]; }

    // calcModel / calcNoise into `out` (cleared first); false when the
    // plug-in reported an error.
    bool build(double frequency, RecordingNetlist &out);
    bool noise(double frequency, RecordingNetlist &out);

    const std::vector<std::string> &errors() const { return errors_; }
    const std::vector<int32_t> &nodes() const { return nodes_; }
    int nodeBase() const { return nodeBase_; }
    unsigned char *state() { return reinterpret_cast<unsigned char *>(state_.data()); }
    const Plugin &plugin() const { return plugin_; }

    // Host slots (the component handle is the Instance).
    static double hostGetNumber(void *component, const PropertyValue *property);
    static void hostPrintError(void *component, const char *message);
    static void hostPrintWarning(void *component, const char *message);
    static void hostFuncWrapper();

private:
    bool call(CalcFunc f, double frequency, RecordingNetlist &out);

    const Plugin &plugin_;
    int nodeBase_;
    std::vector<std::string> values_;
    std::vector<PropertyValue> entries_;
    std::vector<int32_t> nodes_;
    std::vector<std::max_align_t> state_;
    std::vector<std::string> errors_;
    std::vector<std::string> warnings_;
};

} // namespace comphost
