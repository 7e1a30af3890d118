// comphost: loads a component plug-in and shows its record, impedance sweep,
// Touchstone file, SPICE subcircuit or noise entries.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "instance.h"
#include "loader.h"
#include "output.h"
#include "units.h"

using namespace comphost;

namespace {

const char *const kUsage =
    "usage: comphost PLUGIN [NAME=VALUE ...] MODE [--freq HZ] [--z0 OHMS]\n"
    "modes:\n"
    "  --info                              print the plug-in's record\n"
    "  --sweep FSTART FSTOP POINTS         |Z|, phase and series S21, logarithmic steps\n"
    "        [--touchstone FILE]           write a Touchstone two-port instead\n"
    "  --netlist                           print the circuit as a SPICE subcircuit\n"
    "  --noise                             print the noise entries\n"
    "--freq sets the frequency for --netlist and --noise (default 1 GHz);\n"
    "--z0 the port impedance of S21 and Touchstone (default 50 Ohm).\n"
    "exit status: 0 done, 1 plug-in error or unsolvable circuit, 2 usage or load error\n";

int usage(const std::string &why)
{
    std::cerr << "comphost: " << why << "\n" << kUsage;
    return 2;
}

bool number(const char *text, double &out)
{
    out = parseNumber(text);
    return std::isfinite(out);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::cout << kUsage;
        return argc < 2 ? 2 : 0;
    }
    enum class Mode { None, Info, Sweep, Netlist, Noise } mode = Mode::None;
    std::vector<std::pair<std::string, std::string>> assignments;
    double fstart = 0, fstop = 0, freq = 1e9, z0 = 50.0;
    long points = 0;
    std::string touchstone;

    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto need = [&](int n) { return i + n < argc; };
        if (a == "--info") {
            mode = Mode::Info;
        } else if (a == "--netlist") {
            mode = Mode::Netlist;
        } else if (a == "--noise") {
            mode = Mode::Noise;
        } else if (a == "--sweep") {
            if (!need(3))
                return usage("--sweep needs FSTART FSTOP POINTS");
            char *end = nullptr;
            if (!number(argv[i + 1], fstart) || !number(argv[i + 2], fstop))
                return usage("bad sweep frequency");
            points = std::strtol(argv[i + 3], &end, 10);
            if (*end != '\0' || points < 1 || points > 1000000)
                return usage("POINTS must be a whole number from 1 to 1000000");
            if (!(fstart > 0.0) || !(fstop >= fstart))
                return usage("the sweep needs 0 < FSTART <= FSTOP");
            mode = Mode::Sweep;
            i += 3;
        } else if (a == "--touchstone") {
            if (!need(1))
                return usage("--touchstone needs a file name");
            touchstone = argv[++i];
        } else if (a == "--freq") {
            if (!need(1) || !number(argv[i + 1], freq))
                return usage("--freq needs a frequency");
            ++i;
        } else if (a == "--z0") {
            if (!need(1) || !number(argv[i + 1], z0) || !(z0 > 0.0))
                return usage("--z0 needs a positive impedance");
            ++i;
        } else if (a.find('=') != std::string::npos && a[0] != '-') {
            const auto eq = a.find('=');
            assignments.emplace_back(a.substr(0, eq), a.substr(eq + 1));
        } else {
            return usage("unknown argument '" + a + "'");
        }
    }
    if (mode == Mode::None)
        return usage("no mode given");
    if (!touchstone.empty() && mode != Mode::Sweep)
        return usage("--touchstone belongs to --sweep");

    Plugin plugin;
    if (!plugin.open(resolvePlugin(argv[1], argv[0]))) {
        std::cerr << "comphost: " << plugin.error() << "\n";
        return 2;
    }
    if (mode == Mode::Info) {
        printInfo(std::cout, plugin);
        return 0;
    }
    Instance instance(plugin);
    for (const auto &[name, value] : assignments)
        if (!instance.set(name, value))
            return usage("the plug-in has no property '" + name + "'");

    const std::string who = displayText(plugin.info().name);
    if (mode == Mode::Sweep) {
        std::vector<SweepPoint> pts;
        std::string error;
        if (!sweep(instance, logFrequencies(fstart, fstop, int(points)), pts, error)) {
            std::cerr << who << ": " << error << "\n";
            return 1;
        }
        if (touchstone.empty()) {
            printSweep(std::cout, instance, pts, z0);
            return 0;
        }
        std::ofstream out(touchstone, std::ios::binary);
        writeTouchstone(out, instance, pts, z0);
        out.close();
        if (!out) {
            std::cerr << "comphost: cannot write " << touchstone << "\n";
            return 2;
        }
        return 0;
    }

    RecordingNetlist net;
    if (!instance.build(freq, net)) {
        std::cerr << who << ": " << instance.errors().front() << "\n";
        return 1;
    }
    if (mode == Mode::Netlist) {
        writeSpice(std::cout, instance, net.elements(), freq);
        return 0;
    }
    RecordingNetlist noise;
    if (!instance.noise(freq, noise)) {
        std::cerr << who << ": " << instance.errors().front() << "\n";
        return 1;
    }
    printNoise(std::cout, instance, noise.elements(), freq);
    return 0;
}
