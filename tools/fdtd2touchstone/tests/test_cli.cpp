// The program as a user runs it: what it refuses to read, what it refuses to
// write, and that an output is replaced only by a complete new one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "datasetbytes.h"

namespace {

// A file that cannot be opened reads as an empty string, so a comparison with "" does not show
// that the file exists.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& text)
{
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the tool is started on it.
    std::ofstream(path, std::ios::binary) << text;
}

using Variable = datasetbytes::Variable;

std::string datasetBytes(const std::vector<Variable>& vars)
{
    return datasetbytes::datasetOf(vars).str();
}

// One port over count frequencies.
std::string onePortDataset(std::size_t count)
{
    Variable s{"S11", false, "frequency", {}}, f{"frequency", true, "", {}};
    // S11 takes two numbers per frequency, the real and then the imaginary part: k = 0 gives 0.5 -
    // 0.25j at 1 GHz, k = 1 gives 0.25 - 0.25j at 1.01 GHz.
    for (std::size_t k = 0; k < count; ++k) {
        s.values.push_back(0.5 / (1.0 + k)), s.values.push_back(-0.25);
        f.values.push_back(1e9 + 1e7 * double(k));
    }
    return datasetBytes({s, f});
}

// A 3 x 3 pattern with a maximum of 6 dBi straight up.
std::string patternDataset()
{
    // The last three radiation values are the pole, where each azimuth means the same direction,
    // so they must be equal. Their value 4 fits the stated directivity: 10 log10(4) = 6.0206.
    return datasetBytes({{"S11", false, "frequency", {0.1, 0.2}},
                         {"radiation", true, "azimuth elevation", {0.5, 0.5, 0.5, 1.0, 2.0, 0.0, 4.0, 4.0, 4.0}},
                         {"directivity_dBi", true, "", {6.0206}},
                         {"efficiency", true, "", {87.5}},
                         {"azimuth", true, "", {-180.0, 0.0, 180.0}},
                         {"elevation", true, "", {-90.0, 0.0, 90.0}},
                         {"frequency", true, "", {2e9}}});
}

struct ToolRun {
    int status = -1; // exit status, or 128 + signal
    std::string out, err;
};

// Tests fill this by position: {-1, true, folder} changes only the PATH. ignoreFileSignal has an
// effect only together with a file size.
struct Limits {
    long fileSize = -1;          // RLIMIT_FSIZE in bytes, -1 for none
    bool ignoreFileSignal = true; // EFBIG instead of SIGXFSZ
    const char* path = nullptr;   // PATH for the program, null to keep it
};

// Runs the program in a child; one that does not end within 30 s fails.
ToolRun runTool(std::vector<std::string> args, const Limits& limits = {})
{
    // ctest runs the cases in parallel processes.
    const std::string stem = testing::TempDir() + "fdtd2ts_cli_" + std::to_string(getpid());
    // Files rather than pipes take the output, so a talkative child cannot block on a full pipe
    // while the parent waits for it.
    const std::string out = stem + ".out", err = stem + ".err";
    args.insert(args.begin(), FDTD2TOUCHSTONE);
    // The pointers refer into args, so they are collected only after the program name has been
    // inserted, and args must stay as it is until execv.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(o, 1);
        dup2(e, 2);
        // Set in the child only, so the test process keeps its own PATH. execv does not search it;
        // it matters only to what the tool looks up.
        if (limits.path)
            setenv("PATH", limits.path, 1);
        if (limits.fileSize >= 0) {
            // An ignored signal stays ignored across execv, so the tool sees its write fail
            // instead of being ended.
            if (limits.ignoreFileSignal)
                signal(SIGXFSZ, SIG_IGN);
            const rlimit r{rlim_t(limits.fileSize), rlim_t(limits.fileSize)};
            setrlimit(RLIMIT_FSIZE, &r);
        }
        execv(argv[0], argv.data());
        // _exit leaves without running the test process's exit handlers in the child. Status 127
        // matches none of the results the tests expect.
        _exit(127);
    }
    ToolRun r;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // WNOHANG returns 0 while the child is still running, which lets the loop look at the deadline
    // between polls.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The second, blocking wait collects the killed child, so no zombie remains and status
            // is filled for the lines below.
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "fdtd2touchstone did not end within 30 s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Read only once the child has ended, so the texts are complete. The files are then removed,
    // and the next run in this process can use the same names.
    r.out = readFile(out);
    r.err = readFile(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

// Directory order is unspecified, so the names are sorted, and expected lists must be written in
// sorted order too. Comparing the whole list also reveals temporary files left behind.
std::vector<std::string> listing(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

using Names = std::vector<std::string>;

// Gives each test its own folder with a small valid dataset in it. A test that mounts a file
// system there records it in disk and mounted, so that TearDown can undo it.
class Cli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char name[] = "/tmp/fdtd2ts_cli_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        input = folder + "/in.dat";
        writeFile(input, onePortDataset(2));
    }
    void TearDown() override
    {
        // The mount goes first: a folder in use as a mount point cannot be removed.
        if (mounted)
            umount(disk.c_str());
        std::filesystem::remove_all(folder);
    }
    std::string path(const std::string& name) const { return folder + "/" + name; }

    std::string folder, input, disk;
    bool mounted = false;
};

TEST_F(Cli, InputThatIsNoRegularFileIsRefused)
{
    // Sparse: the size counts, not the blocks.
    const std::string huge = path("huge.dat");
    // The comma expression creates the empty file before resize_file is called. The size is
    // 268435457 bytes, one more than 256 MiB.
    std::filesystem::resize_file((writeFile(huge, ""), huge), (std::uintmax_t(256) << 20) + 1);
    struct {
        std::string input;
        const char* reason;
    } cases[] = {
        {folder, "a folder, not a dataset file"},
        {"/dev/zero", "not a regular file"},
        {huge, "larger than 256 MiB, too large for a dataset"},
        {path("missing.dat"), "cannot open"},
    };
    for (const auto& c : cases) {
        const ToolRun r = runTool({c.input, path("out.ts")});
        EXPECT_EQ(r.status, 1) << c.input;
        // rfind with position 0 can match only at the start, so this checks that the message
        // begins with the text.
        EXPECT_EQ(r.err.rfind("ERROR: " + c.input + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
    // Checked after all the cases, so none of the refused inputs may have created an output.
    EXPECT_FALSE(std::filesystem::exists(path("out.ts")));
}

TEST_F(Cli, OutputThatNamesTheInputIsRefused)
{
    const std::string before = readFile(input);
    // A hard link is a second name for the same file and cannot be told from its path, unlike the
    // "/./" spelling or the symbolic link.
    ASSERT_EQ(link(input.c_str(), path("hard.dat").c_str()), 0);
    std::filesystem::create_symlink(input, path("soft.dat"));
    const std::vector<std::string> aliases = {input, folder + "/./in.dat", path("hard.dat"), path("soft.dat")};
    for (const std::string& alias : aliases) {
        // Puts the alias in each place where an output may stand: plain conversion, CSV, pattern
        // CSV and pattern picture. Four aliases make 16 runs.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{input, alias}, {"--csv", input, alias}, {"--pattern", input, alias},
              {"--pattern", input, path("p.csv"), alias}}) {
            const ToolRun r = runTool(args);
            EXPECT_EQ(r.status, 3) << alias;
            EXPECT_EQ(r.err, "ERROR: the output file '" + alias + "' is the input file\n");
        }
    }
    // Compared after all the runs, so an overwrite by any of them would show here.
    EXPECT_EQ(readFile(input), before);
}

TEST_F(Cli, OutputThatCannotBeCreatedIsRefusedBeforeReading)
{
    std::filesystem::create_directory(path("sub"));
    struct {
        std::string output;
        const char* reason;
    } cases[] = {
        {path("missing/out.ts"), "does not exist"},
        {path("sub"), "is a folder"},
        {path("sub/"), "names a folder"},
    };
    for (const auto& c : cases) {
        // The input is unreadable too: the output is checked first.
        const ToolRun r = runTool({path("missing.dat"), c.output});
        // A missing input alone ends with status 1, so status 4 shows that the output was looked
        // at first.
        EXPECT_EQ(r.status, 4) << c.output;
        EXPECT_EQ(r.err.rfind("ERROR: cannot create '" + c.output + "': ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
}

TEST_F(Cli, ConversionReplacesTheOldOutput)
{
    writeFile(path("out.s1p"), "old");
    // An unusual mode that a newly created file would hardly get by itself, so finding it again
    // below shows that the replacement took over the old file's permissions.
    chmod(path("out.s1p").c_str(), 0604);
    const ToolRun r = runTool({input, path("out.s1p")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(path("out.s1p")).rfind("! S-parameters computed by fdtdsim", 0), 0u);
    struct stat info;
    ASSERT_EQ(stat(path("out.s1p").c_str(), &info), 0);
    // The mask drops the file type bits, which st_mode holds as well.
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_EQ(listing(folder), (Names{"in.dat", "out.s1p"}));
}

TEST_F(Cli, FullDiskKeepsTheOldOutput)
{
    disk = path("disk");
    std::filesystem::create_directory(disk);
    // Without the right to mount, the test is skipped rather than failed.
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=8k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
    // Set only after the mount has succeeded, since TearDown unmounts whenever it is true.
    mounted = true;
    writeFile(path("big.dat"), onePortDataset(400)); // some 30 kB of text, more than the disk
    // The empty mode stands for the plain conversion, which has no option to insert.
    for (const char* mode : {"", "--csv"}) {
        // The old file fits on the 8k disk, but the new text cannot fit, neither beside it nor in
        // its place.
        const std::string old(4000, 'o');
        writeFile(disk + "/out.txt", old);
        std::vector<std::string> args = {path("big.dat"), disk + "/out.txt"};
        if (*mode)
            args.insert(args.begin(), mode);
        const ToolRun r = runTool(args);
        EXPECT_EQ(r.status, 1) << mode;
        EXPECT_EQ(r.err, "ERROR: cannot write '" + disk + "/out.txt': No space left on device; the previous file is "
                         "unchanged\n")
            << mode;
        EXPECT_EQ(readFile(disk + "/out.txt"), old) << mode;
        // The half-written new file must be gone as well, or it would go on filling the disk.
        EXPECT_EQ(listing(disk), Names{"out.txt"}) << mode;
    }
}

TEST_F(Cli, WriteErrorOrKillDuringTheWriteKeepsTheOldOutput)
{
    writeFile(path("big.dat"), onePortDataset(400));
    const std::string old(3000, 'o');
    // A file size limit below the new output: the write fails with EFBIG, or
    // the default action of SIGXFSZ ends the program in the middle of it.
    for (const bool ignore : {true, false}) {
        writeFile(path("out.ts"), old);
        // The limit of 10000 bytes lies above the 3000 of the old file and below the new output.
        // It applies to the child only, so the test could write the larger dataset.
        const ToolRun r = runTool({path("big.dat"), path("out.ts")}, {10000, ignore, nullptr});
        EXPECT_EQ(r.status, ignore ? 1 : 128 + SIGXFSZ) << r.err;
        // A program ended by the signal has no chance to print a message, so the text is checked
        // only when the write itself fails. For the same reason the folder is not listed here, as
        // a temporary file may remain.
        if (ignore) {
            EXPECT_NE(r.err.find("File too large; the previous file is unchanged"), std::string::npos) << r.err;
        }
        EXPECT_EQ(readFile(path("out.ts")), old);
    }
}

TEST_F(Cli, PlotReplacesTheOldPngOnlyWhenGnuplotDrewIt)
{
    writeFile(path("pattern.dat"), patternDataset());
    writeFile(path("p.png"), "old picture");
    // No gnuplot on the PATH: the CSV is written, the old PNG stays.
    const std::string empty = path("nobin");
    // A PATH holding just this empty folder hides gnuplot even where it is installed.
    std::filesystem::create_directory(empty);
    const ToolRun missing =
        runTool({"--pattern", path("pattern.dat"), path("p.csv"), path("p.png")}, {-1, true, empty.c_str()});
    EXPECT_EQ(missing.status, 1) << missing.err;
    EXPECT_NE(missing.err.find("not found"), std::string::npos) << missing.err;
    EXPECT_EQ(readFile(path("p.png")), "old picture");
    EXPECT_EQ(listing(folder), (Names{"in.dat", "nobin", "p.csv", "p.png", "pattern.dat"})) << "no temporary left";

    // The checks above need no gnuplot and have already counted when the rest is skipped.
    if (access("/usr/bin/gnuplot", X_OK) != 0)
        GTEST_SKIP() << "gnuplot not installed";
    const ToolRun drawn = runTool({"--pattern", path("pattern.dat"), path("p.csv"), path("p.png")});
    EXPECT_EQ(drawn.status, 0) << drawn.err;
    // A PNG file begins with byte 0x89 and the letters PNG. The escape ends before the P, which is
    // not a hexadecimal digit.
    EXPECT_EQ(readFile(path("p.png")).substr(0, 4), "\x89PNG");
    EXPECT_EQ(listing(folder), (Names{"in.dat", "nobin", "p.csv", "p.png", "pattern.dat"}));
}

// Two ports over three frequencies; with every port excited also the
// second column and the port resistances.
std::string twoPortDataset(bool complete)
{
    // Pairs of real and imaginary parts again: S11 is 0.1, then 0.2 + 0.1j, then 0.3 + 0.2j. S12
    // below repeats S21, as in a reciprocal structure.
    std::vector<Variable> vars = {{"S11", false, "frequency", {0.1, 0.0, 0.2, 0.1, 0.3, 0.2}},
                                  {"S21", false, "frequency", {0.9, 0.0, 0.0, 0.8, -0.7, 0.0}}};
    if (complete) {
        vars.push_back({"S12", false, "frequency", {0.9, 0.0, 0.0, 0.8, -0.7, 0.0}});
        vars.push_back({"S22", false, "frequency", {0.1, 0.0, 0.2, -0.1, 0.3, -0.2}});
        vars.push_back({"port_impedance", true, "", {50.0, 50.0}});
    }
    vars.push_back({"frequency", true, "", {1e9, 2e9, 3e9}});
    return datasetBytes(vars);
}

std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    // Searching on from at + 1 moves past the match just counted; from at itself the loop would
    // never end.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A stand-in for gnuplot that keeps each script it is given and writes a
// small file as the PNG.
std::string fakeGnuplot(const std::string& folder, const std::string& keep)
{
    std::filesystem::create_directory(folder);
    const std::string program = folder + "/gnuplot";
    // The script sets its own PATH because the caller's holds only this folder, where ls, cp and
    // sed are not found. Counting the files kept so far names the copies script0.gp, script1.gp
    // and so on, in the order of the calls. sed takes the picture's path from the quoted "set
    // output" line; the bare one at the end of a script does not match.
    writeFile(program, "#!/bin/sh\nPATH=/usr/bin:/bin\nn=$(ls '" + keep + "' | wc -l)\ncp \"$1\" '" + keep +
                           "'/script$n.gp\n"
                           "png=$(sed -n \"s/^set output '\\(.*\\)'$/\\1/p\" \"$1\" | head -n 1)\n"
                           "printf 'PNG stand-in' > \"$png\"\n");
    // A lookup on the PATH accepts only files that may be executed.
    chmod(program.c_str(), 0755);
    std::filesystem::create_directory(keep);
    // The folder, not the program, is returned, ready to be used as Limits::path.
    return folder;
}

TEST_F(Cli, PlotAndSmithShowEveryEntryPresent)
{
    const std::string bin = fakeGnuplot(path("bin"), path("scripts"));
    struct {
        bool complete;
        std::vector<std::string> entries, absent, reflections;
    } cases[] = {
        {false, {"S_{11}", "S_{21}"}, {"S_{12}", "S_{22}"}, {"S_{11}"}},
        {true, {"S_{11}", "S_{21}", "S_{12}", "S_{22}"}, {}, {"S_{11}", "S_{22}"}},
    };
    for (const auto& c : cases) {
        writeFile(path("two.dat"), twoPortDataset(c.complete));
        // Emptied for each case, so that the numbering of the kept scripts starts at 0 again.
        std::filesystem::remove_all(path("scripts"));
        std::filesystem::create_directory(path("scripts"));
        // Pictures alone: nothing on standard output.
        const ToolRun r = runTool({"--plot", path("s.png"), "--smith=" + path("smith.png"), path("two.dat")},
                                  {-1, true, bin.c_str()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(readFile(path("s.png")), "PNG stand-in");
        EXPECT_EQ(readFile(path("smith.png")), "PNG stand-in");
        // The S-parameter plot is drawn before the Smith chart, so its script is number 0.
        const std::string plot = readFile(path("scripts/script0.gp")), smith = readFile(path("scripts/script1.gp"));
        for (const char* label :
             {"set xlabel 'Frequency (GHz)'", "set ylabel '|S_{jk}| (dB)'", "set ylabel 'Phase (°)'"})
            EXPECT_NE(plot.find(label), std::string::npos) << label << " in\n" << plot;
        for (const std::string& e : c.entries)
            EXPECT_EQ(occurrences(plot, "title '" + e + "'"), 2u)
                << e << ": one curve for the magnitude, one for the phase";
        for (const std::string& e : c.absent)
            EXPECT_EQ(plot.find(e), std::string::npos) << e;
        for (const std::string& e : c.reflections)
            EXPECT_NE(smith.find("title '" + e + "'"), std::string::npos) << e << " in\n" << smith;
        // A transmission entry has no place on the Smith chart, even when the dataset holds it.
        EXPECT_EQ(smith.find("S_{21}"), std::string::npos);
        EXPECT_NE(smith.find("start 1 GHz"), std::string::npos);
        EXPECT_NE(smith.find("stop 3 GHz"), std::string::npos);
    }
    // With an output the Touchstone file is written too.
    const ToolRun both =
        runTool({path("two.dat"), path("two.s2p"), "--plot", path("s.png")}, {-1, true, bin.c_str()});
    EXPECT_EQ(both.status, 0) << both.err;
    // two.dat is still the complete dataset from the last pass of the loop, so the line at 1 GHz
    // carries all four entries as real and imaginary pairs: 0.1, 0.9, 0.9 and 0.1.
    EXPECT_NE(readFile(path("two.s2p")).find("# Hz S RI R 50\n1000000000 0.1 0 0.9 0 0.9 0 0.1 0\n"),
              std::string::npos);
}

// Requested help goes to standard output with status 0, whereas a wrong command line ends with
// status 2 and puts the usage on standard error.
TEST_F(Cli, HelpPrintsTheUsageAndExitsZero)
{
    for (const char* option : {"--help", "-h"}) {
        const ToolRun r = runTool({option});
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_EQ(r.out.rfind("usage: fdtd2touchstone", 0), 0u) << option << ": " << r.out;
        EXPECT_EQ(r.err, "") << option;
    }
    // Among other arguments it is an unknown option, as before.
    EXPECT_EQ(runTool({"--help", path("two.dat")}).status, 2);
}

TEST_F(Cli, PlotRefusalsAndAMissingGnuplot)
{
    writeFile(path("two.dat"), twoPortDataset(true));
    // In turn: an option without its value, an empty value, the same option twice, and a Smith
    // chart asked for together with a pattern.
    const std::vector<std::vector<std::string>> usage = {
        {path("two.dat"), "--plot"},
        {"--plot=", path("two.dat")},
        {"--plot", path("a.png"), "--plot", path("b.png"), path("two.dat")},
        {"--pattern", path("two.dat"), path("p.csv"), "--smith", path("s.png")},
    };
    for (const auto& args : usage) {
        const ToolRun r = runTool(args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
    }
    // A picture counts as an output too, so naming the input for it gives the same status 3 as for
    // a converted file.
    const ToolRun same = runTool({"--smith", path("two.dat"), path("two.dat")});
    EXPECT_EQ(same.status, 3) << same.err;

    // No gnuplot: the Touchstone file is written, the old picture stays.
    const std::string empty = path("nobin");
    std::filesystem::create_directory(empty);
    writeFile(path("s.png"), "old picture");
    const ToolRun missing =
        runTool({"--plot", path("s.png"), path("two.dat"), path("two.s2p")}, {-1, true, empty.c_str()});
    // The run counts as failed although the conversion succeeded, so the message must tell the
    // user that the Touchstone file was written.
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("'gnuplot' not found; the S-parameter plot needs gnuplot"), std::string::npos)
        << missing.err;
    EXPECT_NE(missing.err.find("(the file '" + path("two.s2p") + "' was written)"), std::string::npos) << missing.err;
    EXPECT_EQ(readFile(path("s.png")), "old picture");
    EXPECT_TRUE(std::filesystem::exists(path("two.s2p")));

    if (access("/usr/bin/gnuplot", X_OK) != 0)
        GTEST_SKIP() << "gnuplot not installed (Debian package gnuplot-nox)";
    // With both pictures requested and no output file, one run of the tool has to start the real
    // gnuplot for each of them.
    const ToolRun drawn = runTool({"--plot", path("s.png"), "--smith", path("smith.png"), path("two.dat")});
    EXPECT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_EQ(readFile(path("s.png")).substr(0, 4), "\x89PNG");
    EXPECT_EQ(readFile(path("smith.png")).substr(0, 4), "\x89PNG");
}

} // namespace
