/*
 * Opens a shared library as a component plug-in, rejects records outside this host's limits and
 * then writes the host's callbacks into variables the library exports. The order matters: the
 * record is checked before its pointers and counts are used elsewhere, and the slots are filled
 * before an Instance can call the model. The record lives inside the library, so it is valid just
 * as long as the library stays open. Separate helpers find the plug-in file and split the option
 * lists in property descriptions.
 */
#include "loader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>

#include "instance.h"

namespace comphost {

namespace {

constexpr intptr_t kMaxNodes = 4096;
constexpr intptr_t kMaxProperties = 64;
constexpr intptr_t kMaxState = 1 << 20;

// The symbol is a variable in the plug-in, and the value is copied over it byte by byte. T
// therefore decides how many bytes are written and must have the width of that variable; this is
// why GND is passed as intptr_t(0) and not as a plain 0.
template <typename T>
bool writeSlot(void *handle, const char *name, T value, std::string &error)
{
    void *slot = dlsym(handle, name);
    if (!slot) {
        error = std::string("plug-in exports no slot ") + name;
        return false;
    }
    std::memcpy(slot, &value, sizeof value);
    return true;
}

bool isFile(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

Plugin::~Plugin()
{
    if (handle_)
        dlclose(handle_);
}

// An object can be opened again: the previous library is closed first, which invalidates every
// pointer taken from its record. After a failure the handle may stay open until the next open() or
// the destructor, but info() is meant for use after success.
bool Plugin::open(const std::string &path)
{
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
    info_ = nullptr;
    path_ = path;
    // dlopen searches the library path for names without a slash; always name the file.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes unresolved functions fail here, with a message, and not in the middle of a
    // model call.
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char *e = dlerror();
        error_ = e ? e : "cannot load plug-in";
        return false;
    }
    info_ = static_cast<const CompInfo *>(dlsym(handle_, "compInfo"));
    if (!info_) {
        error_ = "not a component plug-in (no compInfo): " + path;
        return false;
    }
    if (!check())
        return false;
    // The chain stops at the first missing slot, so error_ names that one.
    return writeSlot(handle_, "dllGetNumber", &Instance::hostGetNumber, error_) &&
           writeSlot(handle_, "dllPrintError", &Instance::hostPrintError, error_) &&
           writeSlot(handle_, "dllPrintWarning", &Instance::hostPrintWarning, error_) &&
           writeSlot(handle_, "dllFuncWrapper", &Instance::hostFuncWrapper, error_) &&
           writeSlot(handle_, "GND", intptr_t(0), error_);
}

// The record comes from an outside file: check what this host relies on.
bool Plugin::check()
{
    const CompInfo &c = *info_;
    if (c.version != COMPINFO_VERSION) {
        error_ = "unsupported interface version";
        return false;
    }
    if (!c.name || !c.description || c.numPorts < 1 || c.numNodes < 0 ||
        c.numPorts + c.numNodes > kMaxNodes || c.numProperties < 1 ||
        c.numProperties > kMaxProperties || !c.properties || c.stateSize < 0 ||
        c.stateSize > kMaxState || !c.symbols || !c.calcModel || !c.calcNoise ||
        c.variantProperty < -1 || c.variantProperty >= c.numProperties) {
        error_ = "malformed compInfo record";
        return false;
    }
    for (intptr_t i = 0; i < c.numProperties; ++i) {
        const PropertyEntry &p = c.properties[i];
        if (!p.name || !p.defaultValue || !p.description) {
            error_ = "malformed property table";
            return false;
        }
    }
    // This has to follow the property loop: symbolCount() parses the description of the variant
    // property, which must be known not to be null.
    for (int i = 0; i < symbolCount(); ++i)
        if (!c.symbols[i]) {
            error_ = "missing symbol text";
            return false;
        }
    return true;
}

int Plugin::symbolCount() const
{
    if (info_->variantProperty < 0)
        return 1;
    // One symbol belongs to each option; a description without a usable list still counts as one
    // variant.
    const auto n = variantOptions().size();
    return n > 0 ? int(n) : 1;
}

int Plugin::propertyIndex(const std::string &name) const
{
    for (intptr_t i = 0; i < info_->numProperties; ++i)
        if (name == info_->properties[i].name)
            return int(i);
    return -1;
}

std::vector<std::string> Plugin::variantOptions() const
{
    if (info_->variantProperty < 0)
        return {};
    return bracketOptions(info_->properties[info_->variantProperty].description);
}

// Reads the first bracket pair and trims spaces around each item. Blank items are dropped, so
// "type [a, , b]" gives "a" and "b", and b has index 1. Without a closed bracket the list is
// empty.
std::vector<std::string> bracketOptions(const char *description)
{
    std::vector<std::string> out;
    const char *open = std::strchr(description, '[');
    const char *close = open ? std::strchr(open, ']') : nullptr;
    if (!close)
        return out;
    std::string item;
    // The closing bracket is included in the loop because it ends the last item as a comma would.
    for (const char *p = open + 1; p <= close; ++p) {
        if (*p == ',' || p == close) {
            const auto b = item.find_first_not_of(' ');
            const auto e = item.find_last_not_of(' ');
            if (b != std::string::npos)
                out.push_back(item.substr(b, e - b + 1));
            item.clear();
        } else {
            item += *p;
        }
    }
    return out;
}

std::string resolvePlugin(const std::string &name, const std::string &programDir,
                          const std::string &searchPath)
{
    if (name.find('/') != std::string::npos || name.empty())
        return name;
    const bool hasSuffix = name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0;
    std::vector<std::string> dirs;
    if (!programDir.empty())
        dirs.push_back(programDir);
    std::string::size_type start = 0;
    // Empty entries are skipped, so "/a::/b" gives /a and /b. In a shell path an empty entry would
    // mean the working folder, which must not be searched here.
    while (start <= searchPath.size()) {
        const auto colon = searchPath.find(':', start);
        const auto count = colon == std::string::npos ? std::string::npos : colon - start;
        const std::string dir = searchPath.substr(start, count);
        if (!dir.empty())
            dirs.push_back(dir);
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    for (const std::string &dir : dirs) {
        const std::string base = dir.back() == '/' ? dir : dir + "/";
        // The name as given wins over the one with ".so" added, within each folder. Folders are
        // tried in order, so the program's own comes first.
        if (isFile(base + name))
            return base + name;
        if (!hasSuffix && isFile(base + name + ".so"))
            return base + name + ".so";
    }
    return name;
}

} // namespace comphost
