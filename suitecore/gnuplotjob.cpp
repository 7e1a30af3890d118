/*
 * Runs a plotting program on a generated script and checks that an image came out. The constructor
 * resolves the PNG path and makes a scratch folder, run writes the script there, starts the
 * program and waits for it, and the destructor deletes the folder. A constructor failure is kept
 * as text, which run returns before doing anything else.
 */
#include "gnuplotjob.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

bool quoteForGnuplot(const std::string& s, std::string& out)
{
    out.assign(1, '\'');
    // Unsigned, so that UTF-8 bytes from 128 up are not taken for control characters; it's becomes
    // 'it''s'.
    for (unsigned char c : s) {
        if (c < 32 || c == 127)
            return false;
        out += char(c);
        if (c == '\'')
            out += '\'';
    }
    out.push_back('\'');
    return true;
}

PlotJob::PlotJob(const std::string& pngPath) : given(pngPath)
{
    std::string quoted;
    if (!quoteForGnuplot(pngPath, quoted)) {
        failure = "the plot file name contains control characters";
        return;
    }
    const std::filesystem::path png = std::filesystem::absolute(pngPath);
    target = png.string();
    char scratch[] = "/tmp/fdtdplot_XXXXXX";
    if (!mkdtemp(scratch)) {
        failure = std::string("cannot create a scratch folder: ") + std::strerror(errno);
        return;
    }
    folder = scratch;
}

PlotJob::~PlotJob()
{
    // With the error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    if (!folder.empty())
        std::filesystem::remove_all(folder, ignored);
}

std::string PlotJob::run(const std::string& script, const std::string& program, const std::string& purpose)
{
    if (!failure.empty())
        return failure;
    const std::string scriptPath = dataPath("plot.gp");
    {
        std::ofstream os(scriptPath);
        os << script;
        // Closing flushes the buffer, so the test below also sees a write that fails only then.
        os.close();
        if (!os)
            return "cannot write the plot script in " + folder;
    }
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(scriptPath.c_str()), nullptr};
    pid_t pid;
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    missing = rc == ENOENT;
    if (missing)
        return "'" + program + "' not found; the " + purpose + " needs gnuplot (Debian package gnuplot-nox)";
    if (rc != 0)
        return "cannot start '" + program + "': " + std::strerror(rc);
    int status = 0;
    // A signal can interrupt the wait; without the repeat, status would still be 0 and pass for
    // success.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "'" + program + "' failed to draw '" + given + "'";
    // An empty file is what a caller may have prepared for the PNG.
    struct stat st;
    if (stat(target.c_str(), &st) != 0 || st.st_size == 0)
        return "'" + program + "' did not write '" + given + "'";
    return {};
}
