// Loads a plug-in, checks its record and fills its host slots.
#pragma once

#include <string>
#include <vector>

#include "plugin.h"

namespace comphost {

class Plugin {
public:
    Plugin() = default;
    ~Plugin();
    Plugin(const Plugin &) = delete;
    Plugin &operator=(const Plugin &) = delete;

    // Opens the library; on failure returns false and sets error().
    bool open(const std::string &path);

    const CompInfo &info() const { return *info_; }
    const std::string &error() const { return error_; }
    const std::string &path() const { return path_; }

    int nodeCount() const { return int(info_->numPorts + info_->numNodes); }
    int symbolCount() const;
    int propertyIndex(const std::string &name) const;
    // Texts of the variant property's options ("[a, b]" in its description);
    // empty for single-variant plug-ins.
    std::vector<std::string> variantOptions() const;

private:
    bool check();

    void *handle_ = nullptr;
    const CompInfo *info_ = nullptr;
    std::string error_;
    std::string path_;
};

// Finds a plug-in file: a path with a slash is taken as it is; a bare name
// (".so" added when missing) is looked up in `programDir`, then in the
// folders of `searchPath` (separated by ':'). The working folder is not
// searched, so that a file lying there cannot stand in for a plug-in; the
// name itself comes back when nothing is found.
std::string resolvePlugin(const std::string &name, const std::string &programDir,
                          const std::string &searchPath);

// Options of a bracket list "text [a, b, c]".
std::vector<std::string> bracketOptions(const char *description);

} // namespace comphost
