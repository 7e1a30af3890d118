// Stopping a running fdtdsim: SIGINT and SIGTERM, a second signal, and the
// ABORT file. The program runs as a child process in a scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dataset.h"
#include "engine_fixture.h"
#include "exitcodes.h"
#include "setup_support.h"

namespace {

std::string meshList(int nodes)
{
    std::string s;
    for (int i = 0; i < nodes; ++i)
        s += (i ? "," : "") + std::to_string(i) + "e-3";
    return s;
}

// A small box with a port, a field dump and the port signals. With an
// energy limit of 0 it never decays: only a stop request (or maxPeriods)
// ends it.
std::string boxInput(int maxPeriods)
{
    return "Sim " + std::to_string(maxPeriods) + " 0 4 run.dat\nFreq 2 1e9 3e9 11\nBoundary 2 2 2 2 2 2\nxMesh " +
           meshList(11) + "\nyMesh " + meshList(11) + "\nzMesh " + meshList(13) +
           "\nElectric 1 6 50 x 5e-3,5e-3,5e-3 5e-3,5e-3,7e-3\n"
           "Dump E every 200 4e-3,4e-3,4e-3 6e-3,6e-3,8e-3 e.h5\nSignals sig.csv\n";
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string lastLine(const std::string& text)
{
    const std::size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos)
        return {};
    const std::size_t begin = text.rfind('\n', end);
    return text.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1) + 1);
}

// The writers' temporaries (".NAME.tmp-..."): in the scratch folder every
// hidden file is one.
std::vector<std::string> temporaries()
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename().string()[0] == '.')
            found.push_back(entry.path().filename().string());
    return found;
}

