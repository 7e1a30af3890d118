/*
 * Collects the export options one argument at a time, then judges the finished set. parseOption
 * fills an ExportOptions and also records whether a port order or reference impedance was typed,
 * because the stored values alone cannot tell a typed 50 from the default. checkCombination relies
 * on those flags and on the file names, so it belongs after the whole command line has been
 * parsed. Both report problems as text.
 */
#include "exportoptions.h"

#include <cmath>

namespace lineexport {

const char *const usageText =
    "                    [--rlgc] [--spice FILE.cir] [--mixed-mode FILE.s4p] [--port-order ring|pairs] [--z0 OHMS]\n";

const char *const helpText =
    "\n"
    "  --rlgc               print R', L', G', C' per metre at f (a pair: even and odd mode) instead of the\n"
    "                       results; with --sweep one CSV line (or with --json one object) per point\n"
    "  --touchstone FILE    S-parameters of the section (.s2p, a pair .s4p); with --sweep over f, else at f\n"
    "  --port-order ORDER   ports of a pair's .s4p and SPICE pins: ring (1 line 1 near end, 2 line 1 far end, 3 line 2 far\n"
    "                       end, 4 line 2 near end; the default) or pairs (1, 2 the near ends, 3, 4 the far ends)\n"
    "  --mixed-mode FILE    mixed-mode S-parameters of a pair (.s4p, ports D1 D2 C1 C2: Sdd Sdc / Scd Scc;\n"
    "                       differential ports referred to 2 z0, common mode to z0/2)\n"
    "  --z0 OHMS            reference impedance of the Touchstone files (default 50)\n"
    "  --spice FILE         the section as a SPICE subcircuit, valid up to the highest frequency: T elements\n"
    "                       when lossless, else an RLGC ladder that follows the losses over the band (from the\n"
    "                       sweep's lowest frequency, or three decades below f); pins as the Touchstone ports\n";

// True means only that the option was recognised, not that its value was good. The value is stored
// even when it is rejected, so the caller has to look at *error as well; error is written without
// a null test and must point to a string.
bool parseOption(const QString &a, const std::function<QString()> &next, ExportOptions &o, QString *error)
{
    if (a == "--rlgc") {
        o.rlgc = true;
    } else if (a == "--spice" || a == "--mixed-mode") {
        const QString file = next();
        if (file.isEmpty())
            *error = a + " needs a file name";
        (a == "--spice" ? o.spice : o.mixedMode) = file;
    } else if (a == "--port-order") {
        const QString order = next();
        if (order != "ring" && order != "pairs")
            *error = QString("--port-order needs ring or pairs, not '%1'").arg(order);
        // A rejected word ends up as Ring.
        o.portOrder = order == "pairs" ? PortOrder::Pairs : PortOrder::Ring;
        o.portOrderGiven = true;
    } else if (a == "--z0") {
        const QString text = next();
        bool ok = false;
        const double z = text.toDouble(&ok);
        // A zero, negative or infinite reference has no S-parameters.
        if (!ok || !std::isfinite(z) || !(z > 0))
            *error = QString("--z0 needs a reference impedance in ohms greater than 0, not '%1'").arg(text);
        // Text that is no number, such as "abc", arrives here as 0 with *error set.
        o.z0 = z;
        o.z0Given = true;
    } else {
        return false;
    }
    return true;
}

QString checkCombination(const ExportOptions &o, bool touchstone, bool schematic, bool fieldCheck, bool fieldSolver)
{
    // Without an export option the other modes may be combined freely as far as this check goes.
    if (!o.active())
        return QString();
    // The first broken rule decides the message. With --mixed-mode alone a port order is refused,
    // since that file is written in a fixed order.
    if (o.portOrderGiven && !touchstone && o.spice.isEmpty())
        return "--port-order belongs to --touchstone or --spice";
    if (o.z0Given && !touchstone && o.mixedMode.isEmpty())
        return "--z0 belongs to --touchstone or --mixed-mode";
    if (schematic)
        return "--schematic and --circuit cannot be combined with --rlgc, --spice, --mixed-mode, --port-order or --z0";
    if (fieldCheck)
        return "--field-check cannot be combined with --rlgc, --spice, --mixed-mode, --port-order or --z0";
    if (fieldSolver)
        return "--solver field cannot be combined with --rlgc, --spice, --mixed-mode, --port-order or --z0 "
               "(they use the closed form)";
    return QString();
}

} // namespace lineexport
