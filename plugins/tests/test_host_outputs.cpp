// What `comphost --touchstone FILE` does to the file it is given: a device
// or pipe is written in place, a folder is refused, and a write that fails
// leaves the old file as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "outputtargets.h"

namespace fs = std::filesystem;
using namespace targets;

namespace {



class TouchstoneTarget : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/comphost_out_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        fs::create_directory(folder / "tmp");
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string path(const std::string& name) const { return (folder / name).string(); }
    // A seven-point sweep into target; the exit status, stderr in err. With
    // a file size limit the write fails (EFBIG) where the limit is reached.
    int sweepInto(const std::string& target, long fileLimit = -1)
    {
        const std::string cmd = "cd '" PLUGIN_DIR "' && TMPDIR='" + path("tmp") + "' '" COMPHOST_BIN
                                "' mlcc08 'C=1.0 nF' --sweep 1e6 1e9 7 --touchstone '" +
                                target + "' >/dev/null 2>'" + path("err.txt") + "'";
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            if (fileLimit >= 0) {
                signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{rlim_t(fileLimit), rlim_t(fileLimit)};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            execl("/bin/sh", "sh", "-c", cmd.c_str(), (char*)nullptr);
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        err = readFile(path("err.txt"));
        fs::remove(path("err.txt"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path folder;
    std::string err;
};

TEST_F(TouchstoneTarget, DevicesAndPipesAreWrittenInPlaceAndFoldersRefused)
{
    if (const std::string why = makeCharDevice(path("null.s2p"), 3); !why.empty())
        GTEST_SKIP() << why;
    EXPECT_EQ(sweepInto(path("null.s2p")), 0) << err;
    EXPECT_TRUE(isCharDevice(path("null.s2p"), 3)) << "the device node stays";

    ASSERT_EQ(mkfifo(path("pipe.s2p").c_str(), 0600), 0);
    PipeReader reader(path("pipe.s2p"));
    EXPECT_EQ(sweepInto(path("pipe.s2p")), 0) << err;
    const std::string got = reader.finish();
    EXPECT_NE(got.find("\n# Hz S RI R 50\n"), std::string::npos) << got;
    EXPECT_TRUE(isFifo(path("pipe.s2p"))) << "the pipe stays";

    fs::create_directory(folder / "sub");
    EXPECT_EQ(sweepInto(path("sub")), 2);
    EXPECT_NE(err.find("'" + path("sub") + "' is a folder"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_empty(folder / "sub"));
    EXPECT_EQ(listing(folder), (Names{"null.s2p", "pipe.s2p", "sub", "tmp"}));
    EXPECT_EQ(listing(folder / "tmp"), Names{}) << "no temporary is left";
}

TEST_F(TouchstoneTarget, AFailedWriteKeepsTheOldFile)
{
    const std::string old(3000, 'o');
    std::ofstream(path("out.s2p")) << old;
    // The new file (about 1 kB) does not fit under a 300-byte limit.
    EXPECT_EQ(sweepInto(path("out.s2p"), 300), 2);
    EXPECT_NE(err.find("File too large; the previous file is unchanged"), std::string::npos) << err;
    EXPECT_EQ(readFile(path("out.s2p")), old);
    EXPECT_EQ(listing(folder), (Names{"out.s2p", "tmp"}));

    EXPECT_EQ(sweepInto(path("out.s2p")), 0) << err;
    EXPECT_EQ(readFile(path("out.s2p")).rfind("! GRM155_cap C=1.0 nF", 0), 0u);
}

} // namespace
