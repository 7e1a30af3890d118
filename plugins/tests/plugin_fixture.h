// Helpers shared by the plug-in tests: loading a built plug-in and reading
// what an instance entered.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "instance.h"
#include "loader.h"
#include "netlist.h"

namespace testing_plugins {

inline std::string pluginPath(const std::string &stem)
{
    return std::string(PLUGIN_DIR) + "/" + stem + ".so";
}

// Loaded once per member and kept for the whole test program.
inline const comphost::Plugin &loadPlugin(const std::string &stem)
{
    static std::vector<std::pair<std::string, std::unique_ptr<comphost::Plugin>>> cache;
    for (auto &[name, p] : cache)
        if (name == stem)
            return *p;
    auto p = std::make_unique<comphost::Plugin>();
    if (!p->open(pluginPath(stem)))
        ADD_FAILURE() << "cannot load " << stem << ": " << p->error();
    cache.emplace_back(stem, std::move(p));
    return *cache.back().second;
}

// Builds the instance; returns the entered elements (empty on an error).
inline std::vector<comphost::Element> build(comphost::Instance &inst, double f = 1e9)
{
    comphost::RecordingNetlist net;
    inst.build(f, net);
    return net.elements();
}

inline std::vector<comphost::Element> noise(comphost::Instance &inst, double f = 1e9)
{
    comphost::RecordingNetlist net;
    inst.noise(f, net);
    return net.elements();
}

} // namespace testing_plugins
