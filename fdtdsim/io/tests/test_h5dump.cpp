// Dump files written by H5DumpFile, read back by h5py (layout, coordinates,
// units, the XDMF references) and by readDumpPlane.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <csignal>
#include <sys/resource.h>
#include <thread>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "h5dump.h"

// Writes dumps with H5DumpFile into a temporary folder made for each test and checks the result
// from outside the writer. A Python script compares the HDF5 content with a text of expected
// values, readDumpPlane() reads a plane back, and ParaView loads the descriptor. The fixture tests
// except the full-disk one take their geometry from planeLayout(), and expected numbers follow
// from the index of each float written. The reader on damaged files and the writer on a full disk
// run in forked children, whose exit status is the result.
extern char** environ;

namespace {

namespace fs = std::filesystem;

class DumpFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp() replaces the X's in place, so the name has to be a writable array; afterwards
        // it holds the path of the new folder.
        char name[] = "/tmp/h5dump_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    // Runs after a failed ASSERT as well, so logs, expectation texts and dumps go with the folder.
    void TearDown() override { fs::remove_all(folder); }
    std::string at(const std::string& name) const { return (folder / name).string(); }
    fs::path folder;
};

// Runs `program` with the arguments; standard output and error go to `output`.
int runProgram(std::vector<std::string> args, const std::string& log, std::string& output)
{
    // The pointers lead into the strings of args, which is a by-value copy and lives until the
    // child has ended.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file actions run in this order in the child: descriptor 1 is opened on the log first,
    // then 2 is made a duplicate of it. Both share one file offset, so the two streams do not
    // overwrite each other.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid;
    // posix_spawn() does not search PATH, so args[0] must be a path to the program.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    // The log is read only after the child has ended, when its output is complete.
    waitpid(pid, &status, 0);
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    output = s.str();
    // The exit code, or -1 when a signal ended the program; -1 is also what a failed spawn gives,
    // with output left as it was.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The log lies beside the dump (plane.h5 gives plane.h5.log), and a second check of the same dump
// overwrites it.
int runChecker(const std::string& dump, const std::string& expect, std::string& output)
{
    return runProgram({H5PY_PYTHON, DUMP_CHECK_SCRIPT, dump, expect}, dump + ".log", output);
}

// 17 significant digits carry a double through text without loss. The longest number takes 24
// characters, so the buffer of 40 also holds the comma and the final zero.
std::string joined(const std::vector<double>& v)
{
    std::string s;
    char b[40];
    for (std::size_t i = 0; i < v.size(); ++i) {
        std::snprintf(b, sizeof b, "%s%.17g", i ? "," : "", v[i]);
        s += b;
    }
    return s;
}

// A plane normal to y: 3 nodes in x, 1 in y, 4 in z, with a metal strip.
DumpLayout planeLayout(bool frequencyDomain, const std::string& quantity)
{
    DumpLayout l;
    l.quantity = quantity;
    l.frequencyDomain = frequencyDomain;
    // Only a J dump gets a normal, 1 for y; the other quantities get -1.
    l.normal = quantity == "J" ? 1 : -1;
    l.origin[0] = 2, l.origin[1] = 5, l.origin[2] = 1;
    l.coords[0] = {0.0, 1e-3, 2.5e-3};
    l.coords[1] = {4e-3};
    l.coords[2] = {-1e-3, 0.0, 0.5e-3, 1e-3};
    l.metal.assign(l.nodes(), 0);
    // Node x, y, z has index x + 3 * (y + z) here, x running fastest, so the strip covers nodes 3,
    // 4 and 5. The tests rely on it: node 4 is metal, nodes 7 and 8 are not.
    for (std::size_t x = 0; x < 3; ++x)
        l.metal[1 * 3 + x] = 1; // z index 1
    return l;
}

// One key=value line per property. The labels are the frequencies or times in the order written,
// and each entry of values is a dataset, a flat index and the number expected there.
std::string expectation(const DumpLayout& l, const std::vector<double>& labels, const std::vector<std::string>& values)
{
    std::ostringstream s;
    s << "quantity=" << l.quantity << "\ndomain=" << (l.frequencyDomain ? "frequency" : "time")
      << "\nunits=" << l.units() << "\nnormal=" << l.normal << "\nx=" << joined(l.coords[0])
      << "\ny=" << joined(l.coords[1]) << "\nz=" << joined(l.coords[2]) << "\nlabels=" << joined(labels) << "\n";
    for (const auto& v : values)
        s << "value=" << v << "\n";
    return s.str();
}

// The stream is a temporary that closes at the end of the statement, so the text is on file before
// a checker starts.
void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

// Asked only after the dump is written and closed, so the writer is exercised even where the
// read-back is skipped.
bool haveH5py()
{
    return std::string(H5PY_PYTHON).size() > 0;
}

} // namespace