// fdtdsim as a child process in the current folder, its output in out.txt
// and err.txt.
class Child {
public:
    explicit Child(std::vector<std::string> args)
    {
        args.insert(args.begin(), FDTDSIM_BINARY);
        pid = fork();
        if (pid == 0) {
            const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Child()
    {
        if (pid > 0 && !reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // True once the set-up has opened the dump's and the signal file's
    // temporaries for the run, right before the time loop starts (within a
    // few seconds). The set-up first opens and discards a temporary of each
    // output to learn that it can be written, so the same set must be seen
    // twice in a row.
    bool waitForRun()
    {
        std::vector<std::string> previous;
        for (int i = 0; i < 1000; ++i) {
            std::vector<std::string> now = temporaries();
            std::sort(now.begin(), now.end());
            const auto has = [&](const std::string& prefix) {
                return std::any_of(now.begin(), now.end(), [&](const std::string& n) { return n.rfind(prefix, 0) == 0; });
            };
            if (has(".e.h5.tmp-") && has(".sig.csv.tmp-") && now == previous)
                return true;
            previous = std::move(now);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The exit status as the shell shows it; -1 when the child was killed
    // or is still running after 20 s (then it is killed).
    int finish()
    {
        for (int i = 0; i < 2000; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                reaped = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    pid_t pid = -1;

private:
    bool reaped = false;
};

int shellStatus(int code) { return code & 0xff; }

// The dataset holds finite S11 values at the 11 frequencies.
void expectReadableDataset(const std::string& path)
{
    Dataset d;
    ASSERT_EQ(readDataset(path, d), "");
    const DatasetVariable* s11 = d.find("S11");
    ASSERT_NE(s11, nullptr);
    ASSERT_EQ(s11->values.size(), 11u);
    for (const auto& v : s11->values)
        EXPECT_TRUE(std::isfinite(v.real()) && std::isfinite(v.imag()));
}

class RunStop : public ScratchFolder {};

TEST_F(RunStop, SignalFinishesTheBatchWritesTheResultsAndEndsWithItsStatus)
{
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        std::filesystem::remove_all("run.dat");
        std::ofstream("in.fdtd") << boxInput(0);
        Child child({"in.fdtd", "-v0"});
        ASSERT_TRUE(child.waitForRun()) << readFile("err.txt");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(child.pid, signal);
        EXPECT_EQ(child.finish(), shellStatus(kStoppedBySignal));
        const std::string err = readFile("err.txt"), out = readFile("out.txt");
        EXPECT_NE(err.find("WARNING: Stopped by signal before energy decayed.\n"), std::string::npos) << err;
        EXPECT_EQ(lastLine(err), "WARNING: The run was stopped by a signal before the energy decayed; the results "
                                 "so far are written. Exit status -43.")
            << err;
        // The loop ended normally: the iteration count and the dump report follow.
        EXPECT_NE(out.find("Performed "), std::string::npos) << out;
        expectReadableDataset("run.dat");
        EXPECT_EQ(readFile("e.h5").substr(1, 3), "HDF");
        EXPECT_NE(readFile("e.xmf").find("<Xdmf"), std::string::npos);
        EXPECT_EQ(readFile("sig.csv").rfind("step", 0), 0u) << readFile("sig.csv").substr(0, 80);
        EXPECT_EQ(temporaries(), std::vector<std::string>{});
    }
}

TEST_F(RunStop, SecondSignalEndsAtOnceAndRemovesTheTemporaries)
{
    std::ofstream("in.fdtd") << boxInput(0);
    std::ofstream("e.h5") << "old dump";
    std::ofstream("run.dat") << "old result";
    Child child({"in.fdtd", "-v0"});
    ASSERT_TRUE(child.waitForRun()) << readFile("err.txt");
    // The dump's temporary is open while the loop runs.
    EXPECT_FALSE(temporaries().empty());
    // Two different signals stay pending together, so the second one
    // arrives while the first is still being handled.
    kill(child.pid, SIGINT);
    kill(child.pid, SIGTERM);
    EXPECT_EQ(child.finish(), shellStatus(kStoppedBySignal));
    const std::string err = readFile("err.txt");
    EXPECT_NE(err.find("ERROR: Stopped at once by a second signal"), std::string::npos) << err;
    EXPECT_EQ(err.find("Stopped by signal before energy decayed"), std::string::npos) << err;
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
    EXPECT_EQ(readFile("e.h5"), "old dump");
    EXPECT_EQ(readFile("run.dat"), "old result");
}

TEST_F(RunStop, AbortFileOlderThanTheRunIsIgnoredWithAWarningNamingIt)
{
    // Without the marker the run ends at its step limit.
    std::ofstream("in.fdtd") << boxInput(3);
    Child plain({"in.fdtd", "-v0"});
    ASSERT_EQ(plain.finish(), 0) << readFile("err.txt");
    const std::string plainOut = readFile("out.txt");
    const std::string plainResult = readFile("run.dat");

    std::ofstream("ABORT") << "";
    const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time("ABORT", hourAgo);
    Child child({"in.fdtd", "-v0"});
    EXPECT_EQ(child.finish(), 0);
    const std::string err = readFile("err.txt"), out = readFile("out.txt");
    const std::string path = std::filesystem::current_path().string() + "/ABORT";
    EXPECT_NE(err.find("WARNING: Ignoring '" + path + "': it is older than this run."), std::string::npos) << err;
    EXPECT_EQ(err.find("User termination"), std::string::npos) << err;
    EXPECT_NE(err.find("WARNING: Maximum time reached before energy decayed.\n"), std::string::npos) << err;
    // The same run as without the marker, which is left alone.
    const auto performed = [](const std::string& text) { return text.substr(text.find("Performed "), 30); };
    EXPECT_EQ(performed(out), performed(plainOut));
    EXPECT_EQ(readFile("run.dat"), plainResult);
    EXPECT_TRUE(std::filesystem::exists("ABORT"));
}

TEST_F(RunStop, AbortFileMadeDuringTheRunStopsItIsRemovedAndGivesItsStatus)
{
    std::ofstream("in.fdtd") << boxInput(0);
    Child child({"in.fdtd", "-v0"});
    ASSERT_TRUE(child.waitForRun()) << readFile("err.txt");
    std::ofstream("ABORT") << "";
    EXPECT_EQ(child.finish(), shellStatus(kStoppedByAbortFile));
    const std::string err = readFile("err.txt");
    EXPECT_NE(err.find("WARNING: User termination before energy decayed.\n"), std::string::npos) << err;
    EXPECT_EQ(lastLine(err), "WARNING: The run was stopped by an ABORT file before the energy decayed; the results "
                             "so far are written. Exit status -44.")
        << err;
    EXPECT_FALSE(std::filesystem::exists("ABORT"));
    expectReadableDataset("run.dat");
    EXPECT_EQ(temporaries(), std::vector<std::string>{});

    // The next run in the folder is not stopped by the old request.
    std::ofstream("in.fdtd") << boxInput(3);
    Child next({"in.fdtd"});
    EXPECT_EQ(next.finish(), 0) << readFile("err.txt");
    EXPECT_EQ(readFile("err.txt").find("User termination"), std::string::npos);
}

TEST_F(RunStop, StoppedEveryPortRunKeepsPortOnesExcitationOnly)
{
    // The dataset holds all columns of the S-matrix or none.
    const auto example = std::filesystem::path(__FILE__).parent_path() / "../../examples/thru_2port.fdtd";
    std::filesystem::copy_file(example, "in.fdtd");
    std::ofstream("ABORT") << "";
    MainRun r = runMain({"in.fdtd", "-a"});
    EXPECT_EQ(r.status, kStoppedByAbortFile) << r.err;
    EXPECT_NE(r.err.find("WARNING: Stopped during excitation 1 of 2: the dataset holds the results of port 1's "
                         "excitation only"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("S-matrix check"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Excitation 2 of 2"), std::string::npos) << r.out;
    Dataset d;
    ASSERT_EQ(readDataset("thru_2port.dat", d), "");
    EXPECT_NE(d.find("S21"), nullptr);
    EXPECT_EQ(d.find("S12"), nullptr);
    EXPECT_FALSE(std::filesystem::exists("ABORT"));
}

TEST_F(RunStop, SilenceLimitOptionTakesSecondsAboveZero)
{
    // A run that ends after its first batch; without mpirun the limit has
    // nothing to watch, so only the warning tells.
    std::ofstream("in.fdtd") << boxInput(1);
    struct {
        const char* option;
        bool accepted;
    } cases[] = {{"-w3", true}, {"-w0.5", true}, {"-w", false}, {"-w0", false}, {"-w-2", false}, {"-w5s", false}};
    for (const auto& c : cases) {
        MainRun r = runMain({"in.fdtd", c.option});
        EXPECT_EQ(r.status, 0) << c.option << r.err;
        const bool warned = r.err.find("WARNING: -w needs a number of seconds above 0") != std::string::npos;
        EXPECT_EQ(warned, !c.accepted) << c.option << ": " << r.err;
    }
}

} // namespace
