#pragma once
// Drawing a PNG with gnuplot: plot data and script in a scratch folder that
// is removed afterwards; gnuplot is started without a shell.
#include <string>

// gnuplot single-quoted string: a quote is written twice, nothing else is
// special; control characters cannot be passed at all (false).
bool quoteForGnuplot(const std::string& s, std::string& out);

class PlotJob {
public:
    explicit PlotJob(const std::string& pngPath);
    ~PlotJob();
    PlotJob(const PlotJob&) = delete;
    PlotJob& operator=(const PlotJob&) = delete;

    // Non-empty when the scratch folder cannot be made or the PNG path
    // cannot be passed to gnuplot.
    const std::string& error() const { return failure; }
    // A file in the scratch folder for plot data.
    std::string dataPath(const std::string& name) const { return folder + "/" + name; }
    // The PNG path for the script: absolute, since gnuplot runs with the
    // script in the scratch folder.
    const std::string& renderPath() const { return target; }

    const std::string& scratchFolder() const { return folder; }

    // Writes the script and runs `program` (looked up on PATH) on it.
    // `purpose` names the plot in the message for a missing program. Empty
    // text on success.
    std::string run(const std::string& script, const std::string& program, const std::string& purpose);
    // After run: the program was not found (not installed).
    bool programMissing() const { return missing; }

private:
    std::string given, target, folder, failure;
    bool missing = false;
};
