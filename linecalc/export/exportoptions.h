// The command-line options of the line exports: --rlgc, --spice FILE,
// --mixed-mode FILE, --port-order ring|pairs and --z0 OHMS.
#pragma once

#include <QString>

#include <functional>

#include "mixedmode.h"

namespace lineexport {

struct ExportOptions {
    bool rlgc = false;
    QString spice, mixedMode;
    PortOrder portOrder = PortOrder::Ring;
    bool portOrderGiven = false;
    double z0 = 50.0; // reference of every Touchstone file and of the SPICE test ports
    bool z0Given = false;
    bool active() const { return rlgc || !spice.isEmpty() || !mixedMode.isEmpty() || portOrderGiven || z0Given; }
};

// Reads option `a` (its argument through next()) into o and returns true, or returns
// false when `a` is none of them. A bad argument sets error.
bool parseOption(const QString &a, const std::function<QString()> &next, ExportOptions &o, QString *error);

// Why the options cannot be used together with the others given, or empty.
QString checkCombination(const ExportOptions &o, bool touchstone, bool schematic, bool fieldCheck, bool fieldSolver);

// The usage line of these options, and what they do (printed below the usage).
extern const char *const usageText;
extern const char *const helpText;

} // namespace lineexport
