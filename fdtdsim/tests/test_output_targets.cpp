// What the outputs of a run (result, dumps and their descriptors, signals)
// may do to the files they name: a device or pipe is written in place, a
// run that died leaves no temporaries for long, and no output may land on
// the input or on another output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine_fixture.h"
#include "exitcodes.h"
#include "setup_support.h"
#include "outputtargets.h"

namespace fs = std::filesystem;
using namespace targets;

namespace {


// A one-port box of 5 x 5 x 5 cells that runs in a moment; the outputs'
// lines come last (lines 8 on).
std::string input(const std::string& result, const std::string& outputs)
{
    // One tail serves all three axes: the caller's "x", "y" or "z" in front turns it into xMesh,
    // yMesh and zMesh, each with six lines and so five cells.
    const std::string m = "Mesh 0,1e-3,2e-3,3e-3,4e-3,5e-3\n";
    return "Sim 2 1e-5 4 " + result + "\nFreq 2 1e9 3e9 5\nBoundary 2 2 2 2 2 2\nx" + m + "y" + m + "z" + m +
           "Electric 1 6 50 x 2e-3,2e-3,2e-3 2e-3,2e-3,3e-3\n" + outputs;
}


// Ends in a space so that a file name can follow directly. It is a plain pointer, so one side of a
// + must be a std::string.
const char* kDump = "Dump E at 2e9 0,0,0 5e-3,5e-3,5e-3 ";

// Points TMPDIR at a folder inside the scratch folder, so that a test can list what a run leaves
// there as well as beside its outputs.
class Outputs : public ScratchFolder {
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        fs::create_directory(folder / "tmp");
        // An empty savedTmpdir stands for "was not set"; TearDown then removes the variable
        // instead of restoring it.
        if (const char* old = std::getenv("TMPDIR"))
            savedTmpdir = old;
        setenv("TMPDIR", (folder / "tmp").c_str(), 1);
    }
    void TearDown() override
    {
        if (savedTmpdir.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", savedTmpdir.c_str(), 1);
        ScratchFolder::TearDown();
    }
    MainRun run(const std::string& text)
    {
        // The stream is a temporary object, closed at the end of this statement, so the whole text
        // is in the file before the run opens it. A second call replaces the input of the first.
        std::ofstream(folder / "in.fdtd") << text;
        return runMain({(folder / "in.fdtd").string(), "-t2"});
    }
    std::string savedTmpdir;
};

// Three names in the input give four outputs: d.xmf is the descriptor that goes with the dump
// d.h5. A result moved into place by renaming would turn a device or pipe into a regular file,
// which the type checks after each run would show.
TEST_F(Outputs, DevicesAndPipesAreWrittenInPlace)
{
    // Device nodes of our own (the null device), never the system's.
    for (const char* name : {"res.dat", "d.h5", "d.xmf", "sig.csv"})
        if (const std::string why = makeCharDevice(name, 3); !why.empty())
            GTEST_SKIP() << why;
    const MainRun onDevices = run(input("res.dat", kDump + std::string("d.h5\nSignals sig.csv\n")));
    EXPECT_EQ(onDevices.status, 0) << onDevices.err;
    for (const char* name : {"res.dat", "d.h5", "d.xmf", "sig.csv"})
        EXPECT_TRUE(isCharDevice(name, 3)) << name << " must stay a device";

    // Pipes read by another program: it gets the whole files, the pipes stay.
    for (const char* name : {"res.dat", "d.h5", "d.xmf", "sig.csv"}) {
        // The device has to go first, since mkfifo fails on a name that exists.
        fs::remove(name);
        ASSERT_EQ(mkfifo(name, 0600), 0);
    }
    const char* pipes[4] = {"res.dat", "d.h5", "d.xmf", "sig.csv"};
    // The readers are set up before the run because opening a pipe for writing normally waits
    // until some process has it open for reading.
    std::vector<std::unique_ptr<PipeReader>> readers;
    for (const char* name : pipes)
        readers.push_back(std::make_unique<PipeReader>(name));
    const MainRun onPipes = run(input("res.dat", kDump + std::string("d.h5\nSignals sig.csv\n")));
    std::string got[4];
    for (int k = 0; k < 4; ++k)
        got[k] = readers[k]->finish();
    EXPECT_EQ(onPipes.status, 0) << onPipes.err;
    // rfind with position 0 tests for a prefix: it can match at the very start and nowhere else. A
    // pipe cannot seek, so the header has to be right when its bytes are sent.
    EXPECT_EQ(got[0].rfind("ZarnData", 0), 0u) << "the dataset, its header patched after a seek";
    EXPECT_EQ(got[1].rfind("\x89HDF\r\n\x1a\n", 0), 0u) << "the HDF5 dump";
    EXPECT_NE(got[2].find("<Xdmf"), std::string::npos) << got[2];
    EXPECT_EQ(got[3].rfind("step,time_s,V1_V,I1_A\n", 0), 0u) << got[3];
    for (const char* name : pipes) {
        // lstat looks at the name itself, so neither a regular file nor a link put in the pipe's
        // place would pass.
        struct stat info;
        EXPECT_TRUE(lstat(name, &info) == 0 && S_ISFIFO(info.st_mode)) << name << " must stay a pipe";
    }
    EXPECT_EQ(listing(folder), (Names{"d.h5", "d.xmf", "in.fdtd", "res.dat", "sig.csv", "tmp"}));
    EXPECT_EQ(listing(folder / "tmp"), Names{}) << "no temporary is left";
}

TEST_F(Outputs, TemporariesOfARunThatDiedAreRemovedByTheNextRun)
{
    // The names below carry the ID of a process that has ended, which marks their owner as gone.
    const pid_t dead = endedProcess();
    ASSERT_GT(dead, 0);
    const std::string d = std::to_string(dead);
    // The pattern is a dot, the target's name, ".tmp-", the process ID, a dash and a number. There
    // is one for each of the four outputs, the descriptor included.
    const Names stale = {".res.dat.tmp-" + d + "-1", ".d.h5.tmp-" + d + "-2", ".d.xmf.tmp-" + d + "-3",
                         ".sig.csv.tmp-" + d + "-4"};
    for (const std::string& name : stale)
        std::ofstream(folder / name) << "left by a killed run";
    // Has "x" where the process ID and number belong, so the run must leave it alone even though
    // it starts like a temporary of d.h5.
    std::ofstream(folder / ".d.h5.tmp-x") << "not of our pattern";
    const MainRun r = run(input("res.dat", kDump + std::string("d.h5\nSignals sig.csv\n")));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listing(folder), (Names{".d.h5.tmp-x", "d.h5", "d.xmf", "in.fdtd", "res.dat", "sig.csv", "tmp"}));
}

