// The shared output writer: what it does to each kind of target (a device
// node and a pipe are written in place, a folder is refused, a link leads to
// the file it names, only a regular or missing file is renamed over), the
// temporaries a killed writer leaves, and when two paths are one output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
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

#include "atomicfile.h"
#include "outputtargets.h"

namespace fs = std::filesystem;
using namespace targets;

namespace {


// Runs in a private folder, with the system temporary folder ($TMPDIR,
// where a device's temporary goes) a private one too.
class Scratch : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        char name[] = "/tmp/suitecore_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        fs::current_path(folder);
        fs::create_directory(folder / "tmp");
        const char* old = std::getenv("TMPDIR");
        hadTmpdir = old != nullptr;
        if (old)
            savedTmpdir = old;
        setenv("TMPDIR", (folder / "tmp").c_str(), 1);
    }
    void TearDown() override
    {
        if (hadTmpdir)
            setenv("TMPDIR", savedTmpdir.c_str(), 1);
        else
            unsetenv("TMPDIR");
        fs::current_path(previous);
        fs::remove_all(folder);
    }
    // A device node of our own; false, and the test skips, where device
    // nodes cannot be made.
    bool makeDevice(const char* name, unsigned minor)
    {
        skipReason = makeCharDevice(name, minor);
        return skipReason.empty();
    }
    fs::path previous, folder;
    std::string savedTmpdir, skipReason;
    bool hadTmpdir = false;
};


