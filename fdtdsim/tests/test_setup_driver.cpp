// Command line, loading, exit statuses and the set-up sequence.
#include <cstdio>
#include <fstream>
#include <regex>

#include "driver.h"
#include "excitation.h"
#include "exitcodes.h"
#include "farfield.h"
#include "inputfile.h"
#include "outputtargets.h"
#include "setup_support.h"

namespace {

// ctest runs test cases in parallel processes: one set of files per test.
std::string testPath(const std::string& name)
{
    // The running test's name is part of the path, so this may be called only from inside a test:
    // current_test_info() is null elsewhere. Two calls with the same name in one test give the
    // same path, and a second writeFile() then replaces the first file.
    return testing::TempDir() + "fdtdsetup_" + testing::UnitTest::GetInstance()->current_test_info()->name() +
           "_" + name;
}

std::string writeFile(const std::string& name, const std::string& text)
{
    const std::string path = testPath(name);
    // Binary mode keeps the bytes as given, which the CR LF test depends on. The unnamed stream is
    // closed at the end of the statement, so the text is on disk before the path is handed out.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A small vacuum box with one port: the run ends after its first batch.
std::string quickFile(const std::string& out)
{
    const std::string m = uniformMesh(6, 1e-3);
    // MAXPERIODS is 0, which sets no practical step limit, so it is the energy limit of 1 that has
    // to end this run.
    return "Sim 0 1 4 " + out + "\nFreq 2 1e9 3e9 11\nBoundary 0 0 0 0 0 0\nxMesh " + m + "\nyMesh " + m +
           "\nzMesh " + m + "\nElectric 1 6 50 x 2e-3,2e-3,2e-3 2e-3,2e-3,3e-3\n";
}

TEST(Driver, WithoutArgumentsPrintsTheBannerAndTheUsage)
{
    MainRun r = runMain({});
    EXPECT_EQ(r.status, -1);
    // rfind() with start 0 can match only at the very beginning, so this checks that the output
    // starts with the banner, without scanning the rest.
    EXPECT_TRUE(r.out.rfind("FDTD simulator for electro-magnetics\n Veltram 5.9\n", 0) == 0) << r.out;
    EXPECT_NE(r.out.find("\n\nusage: fdtdsim INPUT"), std::string::npos) << r.out;
}

TEST(Driver, HelpAndVersionExitZero)
{
    for (const char* option : {"--help", "-h"}) {
        MainRun r = runMain({option});
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_EQ(r.out.rfind("usage: fdtdsim INPUT", 0), 0u) << option << ": " << r.out;
        EXPECT_NE(r.out.find("docs/fdtdsim-input.md"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "") << option;
    }
    MainRun v = runMain({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "fdtdsim (Veltram 5.9)\n");
}

TEST(Driver, OptionValuesAsTheNextArgument)
{
    // An empty input gets through the option echo and is then refused by the parser, which reports
    // on stderr. Stdout therefore holds nothing but the echoed options and can be compared as a
    // whole.
    const std::string empty = writeFile("empty.fdtd", "");
    struct {
        std::vector<std::string> options;
        const char* out;
    } cases[] = {
        {{"-v", "0", "-t", "4"}, "Verbose level: 0\nNumber of threads: 4\n"},
        {{"-v0", "--threads=4"}, "Verbose level: 0\nNumber of threads: 4\n"},
        {{"-v0", "--threads", "4"}, "Verbose level: 0\nNumber of threads: 4\n"},
        {{"-v", "2"}, "Verbose level: 2\n"},
        // Not a number next: the one-word meanings stay.
        {{"-v0", "-t", "-a"}, "Verbose level: 0\nNumber of threads: 0\n"},
        {{"-v", "-t2"}, "Verbose level: 0\nNumber of threads: 2\n"},
    };
    // The input file goes first, so an option that takes the next argument as its value can pick
    // up only what the row itself lists.
    for (const auto& c : cases) {
        std::vector<std::string> args{empty};
        args.insert(args.end(), c.options.begin(), c.options.end());
        MainRun r = runMain(args);
        EXPECT_EQ(r.out, c.out) << c.options[0] << " " << c.options.size();
        EXPECT_EQ(r.err.find("unknown commandline argument"), std::string::npos) << r.err;
    }
}

TEST(Driver, VerboseOption)
{
    const std::string empty = writeFile("empty.fdtd", "");
    struct {
        const char* option;
        // One digit at most is read after -v: -v12 gives 1, not 12. No digit, or a dash, gives 0.
        int level;
    } cases[] = {{"-v", 0}, {"-v-", 0}, {"-v0", 0}, {"-v9", 9}, {"-v12", 1}};
    for (const auto& c : cases) {
        VerboseLevel keep(-1);
        MainRun r = runMain({empty, c.option});
        EXPECT_EQ(r.out, "Verbose level: " + std::to_string(c.level) + "\n") << c.option;
    }
}

TEST(Driver, ThreadOptionIsEchoedOnlyAfterAVerboseOption)
{
    // Arguments take effect from left to right, so -t4 is handled before -v0 has switched the echo
    // on and leaves no line. In the other order it does. The echo shows the number as read, so a
    // bare -t appears as 0 here, before any clamping.
    const std::string empty = writeFile("empty.fdtd", "");
    EXPECT_EQ(runMain({empty, "-t4", "-v0"}).out, "Verbose level: 0\n");
    EXPECT_EQ(runMain({empty, "-v0", "-t4"}).out, "Verbose level: 0\nNumber of threads: 4\n");
    EXPECT_EQ(runMain({empty, "-v0", "-t"}).out, "Verbose level: 0\nNumber of threads: 0\n");
}

TEST(Driver, ThreadCountIsClampedToTheWorkerTable)
{
    // Clamping shows only in a real run, so this needs a complete input that gets as far as the
    // engine. The usable range is 1 to 16: 0 and -3 are raised to 1, 99 is lowered to 16, and 16
    // itself passes unchanged.
    const std::string file = writeFile("quick.fdtd", quickFile(testPath("quick.dat")));
    struct {
        const char* option;
        const char* warning;
        const char* used;
    } cases[] = {
        {"-t", "WARNING: 0 threads are not possible, using 1.\n", "1 threads"},
        {"-t-3", "WARNING: -3 threads are not possible, using 1.\n", "1 threads"},
        {"-t99", "WARNING: 99 threads are not possible, using 16.\n", "16 threads"},
        {"-t16", "", "16 threads"},
    };
    for (const auto& c : cases) {
        MainRun r = runMain({file, c.option});
        EXPECT_EQ(r.status, 0) << c.option;
        // Position 0 means the warning has to be the first thing on stderr, ahead of whatever the
        // run itself reports.
        EXPECT_EQ(r.err.find(c.warning), 0u) << c.option << ": " << r.err;
        EXPECT_NE(r.out.find(c.used), std::string::npos) << c.option << ": " << r.out;
    }
}

TEST(Driver, UnknownArgumentWarnsAndTheRunGoesOn)
{
    const std::string file = writeFile("quick.fdtd", quickFile(testPath("quick.dat")));
    MainRun r = runMain({file, "-x"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.find("WARNING: unknown commandline argument: -x\n"), 0u) << r.err;
    // The run line proves that the simulation was really started: six mesh lines per axis, and one
    // thread because no -t was given.
    EXPECT_NE(r.out.find("6x6x6, 0 MBytes, 1 threads... "), std::string::npos) << r.out;
}

TEST(Driver, LoadFailures)
{
    const std::string missing = testPath("missing.fdtd");
    // A file left by an earlier run would make the load succeed, so it is removed first.
    std::remove(missing.c_str());
    MainRun r = runMain({missing});
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.err, "ERROR: Cannot load input file '" + missing + "'.\n");
    EXPECT_EQ(runMain({testing::TempDir()}).status, -1); // a folder is no input file
}

TEST(Driver, ParserCodeBecomesTheExitStatus)
{
    MainRun empty = runMain({writeFile("empty.fdtd", "")});
    EXPECT_EQ(empty.status, -2);
    // Two messages are expected in this order: the parser's own, with line number and expected
    // form, then the driver's summary, which repeats the code that also becomes the exit status.
    EXPECT_EQ(empty.err, "ERROR: Line 1: the file ends where the Sim line belongs (expected \"Sim MAXPERIODS "
                         "ENERGYLIMIT SAMPLES OUTPUT\").\nERROR: Input file corrupt (-2).\n");
    MainRun kind = runMain({writeFile("kind.fdtd", "Sim 20 1e-5 4 out.dat\nFreq 7 1e9 3e9 101\n")});
    EXPECT_EQ(kind.status, -12);
    EXPECT_EQ(kind.err, "ERROR: Line 2: KIND of the Freq line is '7' (expected 0, 1, 2 or 3).\nERROR: Input file "
                        "corrupt (-12).\n");
}

TEST(Driver, SetUpRefusalBecomesTheExitStatus)
{
    // The port runs from 1.1 mm to 1.3 mm in z. That is 0.2 mm on a 1 mm mesh, so it covers no
    // whole cell edge. The text parses without complaint; only the set-up, which places the port
    // on the mesh, can refuse it.
    std::string text = fileHead(uniformMesh(5, 1e-3), uniformMesh(5, 1e-3), uniformMesh(5, 1e-3)) +
                       "Electric 1 6 50 x 2e-3,2e-3,1.1e-3 2e-3,2e-3,1.3e-3\n";
    MainRun r = runMain({writeFile("collapse.fdtd", text)});
    EXPECT_EQ(r.status, kPortWithoutEdge);
    EXPECT_NE(r.err.find("ERROR: Port 1 is shorter than one cell"), std::string::npos) << r.err;
}

TEST(Driver, ResultFileThatCannotBeWrittenIsNoSuccess)
{
    const std::string fullDevice = testPath("full");
    std::remove(fullDevice.c_str());
    // A non-empty return is the reason why the device could not be made. The test then skips,
    // since creating device nodes commonly needs privileges that the test user lacks.
    if (const std::string why = targets::makeCharDevice(fullDevice, 7); !why.empty())
        GTEST_SKIP() << why;
    // A port in a small lossy box: the run ends quickly at its step limit and writes its results.
    const std::string m = uniformMesh(6, 1e-3);
    // The text starts with the line end that closes the Sim line, so the two inputs below differ
    // only in their output path.
    const std::string body = "\nFreq 2 1e9 3e9 11\nBoundary 2 2 2 2 2 2\nxMesh " + m + "\nyMesh " + m +
                             "\nzMesh " + m + "\nElectric 1 6 50 x 2e-3,2e-3,2e-3 2e-3,2e-3,3e-3\n";
    const std::string good = testPath("good.dat");
    // This is the control run: the same simulation with an ordinary file must succeed, so the
    // failure of the second run can come only from its output path.
    MainRun ok = runMain({writeFile("ok.fdtd", "Sim 2 1e-5 4 " + good + body)});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_TRUE(std::ifstream(good).good());
    MainRun full = runMain({writeFile("full.fdtd", "Sim 2 1e-5 4 " + fullDevice + body)});
    EXPECT_EQ(full.status, kResultsNotSaved);
    EXPECT_NE(full.err.find("ERROR: Can't save results into file."), std::string::npos) << full.err;
    std::remove(fullDevice.c_str());
}

TEST(InputFile, CrLfLineEndsAreNormalised)
{
    const std::string lf = exampleFile();
    std::string crlf;
    // Each LF becomes CR LF and every other character is copied, so loading has to give back
    // exactly the text started from.
    for (char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    char* text = loadInputFile(writeFile("crlf.fdtd", crlf).c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), lf);
    EXPECT_EQ(parseText(text).code, 0);
    // The loaded text belongs to the caller and is released with free(), not delete.
    std::free(text);

    char lone[] = "a\rb\r\nc\r";
    // The length passed leaves out the closing NUL: 7 characters go in, the one CR before the LF
    // is dropped, and 6 come back. The text is changed in place and must be terminated at its new
    // end for the string comparison below.
    EXPECT_EQ(normaliseLineEnds(lone, sizeof lone - 1), 6u);
    EXPECT_STREQ(lone, "a\rb\nc\r"); // only CR before LF goes
}

TEST(InputFile, EmptyFileLoadsAsOneNulByte)
{
    const std::string path = writeFile("empty.fdtd", "");
    char* text = loadInputFile(path.c_str());
    // An empty file is not a load failure. That is why the driver ends with the parser's -2 for it
    // and not with the -1 of a missing file.
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text[0], 0);
    std::free(text);
}

TEST(SetupSequence, StepLimitReportAndUnusedShapes)
{
    // One material with two cubes must give two warnings: unused shapes are reported one by one,
    // not once per material.
    Parsed p = parseText(exampleFile() + "Dielectric 2 0\nCube 5,5,5 6,6,6 Cube 7,7,7 8,8,8 /\n");
    ASSERT_EQ(p.code, 0);
    VerboseLevel level(0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(p.sim->setup(), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    const uint32_t length = p.sim->excitation->length;
    EXPECT_EQ(p.sim->maxSteps, 20 * length);
    // The set-up time differs from run to run, so only its form is checked, with one decimal. The
    // closing $ requires these two lines to be the last output of the set-up.
    EXPECT_TRUE(std::regex_search(out, std::regex("Max. number of timesteps: " + std::to_string(20 * length) +
                                                  "\nTime for setup: [0-9]+\\.[0-9] sec\n$")))
        << out;
    EXPECT_EQ(err, "WARNING: Unused element detected.\nWARNING: Unused element detected.\n");
}

TEST(SetupSequence, NoPeriodLimitMeansTwoBillionSteps)
{
    std::string text = exampleFile();
    // The six characters replaced are "Sim 20", so only the period limit of the example changes.
    text.replace(0, 6, "Sim 0 ");
    Parsed p = parseText(text);
    ASSERT_EQ(p.code, 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(p.sim->setup(), 0);
    testing::internal::GetCapturedStdout();
    // Multiplying 0 periods by the excitation length would allow no step at all, so 0 is treated
    // as a case of its own.
    EXPECT_EQ(p.sim->maxSteps, 2000000000u);
}

TEST(SetupSequence, HugePeriodLimitDoesNotWrapToAShortRun)
{
    std::string text = exampleFile();
    text.replace(0, 6, "Sim 4000000000 ");
    Parsed p = parseText(text);
    ASSERT_EQ(p.code, 0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(p.sim->setup(), 0);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    // The period count fits in 32 bits, but its product with the excitation length does not, and
    // the limit must stay at the largest value. With a length of 1000, for example, 4e12 would
    // wrap to 1385447424.
    EXPECT_EQ(p.sim->maxSteps, 0xffffffffu) << "4e9 periods of " << p.sim->excitation->length << " steps";
}

TEST(SetupSequence, RadiationAddsSixFaceProbes)
{
    std::string text = exampleFile();
    text.insert(text.find("Boundary"), "Radiation 2e9 36 18 0\n");
    Parsed p = parseText(text);
    ASSERT_EQ(p.code, 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(p.sim->setup(), 0);
    testing::internal::GetCapturedStdout();
    const auto& probes = p.engine().probes;
    // The example's own two probes come first and the six faces follow, so face 0 is at index 2
    // and face 5 at index 7.
    ASSERT_EQ(probes.size(), 2u + 6u);
    for (unsigned face = 0; face < 6; ++face) {
        auto* f = dynamic_cast<FieldProbe*>(probes[2 + face].get());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->number, (int)face);
        // Margin 0 acts as 2: the box runs from index 1 to n - 2.
        const unsigned axis = face / 2;
        // Faces come in pairs per axis, the even number on the low side and the odd one on the
        // high side. Face 3 is thus the high side of axis 1. With 11 nodes its index would be 9,
        // and the box would span indices 1 to 9, which are the n - 2 nodes expected of the size
        // below.
        const uint32_t flat = face & 1 ? p.engine().nodes(axis) - 2 : 1;
        EXPECT_EQ(f->lo[axis], flat);
        EXPECT_EQ(f->hi[axis], flat);
        EXPECT_EQ(f->size[axis], 1u);
        EXPECT_EQ(f->size[(axis + 1) % 3], p.engine().nodes((axis + 1) % 3) - 2);
    }
}

TEST(SetupSequence, RadiationMarginLargerThanTheGridIsRefused)
{
    std::string text = exampleFile();
    text.insert(text.find("Boundary"), "Radiation 2e9 36 18 4\n");
    Parsed p = parseText(text);
    // The parser accepts the margin; whether it fits depends on the node counts, so the refusal
    // comes from setup().
    ASSERT_EQ(p.code, 0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(p.sim->setup(), kHuygensBoxTooLarge);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ERROR: The Radiation margin 4 leaves no Huygens box of more than two nodes per axis inside the "
              "grid.\n");
}

} // namespace
