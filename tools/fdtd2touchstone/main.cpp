// fdtd2touchstone: converts the S-parameters of a fdtdsim dataset file (or
// of its HDF5 result file) into a Touchstone file (or CSV) for other RF tools.
#include "atomicfile.h"
#include "fieldplot.h"
#include "h5results.h"
#include "pattern.h"
#include "splot.h"
#include "touchstone.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <sstream>
#include <sys/stat.h>

namespace {

// Turns the command line into one of three jobs: a radiation pattern export, a field dump plot, or
// the default S-parameter conversion with optional pictures. run() parses the arguments and picks
// the job; each job checks the output paths, reads the input, writes its text files and then draws
// through gnuplot. Text files are written before the pictures, so a gnuplot failure still leaves
// the data on disk, and the error messages say so. Failures travel as text, empty meaning success,
// until a job prints them and turns them into an exit status that main() returns.
void printUsage(std::FILE* to)
{
    std::fprintf(to, "usage: fdtd2touchstone [--csv] [--plot <png>] [--smith <png>] <dataset file> [<output>]\n"
                         "       fdtd2touchstone --pattern <dataset file> <csv file> [<png file>]\n"
                         "       fdtd2touchstone --field <dump.h5> <png file> [<frequency in Hz>]\n"
                         "Writes the S-parameters to the output file, or to standard output; with\n"
                         "--pattern the directivity over azimuth and elevation as CSV and a plot of\n"
                         "the two principal cuts (default: the CSV name with .png), with --field a\n"
                         "colour map of a plane of a frequency-domain field dump. --plot draws |S| in\n"
                         "dB and the phase over frequency, --smith the reflections on a Smith chart;\n"
                         "with either and no output file no Touchstone is written. The dataset file\n"
                         "may also be fdtdsim's HDF5 result file (a Sim line output name ending in .h5).\n");
}

// Either kind of fdtdsim result file as the variables of its dataset.
std::string readResults(const std::string& path, Dataset& d)
{
    ResultContent content;
    const std::string error = readResultFile(path, content);
    // d is filled only on success; on an error the caller's dataset stays as it was and the
    // returned text tells why.
    if (error.empty())
        d = std::move(content.dataset);
    return error;
}

// Returns the status as well as printing, so that a parsing branch can end with a plain "return
// usage()".
int usage()
{
    printUsage(stderr);
    return 2;
}

// Exit statuses beyond 0 (done), 1 (no result written) and 2 (usage).
constexpr int kOutputIsInput = 3;
constexpr int kOutputNotCreatable = 4;

// Before any work: an output must neither replace the input nor be
// unwritable.
int checkOutput(const char* input, const std::string& output)
{
    // Callers test the result inside an if, so 0 has to mean that the path may be used; a nonzero
    // value is passed on unchanged as the exit status.
    if (sameFile(input, output)) {
        std::fprintf(stderr, "ERROR: the output file '%s' is the input file\n", output.c_str());
        return kOutputIsInput;
    }
    const std::string reason = checkCreatable(output);
    if (!reason.empty()) {
        std::fprintf(stderr, "ERROR: cannot create '%s': %s\n", output.c_str(), reason.c_str());
        return kOutputNotCreatable;
    }
    return 0;
}

// The file appears complete or not at all; a failure keeps an old one.
bool writeOutput(const std::string& path, const std::string& text)
{
    std::string err;
    if (writeFileAtomically(path, text, err))
        return true;
    std::fprintf(stderr, "ERROR: %s\n", err.c_str());
    return false;
}

// gnuplot draws into a temporary beside the PNG, which then replaces it.
template <class Plot>
std::string plotAtomically(const std::string& png, Plot plot)
{
    AtomicFile file;
    std::string err;
    if (!file.open(png, err))
        return err;
    // The stream is closed before plotting because gnuplot opens the path itself; what is needed
    // from the open file here is its name and the later commit.
    file.closeStream();
    err = plot(file.writePath());
    struct stat info;
    // An empty error from the plot is not enough: the picture must exist and, if it is a regular
    // file, hold at least one byte. Other kinds of file, such as a device, report size 0 even when
    // the output went through, so the size test leaves them out.
    if (err.empty() && (stat(file.writePath().c_str(), &info) != 0 || (S_ISREG(info.st_mode) && info.st_size == 0)))
        err = "gnuplot did not write '" + png + "'";
    // The commit is reached only without an error, and it may set err itself, which is then what
    // the caller gets. After a failed plot the old PNG is not replaced.
    if (err.empty())
        file.commit(err);
    return err;
}

std::string defaultPngPath(const char* csvPath)
{
    std::string png = csvPath;
    const std::size_t dot = png.find_last_of('.');
    const std::size_t slash = png.find_last_of('/');
    // The dot counts only within the last path part: "out/cut.csv" becomes "out/cut.png", while
    // "out.d/cut" has its dot before the slash and becomes "out.d/cut.png".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        png.erase(dot);
    return png + ".png";
}

// Several radiation frequencies: one CSV per frequency, the cuts of all of
// them in one PNG, and directivity and efficiency against frequency.
int exportPatterns(const char* input, const std::vector<RadiationPattern>& patterns, const char* csvPath,
                   const std::string& png)
{
    // With several frequencies nothing is written under csvPath itself; it serves as the base of
    // the names. "p.csv" gives "p_vs_frequency.csv", "p_vs_frequency.png" and one file per
    // frequency, such as "p_2450MHz.csv".
    const std::string sweepCsv = withSuffix(csvPath, "_vs_frequency", ".csv");
    const std::string sweepPng = withSuffix(csvPath, "_vs_frequency", ".png");
    std::vector<std::string> outputs = {sweepCsv, sweepPng};
    for (const auto& p : patterns)
        outputs.push_back(patternFileName(csvPath, p.frequency));
    // These names depend on the frequencies in the dataset, so they can be checked only now, after
    // reading. The loop finishes before the first write, so a refused name does not leave half a
    // set behind. The caller has already checked png.
    for (const std::string& output : outputs)
        if (const int status = checkOutput(input, output))
            return status;
    for (const auto& p : patterns) {
        std::ostringstream csv;
        writePatternCsv(csv, p);
        if (!writeOutput(patternFileName(csvPath, p.frequency), csv.str()))
            return 1;
    }
    std::ostringstream sweep;
    writeSweepCsv(sweep, patterns);
    if (!writeOutput(sweepCsv, sweep.str()))
        return 1;
    // The second picture is tried only if the first succeeded. By this point the CSV files are
    // complete, which the error message below relies on.
    std::string err = plotAtomically(png, [&](const std::string& path) { return plotPatterns(patterns, path); });
    if (err.empty())
        err = plotAtomically(sweepPng, [&](const std::string& path) { return plotSweep(patterns, path); });
    if (!err.empty()) {
        std::fprintf(stderr, "ERROR: %s (the CSV files were written)\n", err.c_str());
        return 1;
    }
    return 0;
}

int exportPattern(const char* input, const char* csvPath, const char* pngPath)
{
    const std::string png = pngPath ? std::string(pngPath) : defaultPngPath(csvPath);
    // Both paths are checked before the dataset is read, so a bad name is reported without waiting
    // for a large file.
    for (const std::string& output : {std::string(csvPath), png})
        if (const int status = checkOutput(input, output))
            return status;
    Dataset d;
    std::string err = readResults(input, d);
    std::vector<RadiationPattern> patterns;
    if (err.empty())
        err = extractPatterns(d, patterns);
    if (!err.empty()) {
        std::fprintf(stderr, "ERROR: %s: %s\n", input, err.c_str());
        return 1;
    }
    if (patterns.size() > 1)
        return exportPatterns(input, patterns, csvPath, png);
    // front() needs a non-empty list; extractPatterns() guarantees that, as it reports a dataset
    // with zero frequencies as an error.
    const RadiationPattern& pattern = patterns.front();
    std::ostringstream csv;
    writePatternCsv(csv, pattern);
    if (!writeOutput(csvPath, csv.str()))
        return 1;
    err = plotAtomically(png, [&](const std::string& path) { return plotPattern(pattern, path); });
    if (!err.empty()) {
        std::fprintf(stderr, "ERROR: %s (the CSV '%s' was written)\n", err.c_str(), csvPath);
        return 1;
    }
    return 0;
}

int exportField(const char* input, const char* pngPath, const char* frequencyText)
{
    // -1 stands for "no frequency given". A typed value cannot collide with it, because negative
    // numbers are refused below.
    double frequency = -1.0;
    if (frequencyText) {
        char* end;
        frequency = std::strtod(frequencyText, &end);
        // The four tests refuse text without a number, trailing characters as in "2.4e9Hz",
        // negative values and infinity. strtod also accepts "nan"; writing the comparison as
        // !(frequency >= 0.0) catches that too, since a comparison with NaN is false.
        if (end == frequencyText || *end || !(frequency >= 0.0) || !std::isfinite(frequency))
            return usage();
    }
    if (const int status = checkOutput(input, pngPath))
        return status;
    DumpPlane plane;
    std::string err = readDumpPlane(input, frequency, plane);
    if (!err.empty()) {
        std::fprintf(stderr, "ERROR: %s\n", err.c_str());
        return 1;
    }
    err = plotAtomically(pngPath, [&](const std::string& path) { return plotField(plane, path); });
    if (!err.empty()) {
        std::fprintf(stderr, "ERROR: %s\n", err.c_str());
        return 1;
    }
    return 0;
}

bool isVersion2Name(const std::string& path)
{
    const std::size_t n = path.size();
    // Matches a final ".ts" in either case. The casts to unsigned char are needed because
    // tolower() is undefined for negative char values, which bytes of a non-ASCII name may have.
    return n >= 3 && path[n - 3] == '.' && std::tolower((unsigned char)path[n - 2]) == 't' &&
           std::tolower((unsigned char)path[n - 1]) == 's';
}

// The S-parameter pictures, after the Touchstone file (if any) was written.
int drawSParameters(const char* input, const SParameters& sp, const char* plotPath, const char* smithPath,
                    const char* output)
{
    std::string title = input;
    // Drops the folders from the title: "runs/a/patch.h5" is shown as "patch.h5".
    if (const std::size_t slash = title.find_last_of('/'); slash != std::string::npos)
        title.erase(0, slash + 1);
    // With more than one port the title tells whether the full matrix or just the column of port 1
    // is available; an empty sp.matrix marks the second case.
    if (sp.s.size() > 1)
        title += sp.matrix.empty() ? " (port 1 excited)" : " (every port excited)";
    // Either path may be null, and with both null err stays empty and the result is 0, so run()
    // can call this without checking whether pictures were asked for. A failed first plot skips
    // the second.
    std::string err;
    if (plotPath)
        err = plotAtomically(plotPath, [&](const std::string& path) {
            return plotSParameters(sp, "S-parameters of " + title, path);
        });
    if (err.empty() && smithPath)
        err = plotAtomically(smithPath, [&](const std::string& path) {
            return plotSmith(sp, "Reflection of " + title, path);
        });
    if (err.empty())
        return 0;
    // output is null when no text file was written, and then the message must not claim one. The
    // temporary string lives until fprintf returns, so its c_str() stays valid for the call.
    std::fprintf(stderr, "ERROR: %s%s\n", err.c_str(),
                 output ? (std::string(" (the file '") + output + "' was written)").c_str() : "");
    return 1;
}

int run(int argc, char** argv)
{
    bool csv = false, pattern = false, field = false;
    const char* input = nullptr;
    const char* output = nullptr;
    // Holds the third plain argument, whose meaning depends on the mode: the PNG path with
    // --pattern, the frequency text with --field.
    const char* plot = nullptr;
    const char* sPlot = nullptr;
    const char* smith = nullptr;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printUsage(stdout);
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        // --plot FILE or --plot=FILE, and so --smith.
        const char** option = nullptr;
        const char* value = nullptr;
        for (auto [name, target] : {std::pair{"--plot", &sPlot}, std::pair{"--smith", &smith}}) {
            const std::size_t n = std::strlen(name);
            if (std::strcmp(argv[i], name) == 0) {
                if (i + 1 >= argc)
                    return usage();
                // Taking the value from the next argument also advances i, so the outer loop does
                // not read it again as a file name.
                option = target, value = argv[++i];
            } else if (std::strncmp(argv[i], name, n) == 0 && argv[i][n] == '=') {
                option = target, value = argv[i] + n + 1;
            }
        }
        if (option) {
            // Refuses an option given twice, because its target is already set, and an empty value
            // as in "--plot=".
            if (*option || !*value)
                return usage();
            *option = value;
            continue;
        }
        // A lone "-" is taken as a file name, since only a dash followed by more text counts as an
        // unknown option. A third name is accepted only if --pattern or --field has been read
        // before it, so the flag has to precede that argument.
        if (std::strcmp(argv[i], "--csv") == 0)
            csv = true;
        else if (std::strcmp(argv[i], "--pattern") == 0)
            pattern = true;
        else if (std::strcmp(argv[i], "--field") == 0)
            field = true;
        else if (argv[i][0] == '-' && argv[i][1] != 0)
            return usage();
        else if (!input)
            input = argv[i];
        else if (!output)
            output = argv[i];
        else if ((pattern || field) && !plot)
            plot = argv[i];
        else
            return usage();
    }
    // From here on input is set, and both special modes have an output; exportPattern() and
    // exportField() use these pointers without a null test.
    if (!input || (pattern && (csv || !output)))
        return usage();
    if (field && (csv || pattern || !output))
        return usage();
    if ((sPlot || smith) && (pattern || field))
        return usage();
    if (field)
        return exportField(input, output, plot);
    if (pattern)
        return exportPattern(input, output, plot);
    // Unset paths are null and skipped. The first refused path ends the run before the input is
    // read.
    for (const char* path : {output, sPlot, smith})
        if (path)
            if (const int status = checkOutput(input, path))
                return status;