TEST_F(DumpFolder, FrequencyDumpReadsBackWithH5pyAndXdmfReferencesMatch)
{
    const DumpLayout l = planeLayout(true, "J");
    H5DumpFile f;
    ASSERT_EQ(f.create(at("plane.h5"), l), "");
    std::vector<std::complex<float>> v(3 * l.nodes());
    // Component c of node n sits at 3 * n + c. The value is made from that index, so a number read
    // back tells where it came from.
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = {float(i), -0.5f * float(i)};
    ASSERT_EQ(f.writeFrequency(1e9, v.data()), "");
    // Doubling makes the two frequencies differ at each nonzero value, so mixed-up datasets would
    // show.
    for (auto& c : v)
        c *= 2.0f;
    ASSERT_EQ(f.writeFrequency(2.5e9, v.data()), "");
    ASSERT_EQ(f.close(), "");
    EXPECT_TRUE(fs::exists(at("plane.xmf")));

    // Node 4 is x = 1, z = 1: the components 12, 13, 14 of the second frequency.
    const double abs4 = 2.0 * std::sqrt((144.0 + 169.0 + 196.0) * 1.25);
    // Second frequency: real part 13 * 2 = 26 and imaginary part -7 * 2 = -14. A component i has
    // the squared modulus 1.25 * i * i before doubling, which gives about 50.45 for the magnitude
    // at node 4.
    const std::vector<std::string> values = {"J_re/000001,13,26", "J_im/000001,14,-14",
                                             "J_abs/000001,4," + std::to_string(abs4), "metal,4,1", "metal,7,0"};
    writeText(at("expect.txt"), expectation(l, {1e9, 2.5e9}, values));
    if (!haveH5py())
        GTEST_SKIP() << "h5py not found (Debian package python3-h5py); the read-back by h5py is skipped";
    std::string output;
    EXPECT_EQ(runChecker(at("plane.h5"), at("expect.txt"), output), 0) << output;

    // The checker itself notices a wrong coordinate.
    DumpLayout wrong = l;
    wrong.coords[2][3] = 2e-3;
    writeText(at("wrong.txt"), expectation(wrong, {1e9, 2.5e9}, values));
    // Exactly 1 is wanted: -1 would mean that the checker did not start or was ended by a signal.
    EXPECT_EQ(runChecker(at("plane.h5"), at("wrong.txt"), output), 1);
    EXPECT_NE(output.find("/z"), std::string::npos) << output;
}

TEST_F(DumpFolder, TimeDumpReadsBackWithH5py)
{
    DumpLayout l = planeLayout(false, "E");
    // With the strip left in, node 4 would read 1; the 0 expected below shows that an empty mask
    // is stored as zeros.
    l.metal.clear(); // no mask given: all zero
    H5DumpFile f;
    ASSERT_EQ(f.create(at("time.h5"), l), "");
    std::vector<float> v(3 * l.nodes());
    for (uint32_t s = 0; s < 3; ++s) {
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = float(s * 100 + i);
        ASSERT_EQ(f.writeSample(s * 20, s * 20 * 1e-12, v.data()), "");
    }
    ASSERT_EQ(f.close(), "");
    // Datasets are numbered by sample, not by time step: the third sample has step 40 but the name
    // 000002. Its last float, index 35, is 2 * 100 + 35 = 235.
    writeText(at("expect.txt"), expectation(l, {0.0, 20e-12, 40e-12}, {"E/000002,35,235", "metal,4,0"}));
    if (!haveH5py())
        GTEST_SKIP() << "h5py not found (Debian package python3-h5py); the read-back by h5py is skipped";
    std::string output;
    EXPECT_EQ(runChecker(at("time.h5"), at("expect.txt"), output), 0) << output;
}