// Each case names one file in two ways, directly, through a link, through "./" or "sub/..", or as
// the descriptor derived from a dump's name. Comparing the names as text would miss several of
// them.
TEST_F(Outputs, CollidingOutputsAreRefusedBeforeTheRun)
{
    // "sub/../a.h5" resolves to a.h5 only if sub exists; the last run also writes into it.
    fs::create_directory(folder / "sub");
    // The link dangles until the first run writes in.fdtd.
    fs::create_symlink("in.fdtd", folder / "alias.fdtd");
    struct Case {
        std::string result, outputs;
        int status;
        // Searched for within the error output, so a case may give just the part that matters.
        std::string message;
    };
    const std::string dump = kDump;
    // An output on the input has two codes: kOutputIsInput for the result on the Sim line,
    // kOutputCollision for dumps and signals.
    const Case cases[] = {
        {"res.dat", dump + "in.fdtd\n", kOutputCollision,
         "ERROR: Line 8: the dump file 'in.fdtd' is the input file; one would overwrite the other.\n"},
        {"res.dat", dump + "alias.fdtd\n", kOutputCollision, "Line 8: the dump file 'alias.fdtd' is the input file"},
        {"res.dat", "Signals ./in.fdtd\n", kOutputCollision,
         "ERROR: The signal file './in.fdtd' on the Signals line is the input file"},
        {"res.dat", dump + "in.h5\nDump E every 5 0,0,0 1e-3,1e-3,1e-3 in.xmf\n", kOutputCollision,
         "Line 9: the dump file 'in.xmf' is also the descriptor 'in.xmf' of the dump file 'in.h5' on line 8"},
        {"res.dat", dump + "res.dat\n", kOutputCollision,
         "Line 8: the dump file 'res.dat' is also the output file 'res.dat' on the Sim line"},
        {"res.dat", dump + "a.h5\n" + dump + "sub/../a.h5\n", kOutputCollision,
         "Line 9: the dump file 'sub/../a.h5' is also the dump file 'a.h5' on line 8"},
        {"res.dat", dump + "a.h5\nSignals a.xmf\n", kOutputCollision,
         "The signal file 'a.xmf' on the Signals line is also the descriptor 'a.xmf' of the dump file 'a.h5' on "
         "line 8"},
        {"./in.fdtd", "", kOutputIsInput, "The output file './in.fdtd' on the Sim line is the input file"},
    };
    for (const Case& c : cases) {
        const std::string text = input(c.result, c.outputs);
        const MainRun r = run(text);
        EXPECT_EQ(r.status, c.status) << c.outputs;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(readFile((folder / "in.fdtd").string()), text) << "the input is untouched";
        EXPECT_EQ(listing(folder), (Names{"alias.fdtd", "in.fdtd", "sub", "tmp"})) << "nothing was written";
        // Clears whatever a failed case wrote, so that it does not fail the cases after it too.
        for (const std::string& name : listing(folder))
            if (name != "alias.fdtd" && name != "in.fdtd" && name != "sub" && name != "tmp")
                fs::remove(folder / name);
    }
    // Apart, the same outputs run.
    const MainRun apart = run(input("res.dat", dump + "a.h5\n" + dump + "sub/a.h5\nSignals a.csv\n"));
    // Equal file names in different folders do not collide, and neither do their descriptors a.xmf
    // and sub/a.xmf.
    EXPECT_EQ(apart.status, 0) << apart.err;
}

} // namespace
