/*
 * Runs a plug-in's model and noise functions for one component and collects what they report. Each
 * call passes the node array, property texts and state block together with the Instance itself as
 * handle; the plug-in hands that handle back when it prints, so messages land in the right object.
 * One state block serves both functions, so what one call leaves there the next one sees. The
 * Plugin is held by reference and must be open and outlive the Instance.
 */
#include "instance.h"

#include "units.h"

namespace comphost {

Instance::Instance(const Plugin &plugin, int nodeBase) : plugin_(plugin), nodeBase_(nodeBase)
{
    const CompInfo &info = plugin.info();
    for (intptr_t i = 0; i < info.numProperties; ++i)
        values_.emplace_back(info.properties[i].defaultValue);
    entries_.resize(values_.size());
    for (int i = 0; i < plugin.nodeCount(); ++i)
        nodes_.push_back(nodeBase + i);
    // Rounded up to whole max_align_t units for alignment: with 32-byte units, 40 bytes take (40 +
    // 31) / 32 = 2.
    const std::size_t words = (std::size_t(info.stateSize) + sizeof(std::max_align_t) - 1) /
                              sizeof(std::max_align_t);
    state_.assign(words > 0 ? words : 1, std::max_align_t{});
}

bool Instance::set(const std::string &name, const std::string &value)
{
    const int i = plugin_.propertyIndex(name);
    if (i < 0)
        return false;
    values_[std::size_t(i)] = value;
    return true;
}

bool Instance::call(CalcFunc f, double frequency, RecordingNetlist &out)
{
    // The text pointers are taken anew for every call, since set() may have moved a string's
    // buffer.
    for (std::size_t i = 0; i < values_.size(); ++i)
        entries_[i] = PropertyValue{values_[i].c_str(), {nullptr, nullptr, nullptr}};
    // A call's result rests on its own errors alone; warnings_ is not cleared and gathers over
    // calls.
    errors_.clear();
    out.clear();
    f(this, nodes_.data(), entries_.data(), state_.data(), out.object(), frequency);
    return errors_.empty();
}

bool Instance::build(double frequency, RecordingNetlist &out)
{
    return call(plugin_.info().calcModel, frequency, out);
}

bool Instance::noise(double frequency, RecordingNetlist &out)
{
    return call(plugin_.info().calcNoise, frequency, out);
}

double Instance::hostGetNumber(void *, const PropertyValue *property)
{
    return parseNumber(property ? property->value : nullptr);
}

void Instance::hostPrintError(void *component, const char *message)
{
    static_cast<Instance *>(component)->errors_.emplace_back(message ? message : "");
}

void Instance::hostPrintWarning(void *component, const char *message)
{
    static_cast<Instance *>(component)->warnings_.emplace_back(message ? message : "");
}

void Instance::hostFuncWrapper() {}

} // namespace comphost