TEST_F(DumpFolder, PlaneReadBackPicksTheNearestFrequencyAndOrdersTheAxes)
{
    const DumpLayout l = planeLayout(true, "E");
    H5DumpFile f;
    ASSERT_EQ(f.create(at("p.h5"), l), "");
    std::vector<std::complex<float>> v(3 * l.nodes());
    // The scale goes into both the frequency and the field, so the magnitudes reveal which
    // frequency was read.
    for (double scale : {1.0, 3.0}) {
        // Only the x component is nonzero, so the magnitude at node i is simply scale * i.
        for (std::size_t i = 0; i < l.nodes(); ++i)
            v[3 * i] = {float(scale * i), 0.0f}, v[3 * i + 1] = {0.0f, 0.0f}, v[3 * i + 2] = {0.0f, 0.0f};
        ASSERT_EQ(f.writeFrequency(scale * 1e9, v.data()), "");
    }
    ASSERT_EQ(f.close(), "");

    DumpPlane p;
    // 2.9e9 was not written; the nearer of 1e9 and 3e9 has to be chosen, and p.frequency reports
    // the one used.
    ASSERT_EQ(readDumpPlane(at("p.h5"), 2.9e9, p), "");
    EXPECT_EQ(p.frequency, 3e9);
    EXPECT_EQ(p.quantity, "E");
    EXPECT_EQ(p.units, "V/m*s");
    // y has a single node, so the plane spans x (0) and z (2), with the lower axis as U.
    EXPECT_EQ(p.axisU, 0);
    EXPECT_EQ(p.axisV, 2);
    EXPECT_EQ(p.u, l.coords[0]);
    EXPECT_EQ(p.v, l.coords[2]);
    ASSERT_EQ(p.magnitude.size(), 12u);
    // U runs fastest in the result: entry i is i % 3 in x and i / 3 in z, the order of the nodes
    // in the dump.
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(p.magnitude[i], 3.0f * i);
    EXPECT_EQ(p.metal[4], 1);
    EXPECT_EQ(p.metal[8], 0);

    // A time-domain dump has no frequency to render.
    DumpLayout t = planeLayout(false, "E");
    H5DumpFile g;
    ASSERT_EQ(g.create(at("t.h5"), t), "");
    ASSERT_EQ(g.close(), "");
    EXPECT_NE(readDumpPlane(at("t.h5"), 1e9, p).find("not a frequency-domain"), std::string::npos);
    writeText(at("plain.h5"), "not hdf5");
    EXPECT_NE(readDumpPlane(at("plain.h5"), 1e9, p).find("not an HDF5 file"), std::string::npos);
}

TEST_F(DumpFolder, UnfinishedDumpLeavesNothingAndKeepsAnOlderFile)
{
    const DumpLayout l = planeLayout(true, "H");
    writeText(at("old.h5"), "previous run");
    {
        // The inner block ends the object's life before the checks, so they see the folder after
        // its destructor has run.
        H5DumpFile f;
        ASSERT_EQ(f.create(at("old.h5"), l), "");
        // Destroyed without close(): as when a run is given up.
    }
    std::ifstream in(at("old.h5"));
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "previous run");
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(folder))
        files += e.path().filename() != "old.h5";
    EXPECT_EQ(files, 0u) << "temporary file left behind";

    H5DumpFile f;
    EXPECT_NE(f.create(at("missing/folder/x.h5"), l).find("cannot create"), std::string::npos);
    EXPECT_FALSE(f.isOpen());
}