    Dataset d;
    std::string err = readResults(input, d);
    SParameters sp;
    if (err.empty())
        err = extractSParameters(d, sp);
    if (!err.empty()) {
        std::fprintf(stderr, "ERROR: %s: %s\n", input, err.c_str());
        return 1;
    }
    // A .sNp holds what its name says: .s1p port 1's reflection alone, any
    // other N the complete matrix of N ports.
    const std::size_t named = !csv && output ? touchstonePortsOfName(output) : 0;
    const std::size_t P = sp.s.size();
    // The pictures show the whole dataset, the file what its name holds.
    SParameters written = sp;
    // Example with a dataset of 3 ports: a .s1p name prints the note and reduces the data to S11,
    // a .s2p name fails and suggests .s3p, and a .s3p name passes only if the whole matrix is
    // there.
    if (named == 1 && P > 1) {
        std::fprintf(stderr, "NOTE: the dataset has %zu ports; the .s1p holds S11 alone (port 1 with the other ports "
                             "terminated in their resistances).\n", P);
        written = portOneReflection(sp);
    } else if (named > 1 && named != P) {
        std::fprintf(stderr, "ERROR: %s: the name is that of a %zu-port file, the dataset has %zu port%s; write a "
                             ".s%zup%s\n", output, named, P, P == 1 ? "" : "s", P,
                     P > 1 ? " (or a .s1p for S11 alone)" : "");
        return 1;
    } else if (named > 1 && sp.matrix.empty()) {
        std::fprintf(stderr, "ERROR: %s: the dataset holds only the column of port 1 (%s is missing), not the "
                             "complete matrix a .s%zup needs. Run fdtdsim with -a to excite every port, or write a "
                             ".s1p for S11 alone.\n", input, sp.missing.c_str(), P);
        return 1;
    }
    // Only pictures: nothing on standard output.
    if (!output && (sPlot || smith))
        return drawSParameters(input, sp, sPlot, smith, nullptr);
    // ".ts" is the Touchstone 2.0 name; .sNp and standard output stay 1.1.
    const bool version2 = !csv && output && isVersion2Name(output);
    std::ostringstream os;
    // This writer can refuse the data, so it runs first and into memory: a refusal ends the run
    // before the note is printed or a file is touched.
    if (version2) {
        err = writeTouchstoneVersion2(os, written);
        if (!err.empty()) {
            std::fprintf(stderr, "ERROR: %s: %s\n", input, err.c_str());
            return 1;
        }
    }
    const std::string note = touchstoneNote(written, version2);
    if (!note.empty())
        std::fprintf(stderr, "%s\n", note.c_str());

    if (!output) {
        csv ? writeCsv(std::cout, written) : writeTouchstone(std::cout, written);
        // Flushing before the stream is tested brings out write errors, such as a full disk, that
        // buffering would otherwise hide from the exit status.
        std::cout.flush();
        return std::cout ? 0 : 1;
    }
    // For version 2 the text is already in os; writing again would append a second copy.
    if (!version2)
        csv ? writeCsv(os, written) : writeTouchstone(os, written);
    if (!writeOutput(output, os.str()))
        return 1;
    return drawSParameters(input, sp, sPlot, smith, output);
}

} // namespace

// Whatever a damaged input makes the library throw ends as a message, not
// as an abort.
int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // bad_alloc is caught ahead of its base class std::exception, which would otherwise take
        // it, and a fixed text is printed. Both handlers fall through to status 1.
        std::fprintf(stderr, "ERROR: out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ERROR: %s\n", e.what());
    }
    return 1;
}
