// Result files are replaced, never overwritten in place: a full disk, a
// write error or a kill during the write leaves the previous file intact.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "atomicfile.h"
#include "driver.h"
#include "engine.h"
#include "engine_fixture.h"
#include "outputtargets.h"
#include "exitcodes.h"
#include "probes.h"
#include "resultwriter.h"

namespace {

// Returns the bytes unchanged, and an empty string if the file cannot be opened, so a lost file
// shows up as a failed comparison.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& text)
{
    // The unnamed stream is closed at the end of the statement; the next line of a test can rely
    // on the content being there.
    std::ofstream(path, std::ios::binary) << text;
}

// Names in a folder, to show that no temporary is left behind.
std::vector<std::string> listing(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives no particular order; sorted names can be compared with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

using Names = std::vector<std::string>;

TEST_F(ScratchFolder, AtomicFileReplacesTheTargetOnlyWhenComplete)
{
    writeFile("result.dat", "old content");
    // Set explicitly, because the mode of a new file depends on the umask. The check after the
    // commit needs a known value to find again.
    chmod("result.dat", 0640);
    AtomicFile file;
    std::string error;
    ASSERT_TRUE(file.open("result.dat", error)) << error;
    std::fputs("new content, longer than the old", file.stream());
    // Moves the text from the stream's buffer into the temporary, so that the next checks see both
    // files as they are on disk.
    std::fflush(file.stream());
    // Until the commit the target is untouched; the new data lies beside it.
    EXPECT_EQ(readFile("result.dat"), "old content");
    // An empty parent means the temporary lies in the target's own folder, hence on the same file
    // system, where a rename can replace the target in one step.
    EXPECT_EQ(std::filesystem::path(file.writePath()).parent_path(), std::filesystem::path());
    EXPECT_EQ(listing(folder).size(), 2u);
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(readFile("result.dat"), "new content, longer than the old");
    EXPECT_EQ(listing(folder), Names{"result.dat"});
    struct stat info;
    ASSERT_EQ(stat("result.dat", &info), 0);
    // The mask drops the file type bits from st_mode and keeps the permissions.
    EXPECT_EQ(info.st_mode & 07777, 0640u) << "the permissions of the old file stay";

    // Dropped without a commit: the old file stays and nothing is left over.
    {
        // The end of this block destroys the object without a commit, which must remove the
        // temporary.
        AtomicFile dropped;
        ASSERT_TRUE(dropped.open("result.dat", error));
        std::fputs("half", dropped.stream());
    }
    EXPECT_EQ(readFile("result.dat"), "new content, longer than the old");
    EXPECT_EQ(listing(folder), Names{"result.dat"});
}

TEST_F(ScratchFolder, AtomicFileFollowsLinksAndWritesDevicesInPlace)
{
    writeFile("real.dat", "old");
    std::filesystem::create_symlink("real.dat", "link.dat");
    std::string error;
    // A rename onto the link's own name would replace the link and leave real.dat with its old
    // content; both are checked.
    ASSERT_TRUE(writeFileAtomically("link.dat", "new", error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink("link.dat")) << "the link stays a link";
    EXPECT_EQ(readFile("real.dat"), "new");

    // Renaming over a null device would replace the device (the tests may run as root).
    if (const std::string why = targets::makeCharDevice("null", 3); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_TRUE(writeFileAtomically("null", "data", error)) << error;
    struct stat info;
    ASSERT_EQ(stat("null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));

    // The temporary belongs beside the target, so a missing folder already fails the opening, and
    // the system's reason must reach the caller.
    EXPECT_FALSE(writeFileAtomically("missing/out.dat", "x", error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    std::filesystem::create_directory("sub");
    EXPECT_FALSE(writeFileAtomically("sub", "x", error));
    EXPECT_EQ(error, "'sub' is a folder");
}

// The first half covers which paths can be written and the exact reason when one cannot, the
// second half when two paths mean the same file.
TEST_F(ScratchFolder, CreatableAndSameFileChecks)
{
    writeFile("file.dat", "x");
    std::filesystem::create_directory("sub");
    struct {
        const char* path;
        const char* reason; // empty: creatable
    } cases[] = {
        {"file.dat", ""},
        {"new.dat", ""},
        {"sub/new.dat", ""},
        {"", "no file name given"},
        {"sub", "'sub' is a folder"},
        {"sub/", "'sub/' names a folder"},
        {"missing/new.dat", "the folder 'missing' does not exist"},
        {"file.dat/new.dat", "'file.dat' is not a folder"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkCreatable(c.path), c.reason) << c.path;
    EXPECT_EQ(listing(folder), (Names{"file.dat", "sub"})) << "the probe file is removed";
    // Without the right to make a device just this check is left out; the rest of the test still
    // runs.
    if (targets::makeCharDevice("null", 3).empty()) {
        EXPECT_EQ(checkCreatable("null"), "") << "a device is written in place";
    }

    // Write protection, seen by an ordinary user (root may write anything).
    writeFile("locked.dat", "x");
    chmod("locked.dat", 0444);
    chmod("sub", 0555);
    // The child may run under another user ID and must still be able to reach the files in here.
    chmod(folder.c_str(), 0777);
    // Empties the output buffers before the fork, so the child holds no copy of pending text that
    // could be printed twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Permission bits do not stop root, so a root child gives up its rights first. Exit code 2
        // means that this failed, 1 a wrong message, 0 success.
        if (geteuid() == 0 && setuid(65534) != 0)
            _exit(2);
        const bool locked = checkCreatable("locked.dat") == "'locked.dat' cannot be written: Permission denied";
        const bool sub = checkCreatable("sub/new.dat") == "cannot create a file in 'sub': Permission denied";
        // A failed EXPECT in the child would be recorded in the child's memory and lost, so the
        // verdict travels as the exit code. _exit also keeps the child from running the parent's
        // exit handlers.
        _exit(locked && sub ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    chmod("sub", 0700);

    // A hard link is a second name for the same inode: no path comparison finds it, only the
    // identity of the file.
    ASSERT_EQ(link("file.dat", "hard.dat"), 0);
    std::filesystem::create_symlink("file.dat", "soft.dat");
    writeFile("other.dat", "x");
    EXPECT_TRUE(sameFile("file.dat", "./file.dat"));
    EXPECT_TRUE(sameFile("file.dat", (folder / "sub/../file.dat").string()));
    EXPECT_TRUE(sameFile("file.dat", "hard.dat"));
    EXPECT_TRUE(sameFile("file.dat", "soft.dat"));
    EXPECT_FALSE(sameFile("file.dat", "other.dat"));
    EXPECT_FALSE(sameFile("file.dat", "missing.dat"));
    // A file that does not exist is not the same as anything, not even under an identical name.
    EXPECT_FALSE(sameFile("missing.dat", "missing.dat"));
}

// One port over F frequencies: a dataset of 56 + 24 F bytes.
class ResultRun : public ScratchFolder {
protected:
    // Gives the writer one excited port with made-up spectra, without a simulation. It may be
    // called again for another size: the writer then points to the new probes, while the earlier
    // ones stay in owned until the fixture ends.
    void fill(std::size_t frequencies)
    {
        writer.frequencies.assign(frequencies, 1e9);
        auto* v = new VoltageProbe(&engine, writer.frequencies);
        auto* i = new CurrentProbe(&engine, writer.frequencies);
        owned.emplace_back(v);
        owned.emplace_back(i);
        v->number = 1;
        v->impedance = 50.0;
        v->spectrum.assign(frequencies, {1.0, 0.5});
        i->spectrum.assign(frequencies, {0.01, 0.0});
        writer.ports = {v};
        writer.excitedCurrent = i;
    }
    // An earlier result of 4400 bytes, as in the report of the lost file
    // (and the 8 of the checksum record).
    std::string oldResult(const std::string& path)
    {
        fill(181);
        writer.fileName = path;
        EXPECT_TRUE(writer.writeResults(nullptr));
        const std::string bytes = readFile(path);
        // 56 + 24 * 181 = 4400, and 8 for the checksum record. This is an EXPECT because gtest's
        // ASSERT macros cannot be used in a function that returns a value.
        EXPECT_EQ(bytes.size(), 4408u);
        return bytes;
    }

    // Declared before owned and so destroyed after it: the probes hold this engine's address.
    FdtdEngine engine{1};
    ResultWriter writer;
    std::vector<std::unique_ptr<Probe>> owned;
};

TEST_F(ResultRun, FullDiskKeepsThePreviousResult)
{
    std::filesystem::create_directory("disk");
    // Three pages: the old result takes two, the new one does not fit.
    if (mount("tmpfs", "disk", "tmpfs", 0, "size=12k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
    const std::string old = oldResult("disk/result.dat");
    // 56 + 24 * 400 + 8 = 9664 bytes need three pages of 4 KiB. The old result of 4408 bytes holds
    // two of the three, so the new data runs out of space while the old file is still there.
    fill(400);
    testing::internal::CaptureStderr();
    const bool written = writer.writeResults(nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    // Content and listing are taken while the disk is mounted; after umount the path leads to the
    // empty folder beneath it.
    const std::string after = readFile("disk/result.dat");
    const Names left = listing(folder / "disk");
    umount("disk");
    EXPECT_FALSE(written);
    EXPECT_EQ(err, "ERROR: cannot write 'disk/result.dat': No space left on device; the previous file is "
                   "unchanged.\n");
    EXPECT_EQ(after, old);
    EXPECT_EQ(left, Names{"result.dat"});
}

// Runs fdtdsim in a child whose file size limit is below the result size;
// returns the child's wait status.
int runWithFileLimit(const std::string& input, bool ignoreSignal)
{
    // As before any fork here, buffered output is written out first so that it cannot appear
    // twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (ignoreSignal)
            signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG, as on a full disk
        // 1000 bytes are fewer than the 4408 of the result. The limit is set in the child, so the
        // test process keeps writing freely.
        const rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        // argv takes writable characters, hence the copies of the name and the program.
        std::string name = input;
        char program[] = "fdtdsim";
        char* argv[] = {program, name.data(), nullptr};
        // Leaves without unwinding the test fixture, which belongs to the parent. An exit status
        // keeps eight bits, so the mask makes the cut visible.
        _exit(fdtdMain(2, argv) & 0xff);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// With 181 frequencies the result is as large as the one from oldResult, 4408 bytes, so a changed
// file has to be told by its content, not its size.
std::string portFile(const std::string& output, int frequencies)
{
    const std::string m = "Mesh 0,1e-3,2e-3,3e-3,4e-3,5e-3\n";
    return "Sim 2 1e-5 4 " + output + "\nFreq 2 1e9 3e9 " + std::to_string(frequencies) +
           "\nBoundary 2 2 2 2 2 2\nx" + m + "y" + m + "z" + m + "Electric 1 6 50 x 2e-3,2e-3,2e-3 2e-3,2e-3,3e-3\n";
}

TEST_F(ResultRun, KillDuringTheWriteKeepsThePreviousResult)
{
    const std::string old = oldResult("result.dat");
    writeFile("run.fdtd", portFile("result.dat", 181));
    // The default action of SIGXFSZ ends the program at its first write.
    const int status = runWithFileLimit("run.fdtd", false);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    // A killed child cannot clean up after itself, so this test makes no claim about temporaries,
    // unlike the next one.
    EXPECT_EQ(readFile("result.dat"), old);
}

TEST_F(ResultRun, WriteErrorKeepsThePreviousResultAndFails)
{
    const std::string old = oldResult("result.dat");
    writeFile("run.fdtd", portFile("result.dat", 181));
    const int status = runWithFileLimit("run.fdtd", true);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    // Masked like the child's exit code, so that the comparison also holds for a code outside 0 to
    // 255.
    EXPECT_EQ(WEXITSTATUS(status), kResultsNotSaved & 0xff);
    EXPECT_EQ(readFile("result.dat"), old);
    EXPECT_EQ(listing(folder), (Names{"result.dat", "run.fdtd"})) << "no temporary left";

    // Without the limit the same run replaces the file.
    std::string name = "run.fdtd";
    char program[] = "fdtdsim";
    // This run takes place in the test process itself, where no limit applies.
    char* argv[] = {program, name.data(), nullptr};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(fdtdMain(2, argv), 0);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_NE(readFile("result.dat"), old);
    EXPECT_EQ(readFile("result.dat").size(), 4408u);
}

TEST_F(ResultRun, NonFiniteValuesAreCountedAndWritten)
{
    fill(3);
    // With no current the reflection is V / V = 1 wherever V is not zero. Clearing V at the second
    // frequency as well makes it 0 / 0 there, so exactly one of the three values is NaN.
    writer.excitedCurrent->spectrum.assign(3, {0.0, 0.0});
    writer.ports[0]->spectrum[1] = {0.0, 0.0}; // a = 0 at one frequency
    writer.fileName = "nan.dat";
    testing::internal::CaptureStderr();
    ASSERT_TRUE(writer.writeResults(nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "WARNING: 1 of the 3 S-parameter values are not finite (NaN or infinite); they are in the result file "
              "as they are.\n");
    EXPECT_EQ(writer.nonFinite, 1u);
    const std::string bytes = readFile("nan.dat");
    // 56 + 72 + 8 = 136 bytes: the value that is not finite takes its normal place and nothing is
    // left out.
    ASSERT_EQ(bytes.size(), 56u + 3 * 24 + 8);
    double re;
    // A complex value takes 16 bytes, so the second one starts at 56 + 16 = 72, real part first.
    // memcpy is used because the bytes in the string need not be aligned for a double.
    std::memcpy(&re, bytes.data() + 56 + 16, 8);
    EXPECT_TRUE(std::isnan(re));
}

} // namespace
