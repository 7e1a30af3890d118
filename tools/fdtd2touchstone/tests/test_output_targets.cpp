// What the program's outputs (Touchstone, CSV, pattern CSV and PNG) do to
// the paths they are given: a device or pipe is written in place, a link
// leads to its file, and temporaries a killed run left are cleaned up.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "datasetbytes.h"
#include "outputtargets.h"

namespace fs = std::filesystem;
using namespace targets;

namespace {

// One port, with a small pattern when asked for.
std::string dataset(bool pattern)
{
    // The two numbers are the real and imaginary part of one S11 value, for the single frequency
    // added last.
    std::vector<datasetbytes::Variable> vars = {{"S11", false, "frequency", {0.1, 0.2}}};
    if (pattern) {
        // Nine values for 3 azimuths times 3 elevations. The largest, 4, agrees with the
        // directivity below: 10 log10(4) = 6.0206 dBi.
        vars.push_back({"radiation", true, "azimuth elevation", {0.5, 0.5, 0.5, 1.0, 2.0, 0.0, 4.0, 4.0, 4.0}});
        vars.push_back({"directivity_dBi", true, "", {6.0206}});
        vars.push_back({"efficiency", true, "", {87.5}});
        vars.push_back({"azimuth", true, "", {-180.0, 0.0, 180.0}});
        vars.push_back({"elevation", true, "", {-90.0, 0.0, 90.0}});
    }
    vars.push_back({"frequency", true, "", {2e9}});
    return datasetbytes::datasetOf(vars).str();
}

// Gives each test its own folder with both datasets and an empty tmp, so a listing shows exactly
// what a run left behind.
class Outputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char name[] = "/tmp/fdtd2ts_out_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        fs::create_directory(folder / "tmp");
        writeFile(path("in.dat"), dataset(false));
        writeFile(path("pat.dat"), dataset(true));
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string path(const std::string& name) const { return (folder / name).string(); }
    // The exit status; stderr in err. Device temporaries go to our own tmp.
    int run(const std::string& args)
    {
        // The cd lets the tests pass bare file names, and messages then quote those names.
        // FDTD2TOUCHSTONE must be a string literal, since it is joined to its neighbours at
        // compile time.
        const std::string cmd = "cd '" + folder.string() + "' && TMPDIR='" + path("tmp") + "' '" FDTD2TOUCHSTONE "' " +
                                args + " >/dev/null 2>err.txt";
        const int status = std::system(cmd.c_str());
        err = readFile(path("err.txt"));
        // Removed so that it does not turn up in the folder listings.
        fs::remove(path("err.txt"));
        // -1 is no possible exit status, so it marks a run that did not exit normally.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path folder;
    std::string err;
};

TEST_F(Outputs, DevicesAndPipesAreWrittenInPlace)
{
    for (const char* name : {"out.s1p", "out.csv", "cut.csv", "cut.png"})
        if (const std::string why = makeCharDevice(path(name), 3); !why.empty())
            GTEST_SKIP() << why;
    EXPECT_EQ(run("in.dat out.s1p"), 0) << err;
    EXPECT_EQ(run("--csv in.dat out.csv"), 0) << err;
    // The PNG is drawn by gnuplot into a temporary, then copied in.
    const bool gnuplot = std::system("command -v gnuplot >/dev/null 2>&1") == 0;
    if (gnuplot) {
        EXPECT_EQ(run("--pattern pat.dat cut.csv cut.png"), 0) << err;
    }
    // Output written to a temporary and renamed over the path would leave a regular file here.
    for (const char* name : {"out.s1p", "out.csv", "cut.csv", "cut.png"})
        EXPECT_TRUE(isCharDevice(path(name), 3)) << name << " must stay a device";

    // The name is used again, now for a pipe.
    fs::remove(path("out.s1p"));
    ASSERT_EQ(mkfifo(path("out.s1p").c_str(), 0600), 0);
    // Opening a pipe for writing waits until somebody reads, so the reader has to exist before the
    // program runs.
    PipeReader reader(path("out.s1p"));
    EXPECT_EQ(run("in.dat out.s1p"), 0) << err;
    const std::string got = reader.finish();
    EXPECT_EQ(got.rfind("! S-parameters computed by fdtdsim", 0), 0u) << got;
    struct stat info;
    // lstat looks at the path itself: it must still be the pipe.
    EXPECT_TRUE(lstat(path("out.s1p").c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
    // The exact lists also rule out temporaries beside the outputs and in TMPDIR.
    EXPECT_EQ(listing(folder), (Names{"cut.csv", "cut.png", "in.dat", "out.csv", "out.s1p", "pat.dat", "tmp"}));
    EXPECT_EQ(listing(folder / "tmp"), Names{});
    // Skipping comes last so that the checks above have run; a failure among them still counts.
    if (!gnuplot)
        GTEST_SKIP() << "gnuplot not found (Debian package gnuplot-nox): the PNG into a device was not tried";
}

TEST_F(Outputs, LinksLeadToTheirFileAndStaleTemporariesGo)
{
    // The process number in a temporary's name tells whose it is; that of an ended process marks
    // it as abandoned.
    const pid_t dead = endedProcess();
    ASSERT_GT(dead, 0);
    // Temporaries lie beside the file a link leads to.
    const std::string stale = ".out.s1p.tmp-" + std::to_string(dead) + "-1";
    fs::create_directory(folder / "real");
    writeFile(path("real/" + stale), "left by a killed run");
    // The target is relative to the link's folder and does not exist yet, so the run has to create
    // it through the link.
    fs::create_symlink("real/out.s1p", folder / "out.s1p");
    fs::create_directory(folder / "sub");
    EXPECT_EQ(run("in.dat out.s1p"), 0) << err;
    EXPECT_TRUE(fs::is_symlink(folder / "out.s1p")) << "the link stays";
    EXPECT_EQ(readFile(path("real/out.s1p")).rfind("! S-parameters computed by fdtdsim", 0), 0u);
    EXPECT_EQ(run("in.dat sub"), 4);
    EXPECT_NE(err.find("'sub' is a folder"), std::string::npos) << err;
    EXPECT_EQ(listing(folder), (Names{"in.dat", "out.s1p", "pat.dat", "real", "sub", "tmp"}));
    // The stale file is gone and the run left none of its own.
    EXPECT_EQ(listing(folder / "real"), Names{"out.s1p"});
}

} // namespace
