// comphost: loads a component plug-in and shows its record, impedance sweep,
// Touchstone file, SPICE subcircuit or noise entries.
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "atomicfile.h"
#include "broadband.h"
#include "instance.h"
#include "loader.h"
#include "output.h"
#include "units.h"

using namespace comphost;

namespace {

// Goes to standard output for --help or a bare call, and to standard error after a usage mistake.
// The defaults it quotes are set elsewhere, in main's variables and in kBandStart and kBandStop,
// so a change there has to be repeated in this text.
const char *const kUsage =
    "usage: comphost PLUGIN [NAME=VALUE ...] MODE [--freq HZ] [--z0 OHMS]\n"
    "modes:\n"
    "  --info                              print the plug-in's record\n"
    "  --sweep FSTART FSTOP POINTS         |Z|, phase and S21, logarithmic steps\n"
    "        [--touchstone FILE]           write a Touchstone two-port instead\n"
    "        [--shunt]                     part from the through line to ground\n"
    "                                      (default: in series between the ports)\n"
    "  --netlist                           print the circuit as a SPICE subcircuit,\n"
    "        [--band FMIN FMAX]            valid from FMIN to FMAX (default 1e6 1e10)\n"
    "        [--single-frequency]          or exactly at --freq only\n"
    "  --noise                             print the noise entries\n"
    "--freq sets the frequency for --noise and --single-frequency (default 1 GHz);\n"
    "--z0 the port impedance of S21 and Touchstone (default 50 Ohm).\n"
    "A bare PLUGIN name is looked up beside the program, then in the folders of\n"
    "COMPHOST_PLUGIN_PATH (separated by ':'); name a file in the working folder as ./NAME.\n"
    "exit status: 0 done, 1 plug-in error or unsolvable circuit, 2 usage or load error\n";

// Returns the exit status for usage errors, so that main can leave with "return usage(...)". The
// text goes to standard error and stays out of a redirected netlist or sweep.
int usage(const std::string &why)
{
    std::cerr << "comphost: " << why << "\n" << kUsage;
    return 2;
}

// An infinite or NaN result counts as a failure. `out` is overwritten even then, so a caller must
// not go on with its old default after false.
bool number(const char *text, double &out)
{
    out = parseNumber(text);
    return std::isfinite(out);
}

// The command as a shell would take it back, for the netlist's header.
std::string commandLine(int argc, char **argv)
{
    // The program name is fixed text, so the header does not depend on the path the program was
    // started by.
    std::string out = "comphost";
    for (int i = 1; i < argc; ++i) {
        const std::string a = displayText(argv[i]);
        // An empty argument is not plain: it has to appear as '' or it would vanish from the
        // command.
        bool plain = !a.empty();
        for (const char ch : a)
            plain = plain && (std::isalnum(static_cast<unsigned char>(ch)) ||
                              std::strchr("-_=.,/+:", ch) != nullptr);
        if (plain) {
            out += " " + a;
            continue;
        }
        // Inside single quotes a shell takes all characters literally except the quote itself,
        // which is written by closing, escaping and reopening: it's becomes 'it'\''s'.
        out += " '";
        for (const char ch : a)
            out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        out += "'";
    }
    return out;
}

// Enters the circuit at two frequencies and compares the element counts, then the values pair by
// pair and exactly. For 1e9 the second frequency is 2000000001; the added 1 keeps the two apart
// even for 0. A failed build counts as dependent, which keeps the frequency in the netlist's name.
// The instance is left as last built here, normally at the second frequency.
bool dependsOnFrequency(Instance &instance, double freq)
{
    RecordingNetlist a, b;
    if (!instance.build(freq, a) || !instance.build(freq * 2.0 + 1.0, b))
        return true;
    if (a.elements().size() != b.elements().size())
        return true;
    for (std::size_t i = 0; i < a.elements().size(); ++i)
        if (a.elements()[i].value != b.elements()[i].value)
            return true;
    return false;
}

// Directory of the running program, also when it was found through PATH.
std::string programDirectory(const char *argv0)
{
    char buf[4096];
    // readlink does not terminate the text, so the string is made from the returned length. Zero
    // or -1 falls back to argv[0].
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string path = n > 0 ? std::string(buf, std::size_t(n)) : std::string(argv0);
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Netlist of the instance with its header: part, band and origin.
int writeNetlist(Instance &instance, bool singleFrequency, double freq, double fmin, double fmax,
                 const std::string &command)
{
    const CompInfo &info = instance.plugin().info();
    const std::string who = displayText(info.name);
    std::vector<std::string> header{displayText(info.name) + ": " + displayText(info.description),
                                    "part: " + describeInstance(instance), dataOrigin(instance)};
    // An exact comparison works because main starts from these same two constants; a band left
    // alone compares equal and adds no suffix to the subcircuit's name.
    const bool defaultBand = fmin == kBandStart && fmax == kBandStop;
    if (singleFrequency) {
        RecordingNetlist net;
        if (!instance.build(freq, net)) {
            std::cerr << who << ": " << instance.errors().front() << "\n";
            return 1;
        }
        // Only a circuit that depends on frequency needs the frequency in its name.
        const bool depends = dependsOnFrequency(instance, freq);
        // dependsOnFrequency has built the instance at another frequency since `net` was filled,
        // so the circuit is entered again at `freq` before it is written.
        instance.build(freq, net);
        header.push_back(depends ? "band: " + frequencyText(freq) +
                                       " only; the circuit holds its frequency-dependent values there"
                                 : "band: any frequency; the plug-in's circuit does not depend on it");
        header.push_back("made by: " + command);
        // With --freq 1e9 a frequency-dependent circuit gets the suffix "_at_1GHz". Circuits for
        // different frequencies can then stand in one simulation without sharing a name.
        writeSpice(std::cout, instance, net.elements(),
                   subcircuitName(instance, depends ? "_at_" + markedValue(freq, "Hz") : ""), header);
        return 0;
    }
    BroadbandCircuit circuit;
    std::string error;
    if (!broadbandCircuit(instance, fmin, fmax, circuit, error)) {
        std::cerr << who << ": " << error << "\n";
        return 1;
    }
    std::string suffix;
    // Without a fitted ladder nothing in the circuit is tied to the band, so neither the band nor
    // the deviations are reported.
    if (circuit.ladders.empty()) {
        header.push_back("band: any frequency; the plug-in's circuit does not depend on it");
    } else {
        char line[256];
        // The deviations are fractions and are shown in percent: 0.012 prints as 1.2 %.
        std::snprintf(line, sizeof line,
                      "largest deviation from the plug-in's model: |Z| %.1f %%, Q %.1f %%; "
                      "within %g %% from %s up",
                      100.0 * circuit.worstMagnitude, 100.0 * circuit.worstQ, 100.0 * kClose,
                      frequencyText(circuit.closeFrom).c_str());
        header.push_back("band: " + frequencyText(fmin) + " to " + frequencyText(fmax) +
                         "; the loss that grows with frequency is an R-L ladder fitted over it");
        header.push_back(line);
        if (circuit.worstMagnitude > kClose || circuit.worstQ > kClose)
            header.push_back("below that, the ladder's inductance falls with frequency as that of a "
                             "real sqrt(f) loss does; the model's stays constant");
        // A band of 1e6 to 1e9 gives "_1MHz_to_1GHz", which keeps fits over different bands apart
        // by name.
        if (!defaultBand)
            suffix = "_" + markedValue(fmin, "Hz") + "_to_" + markedValue(fmax, "Hz");
    }
    header.push_back("made by: " + command);
    writeSpice(std::cout, instance, circuit.elements, subcircuitName(instance, suffix), header,
               circuit.ladders);
    return 0;
}

} // namespace

// Reads all arguments first, then checks that they fit together, and loads the plug-in after that,
// so a usage mistake is reported without running plug-in code. Each mode then returns its own exit
// status: 1 when the circuit cannot be built or solved, 2 when the arguments, the plug-in file or
// the output file are at fault.
int main(int argc, char **argv)
{
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::cout << kUsage;
        return argc < 2 ? 2 : 0;
    }
    enum class Mode { None, Info, Sweep, Netlist, Noise } mode = Mode::None;
    // Kept as text until the plug-in is loaded, since its record decides which property names
    // exist.
    std::vector<std::pair<std::string, std::string>> assignments;
    double fstart = 0, fstop = 0, freq = 1e9, z0 = 50.0;
    double bandStart = kBandStart, bandStop = kBandStop;
    bool bandGiven = false, singleFrequency = false;
    long points = 0;
    std::string touchstone;
    Fixture fixture = Fixture::Series;
    bool shuntGiven = false;

    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // True when n more arguments follow the current one: with argc 6 and i 2, need(3) tests 5
        // < 6. It has to come before any argv[i + n] is read.
        auto need = [&](int n) { return i + n < argc; };
        if (a == "--info") {
            // A later mode option replaces an earlier one.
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
            // An empty argument also ends at '\0' but yields 0, which the lower limit rejects; an
            // overflowing number comes back as LONG_MAX or LONG_MIN and fails the range too. The
            // upper limit also lets the later cast to int keep the value.
            points = std::strtol(argv[i + 3], &end, 10);
            if (*end != '\0' || points < 1 || points > 1000000)
                return usage("POINTS must be a whole number from 1 to 1000000");
            // logFrequencies takes the logarithm of FSTOP / FSTART, so both must be positive.
            // Equal ends are allowed.
            if (!(fstart > 0.0) || !(fstop >= fstart))
                return usage("the sweep needs 0 < FSTART <= FSTOP");
            mode = Mode::Sweep;
            // Skips the three operands; the loop's own increment then passes the option itself.
            i += 3;
        } else if (a == "--shunt") {
            fixture = Fixture::Shunt;
            shuntGiven = true;
        } else if (a == "--single-frequency") {
            singleFrequency = true;
        } else if (a == "--band") {
            if (!need(2) || !number(argv[i + 1], bandStart) || !number(argv[i + 2], bandStop))
                return usage("--band needs FMIN FMAX");
            if (!(bandStart > 0.0) || !(bandStop > bandStart))
                return usage("the band needs 0 < FMIN < FMAX");
            bandGiven = true;
            i += 2;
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
            // Split at the first '=', so a value may contain further ones: "A=b=c" sets A to
            // "b=c".
            const auto eq = a.find('=');
            assignments.emplace_back(a.substr(0, eq), a.substr(eq + 1));
        } else {
            return usage("unknown argument '" + a + "'");
        }
    }
    // These checks wait until the loop is done because options may come in any order: --shunt may
    // stand before --sweep.
    if (mode == Mode::None)
        return usage("no mode given");
    if (!touchstone.empty() && mode != Mode::Sweep)
        return usage("--touchstone belongs to --sweep");
    if (shuntGiven && mode != Mode::Sweep)
        return usage("--shunt belongs to --sweep");
    if ((bandGiven || singleFrequency) && mode != Mode::Netlist)
        return usage("--band and --single-frequency belong to --netlist");
    if (bandGiven && singleFrequency)
        return usage("--band and --single-frequency exclude each other");

    // Declared before the instance, which refers to it, and therefore destroyed after it.
    Plugin plugin;
    const char *searchPath = std::getenv("COMPHOST_PLUGIN_PATH");
    const std::string dir = programDirectory(argv[0]);
    const std::string file = resolvePlugin(argv[1], dir, searchPath ? searchPath : "");
    // resolvePlugin hands back the bare name when it finds nothing, so a result without a slash
    // means "not found". It must not reach open().
    if (file.find('/') == std::string::npos) {
        std::cerr << "comphost: no plug-in " << file << " beside the program (" << dir
                  << ") or in COMPHOST_PLUGIN_PATH; name a file in the working folder as ./"
                  << file << "\n";
        return 2;
    }
    if (!plugin.open(file)) {
        std::cerr << "comphost: " << plugin.error() << "\n";
        return 2;
    }
    // Needs no instance: the record shows the defaults, and any NAME=VALUE arguments are left
    // unread.
    if (mode == Mode::Info) {
        printInfo(std::cout, plugin);
        return 0;
    }
    Instance instance(plugin);
    // Applied in command-line order, before the first build, so that the circuit is entered with
    // these values.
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
            printSweep(std::cout, instance, pts, z0, fixture);
            return 0;
        }
        // Complete or not at all; a device or pipe is written in place.
        std::ostringstream out;
        writeTouchstone(out, instance, pts, z0, fixture);
        std::string writeError;
        if (!writeFileAtomically(touchstone, out.str(), writeError)) {
            std::cerr << "comphost: cannot write " << touchstone << ": " << writeError << "\n";
            return 2;
        }
        return 0;
    }

    if (mode == Mode::Netlist)
        return writeNetlist(instance, singleFrequency, freq, bandStart, bandStop, commandLine(argc, argv));

    // The circuit is entered first, at the same frequency as the noise. Its elements stay in `net`
    // and are not printed.
    RecordingNetlist net;
    if (!instance.build(freq, net)) {
        std::cerr << who << ": " << instance.errors().front() << "\n";
        return 1;
    }
    RecordingNetlist noise;
    if (!instance.noise(freq, noise)) {
        std::cerr << who << ": " << instance.errors().front() << "\n";
        return 1;
    }
    printNoise(std::cout, instance, noise.elements(), freq);
    return 0;
}