TEST_F(Scratch, RegularFilesAreReplacedOnlyWhenComplete)
{
    writeFile("result.dat", "old content");
    chmod("result.dat", 0640);
    AtomicFile file;
    std::string error;
    ASSERT_TRUE(file.open("result.dat", error)) << error;
    std::fputs("new content, longer than the old", file.stream());
    std::fflush(file.stream());
    EXPECT_EQ(readFile("result.dat"), "old content");
    EXPECT_EQ(fs::path(file.writePath()).parent_path(), fs::path()) << "the temporary lies beside the target";
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(readFile("result.dat"), "new content, longer than the old");
    EXPECT_EQ(listing(folder), (Names{"result.dat", "tmp"}));
    struct stat info;
    ASSERT_EQ(stat("result.dat", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << "the permissions of the old file stay";
}

TEST_F(Scratch, DevicesAndPipesAreWrittenInPlace)
{
    if (!makeDevice("null", 3) || !makeDevice("full", 7))
        GTEST_SKIP() << skipReason;
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    std::string error;

    ASSERT_TRUE(writeFileAtomically("null", "data", error)) << error;
    EXPECT_TRUE(isCharDevice("null", 3)) << "the device node stays";

    // A writer that seeks back (the dataset patches its header) and one that
    // fills the temporary by its path (HDF5, gnuplot) both reach a pipe.
    {
        PipeReader reader("pipe");
        AtomicFile file;
        ASSERT_TRUE(file.open("pipe", error)) << error;
        std::fputs("header?body", file.stream());
        ASSERT_EQ(std::fseek(file.stream(), 6, SEEK_SET), 0);
        std::fputc('!', file.stream());
        ASSERT_TRUE(file.commit(error)) << error;
        EXPECT_EQ(reader.finish(), "header!body");
    }
    {
        PipeReader reader("pipe");
        AtomicFile file;
        ASSERT_TRUE(file.open("pipe", error)) << error;
        file.closeStream();
        writeFile(file.writePath(), "by path");
        ASSERT_TRUE(file.commit(error)) << error;
        EXPECT_EQ(reader.finish(), "by path");
    }
    EXPECT_TRUE(isFifo("pipe"));

    // A device that takes no data is a failure, and stays a device.
    EXPECT_FALSE(writeFileAtomically("full", "data", error));
    EXPECT_EQ(error, "cannot write 'full': No space left on device");
    EXPECT_TRUE(isCharDevice("full", 7));

    EXPECT_EQ(checkCreatable("null"), "");
    EXPECT_EQ(temporaryFolderFor("null"), (folder / "tmp").string());
    EXPECT_EQ(listing(folder), (Names{"full", "null", "pipe", "tmp"}));
    EXPECT_EQ(listing(folder / "tmp"), Names{}) << "no temporary is left";
}

TEST_F(Scratch, ATargetThatBecomesADeviceDuringTheWriteIsNotReplaced)
{
    AtomicFile file;
    std::string error;
    ASSERT_TRUE(file.open("late", error)) << error;
    std::fputs("data", file.stream());
    if (!makeDevice("late", 3))
        GTEST_SKIP() << skipReason;
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_TRUE(isCharDevice("late", 3));
    EXPECT_EQ(listing(folder), (Names{"late", "tmp"}));
}

TEST_F(Scratch, FoldersAreRefusedAndLinksLeadToTheirFile)
{
    fs::create_directory("sub");
    writeFile("real.dat", "old");
    fs::create_symlink("real.dat", "link.dat");
    fs::create_symlink("sub/created.dat", "dangling.dat");
    fs::create_symlink("sub", "folderlink");
    struct {
        const char* path;
        bool written;
        const char* error;
    } cases[] = {
        {"sub", false, "'sub' is a folder"},
        {"sub/", false, "'sub/' names a folder"},
        {"folderlink", false, "'folderlink' is a folder"},
        {"link.dat", true, ""},
        {"dangling.dat", true, ""},
        {"missing/out.dat", false, "cannot create a file in 'missing': No such file or directory"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(writeFileAtomically(c.path, "new", error), c.written) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
    }
    EXPECT_TRUE(fs::is_directory("sub"));
    EXPECT_TRUE(fs::is_symlink("link.dat")) << "the link stays a link";
    EXPECT_EQ(readFile("real.dat"), "new");
    EXPECT_TRUE(fs::is_symlink("dangling.dat"));
    EXPECT_EQ(readFile("sub/created.dat"), "new") << "a dangling link creates the file it names";
    EXPECT_EQ(listing(folder / "sub"), Names{"created.dat"});
}

TEST_F(Scratch, StaleTemporariesOfTheTargetAreRemoved)
{
    // A process that has ended: its pid is free (until reused, which the
    // test cannot rule out but which only keeps a file).
    const pid_t dead = endedProcess();
    ASSERT_GT(dead, 0);
    const std::string d = std::to_string(dead), live = std::to_string(getppid());
    const Names kept = {
        ".out.dat.tmp-" + live + "-1",  // its writer still runs
        ".out.dat.tmp-" + d,            // not the pattern
        ".out.dat.tmp-" + d + "-2x",    // not the pattern
        ".out.dat.tmp-0" + d + "-2",    // not the pattern
        ".other.dat.tmp-" + d + "-1",   // another target's
        "out.dat.tmp-" + d + "-1",      // not hidden: not ours
    };
    for (const std::string& name : kept)
        writeFile(name, "x");
    writeFile(".out.dat.tmp-" + d + "-7", "stale");
    fs::create_directory(".out.dat.tmp-" + d + "-9"); // a folder is never removed
    writeFile("out.dat", "old");

    std::string error;
    ASSERT_TRUE(writeFileAtomically("out.dat", "new", error)) << error;
    Names want = kept;
    want.push_back(".out.dat.tmp-" + d + "-9");
    want.push_back("out.dat");
    want.push_back("tmp");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(listing(folder), want);
    EXPECT_EQ(readFile("out.dat"), "new");
}

TEST_F(Scratch, SameOutputComparesFilesAndPathsNotSpellings)
{
    fs::create_directory("sub");
    writeFile("file.dat", "x");
    writeFile("other.dat", "x");
    ASSERT_EQ(link("file.dat", "hard.dat"), 0);
    fs::create_symlink("file.dat", "soft.dat");
    fs::create_symlink("sub/new.dat", "dangling.dat");
    const bool device = makeDevice("null", 3);
    struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {"file.dat", "./file.dat", true},
        {"file.dat", (folder / "sub/../file.dat").string(), true},
        {"file.dat", "hard.dat", true},
        {"file.dat", "soft.dat", true},
        {"file.dat", "other.dat", false},
        {"new.h5", "new.h5", true},
        {"new.h5", "sub/../new.h5", true},
        {"new.h5", (folder / "new.h5").string(), true},
        {"new.h5", "sub/new.h5", false},
        {"dangling.dat", "sub/new.dat", true},
        {"nofolder/a", "nofolder/../nofolder/a", true},
        {"nofolder/a", "nofolder/b", false},
        {"file.dat", "new.h5", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sameOutput(c.a, c.b), c.same) << c.a << " / " << c.b;
    if (device) {
        EXPECT_FALSE(sameOutput("null", "./null")) << "outputs into one device follow one another";
    }
    EXPECT_FALSE(sameFile("missing.dat", "missing.dat")) << "sameFile wants existing files";
}

} // namespace