TEST_F(DumpFolder, ParaViewReadsTheDescriptorAsARectilinearGrid)
{
    // A box this time: 3 x 2 x 4 nodes, two frequencies.
    DumpLayout l = planeLayout(true, "E");
    l.coords[1] = {4e-3, 5e-3};
    // The mask from planeLayout() has 12 entries, but the box has 24 nodes.
    l.metal.clear();
    H5DumpFile f;
    ASSERT_EQ(f.create(at("box.h5"), l), "");
    std::vector<std::complex<float>> v(3 * l.nodes(), {1.0f, 2.0f});
    ASSERT_EQ(f.writeFrequency(1e9, v.data()), "");
    ASSERT_EQ(f.writeFrequency(2e9, v.data()), "");
    ASSERT_EQ(f.close(), "");
    if (std::string(PVPYTHON).empty())
        GTEST_SKIP() << "pvpython not found (Debian packages paraview, python3-paraview); ParaView check skipped";
    std::string output;
    ASSERT_EQ(runProgram({PVPYTHON, PARAVIEW_CHECK_SCRIPT, at("box.xmf")}, at("pv.log"), output), 0) << output;
    // 3 * 2 * 4 nodes make 24 points. The line end belongs to the search text, since "points 24"
    // alone would also match 240.
    EXPECT_NE(output.find("points 24\n"), std::string::npos) << output;
    EXPECT_NE(output.find("bounds 0 0.0025 0.004 0.005 -0.001 0.001\n"), std::string::npos) << output;
    EXPECT_NE(output.find("timesteps 2\n"), std::string::npos) << output;
    // The digit is the number of components: 3 for the vector parts, 1 for magnitude and metal.
    for (const char* array : {"array E_re 3\n", "array E_im 3\n", "array E_abs 1\n", "array metal 1\n"})
        EXPECT_NE(output.find(array), std::string::npos) << output;
}

TEST(DumpXdmf, DescriptorNameAndEscaping)
{
    EXPECT_EQ(xdmfPathFor("a/b/field.h5"), "a/b/field.xmf");
    // A dot in a folder name must not be taken for the start of an extension.
    EXPECT_EQ(xdmfPathFor("a.b/field"), "a.b/field.xmf");
    EXPECT_EQ(xdmfPathFor("field.hdf"), "field.hdf.xmf");
    DumpLayout l;
    l.quantity = "E";
    l.coords[0] = {0.0};
    l.coords[1] = {0.0, 1.0};
    l.coords[2] = {0.0, 1.0, 2.0};
    const std::string text = xdmfText(l, "a&b<c>.h5", {0.0});
    EXPECT_NE(text.find("a&amp;b&lt;c&gt;.h5:/x"), std::string::npos);
    EXPECT_EQ(text.find("a&b"), std::string::npos);
    // The slowest axis comes first: 3 nodes in z, 2 in y, 1 in x, then the 3 vector components.
    EXPECT_NE(text.find("Dimensions=\"3 2 1 3\""), std::string::npos);
}

namespace {

// Reading one file in a child process, so that a crash or a hang of the
// reader shows up as an outcome instead of ending the test run.
enum class Outcome { Read, Refused, Crashed, Hung };

// The child's exit status carries the answer: 0 when both readers succeed, 1 when either returns a
// message. signal is 0 unless the outcome is Crashed.
Outcome readInChild(const std::string& path, int watchdogSeconds, int& signal)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<double> frequencies;
        DumpPlane plane;
        const bool listed = readDumpFrequencies(path, frequencies).empty();
        const bool read = readDumpPlane(path, -1.0, plane).empty();
        // _exit() skips the exit handlers and does not flush the stdio buffers copied by fork(),
        // which would print the parent's pending output twice.
        _exit(listed && read ? 0 : 1);
    }
    signal = 0;
    // Each pass sleeps at least a millisecond, so the child gets no less than watchdogSeconds.
    for (int waited = 0; waited < watchdogSeconds * 1000; ++waited) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) <= 1)
                return WEXITSTATUS(status) == 0 ? Outcome::Read : Outcome::Refused;
            // A status above 1 does not come from the _exit() above and counts as a crash, stored
            // as a negative number: signal 11 gives 11, status 3 gives -3.
            signal = WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
            return Outcome::Crashed;
        }
        usleep(1000);
    }
    kill(pid, SIGKILL);
    // Collects the killed child, so no zombie stays behind over hundreds of copies.
    waitpid(pid, nullptr, 0);
    return Outcome::Hung;
}

std::vector<char> bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// Byte-flipped copies of a dump: each must be read or refused with a
// message, never crash, abort or hang.
TEST_F(DumpFolder, DamagedDumpsAreReadOrRefusedNeverCrashOrHang)
{
    const DumpLayout l = planeLayout(true, "E");
    H5DumpFile f;
    ASSERT_EQ(f.create(at("good.h5"), l), "");
    std::vector<std::complex<float>> v(3 * l.nodes(), {1.0f, -2.0f});
    ASSERT_EQ(f.writeFrequency(1e9, v.data()), "");
    ASSERT_EQ(f.writeFrequency(2e9, v.data()), "");
    ASSERT_EQ(f.close(), "");
    const std::vector<char> good = bytesOf(at("good.h5"));
    ASSERT_GT(good.size(), 1000u);
    int signal = 0;
    // The intact file has to read first, otherwise a refusal of a damaged copy would prove
    // nothing.
    ASSERT_EQ(readInChild(at("good.h5"), 20, signal), Outcome::Read);

    // Deterministic flips: one to four bytes per copy, anywhere in the file.
    std::size_t counts[4] = {0, 0, 0, 0};
    std::string failures;
    const int copies = 600;
    for (int seed = 0; seed < copies; ++seed) {
        // The generator's sequence is fixed by the C++ standard, so the seed in a failure message
        // is enough to rebuild that copy.
        std::mt19937 rng(seed);
        std::vector<char> bad = good;
        std::string flips;
        for (int n = 1 + int(rng() % 4); n > 0; --n) {
            const std::size_t at = rng() % bad.size();
            // The mask lies between 1 and 255, never 0, so each flip changes the byte it hits.
            bad[at] = char(bad[at] ^ char(1 + rng() % 255));
            flips += " " + std::to_string(at);
        }
        const std::string path = at("bad.h5");
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bad.data(), std::streamsize(bad.size()));
        const Outcome o = readInChild(path, 60, signal);
        // Indexed by the order of Outcome, which the printout and the check on refusals below also
        // rely on.
        ++counts[int(o)];
        if (o == Outcome::Crashed)
            failures += "seed " + std::to_string(seed) + " (bytes" + flips + "): ended by signal/status " +
                        std::to_string(signal) + "\n";
        else if (o == Outcome::Hung)
            failures += "seed " + std::to_string(seed) + " (bytes" + flips + "): no end within 60 s\n";
    }
    std::printf("%d damaged dumps: %zu read, %zu refused, %zu crashed, %zu hung\n", copies, counts[0], counts[1],
                counts[2], counts[3]);
    EXPECT_EQ(failures, "");
    EXPECT_GT(counts[1], 0u) << "no copy was refused: the flips missed the file's structure";
}

// A disk that fills during a time dump (here a file size limit): one
// message from us, no error stacks from the library (samples are written on
// a thread of their own), and a normal end of the process afterwards.
TEST_F(DumpFolder, FullDiskDuringADumpGivesOurMessageOnlyAndEndsNormally)
{
    const std::string log = at("stderr.txt");
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        // With the signal ignored, a write beyond the limit fails with an error instead of ending
        // the process.
        signal(SIGXFSZ, SIG_IGN);
        // 256 KiB is 262144 bytes. A sample of 20 * 20 * 20 nodes with 3 floats each takes 96000
        // bytes, so the third cannot fit.
        const rlimit limit = {256 * 1024, 256 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        DumpLayout l;
        l.quantity = "E";
        for (auto& c : l.coords)
            for (int i = 0; i < 20; ++i)
                c.push_back(i * 1e-3);
        H5DumpFile f;
        if (!f.create(at("full.h5"), l).empty())
            std::exit(3);
        // Set on the writer thread and read here only after join(), so it needs no lock.
        std::string err;
        std::thread writer([&] {
            const std::vector<float> v(3 * l.nodes(), 1.0f);
            for (uint32_t s = 0; s < 20 && err.empty(); ++s)
                err = f.writeSample(s, s * 1e-12, v.data());
            if (err.empty())
                err = f.close();
            else
                f.discard();
        });
        writer.join();
        std::fprintf(stderr, "ERROR: %s\n", err.c_str());
        // 4 reports that nothing failed although the limit should have been hit; 3, above, that
        // not even create() worked.
        std::exit(err.empty() ? 4 : 0); // through the library's exit handlers
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::ifstream in(log);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status)) : "status " + std::to_string(WEXITSTATUS(status)))
        << "\n" << text;
    // HDF5 starts each printed error stack with this word.
    EXPECT_EQ(text.find("HDF5-DIAG"), std::string::npos) << text;
    EXPECT_NE(text.find("ERROR: "), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(at("full.h5")));
}
