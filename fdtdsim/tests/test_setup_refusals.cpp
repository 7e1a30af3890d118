// Inputs that would run to a meaningless or lost result are refused before
// the run, each with an "ERROR:" line that names the spot and its own status.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "driver.h"
#include "exitcodes.h"
#include "inputfile.h"
#include "setup_support.h"

namespace {

// The name of the running test goes into the path, so two tests that both write "out.dat" do not
// share a file. It comes from current_test_info(), which is null outside a running test, so call
// this from a test body and not from a static initialiser. Within one test the same name gives the
// same path again.
std::string testPath(const std::string& name)
{
    return testing::TempDir() + "fdtdrefusal_" + testing::UnitTest::GetInstance()->current_test_info()->name() +
           "_" + name;
}

// Writes the bytes as they are and returns the path, ready to hand to runMain. The stream is a
// temporary that closes at the end of its statement, so the text is on disk before the path is
// returned. An existing file of that name is replaced.
std::string writeFile(const std::string& name, const std::string& text)
{
    const std::string path = testPath(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Returns the bytes unchanged, NULs and line feeds included, so the result can be compared with
// the written text or indexed as a binary dataset. A file that cannot be opened gives an empty
// string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A port in a small absorbing box; the run ends after two signal lengths.
std::string portFile(const std::string& output, const std::string& freq = "Freq 2 1e9 3e9 11")
{
    const std::string m = uniformMesh(6, 1e-3);
    return "Sim 2 1e-5 4 " + output + "\n" + freq + "\nBoundary 2 2 2 2 2 2\nxMesh " + m + "\nyMesh " + m +
           "\nzMesh " + m + "\nElectric 1 6 50 x 2e-3,2e-3,2e-3 2e-3,2e-3,3e-3\n";
}

// The set-up prints this token; a refusal before the run never gets there.
bool ran(const MainRun& r)
{
    // Searches standard output, not standard error. The refusal tests that go through runMain
    // check this besides the status, since a status alone would not tell a refusal during set-up
    // from a failure after the run.
    return r.out.find("threads... ") != std::string::npos;
}

#define kPortLine "Electric 1 6 50 x 5e-4,1e-3,0 5e-4,1e-3,4e-4\n"

TEST(Refusals, NonPhysicalValuesNameTheirLine)
{
    const std::string base = exampleFile(); // line 7 Dielectric, line 13 the port
    // Text to find in the example, its replacement, the expected status and the whole expected
    // error output; a null message asks for the "ERROR: Line " prefix alone. The big direction
    // codes catch narrowing: 4294967296 is 2^32 and would wrap to the valid code 0,
    // 18446744073709551617 is 2^64 + 1 and would wrap to 1. The box limits follow from the mesh: x
    // ends at 2e-3 with a last cell of 5e-4, so 2.25e-3 is the limit and 2.26e-3 is refused.
    struct Case {
        const char* from;
        const char* to;
        int code;
        const char* message;
    } cases[] = {
        {"Dielectric 4.4 0.02", "Dielectric 0.5 0.02", kBadPermittivity,
         "ERROR: Line 7: the relative permittivity 0.5 is below 1 or not finite.\n"},
        {"Dielectric 4.4 0.02", "Dielectric -4.4 0.02", kBadPermittivity, nullptr},
        {"Dielectric 4.4 0.02", "Dielectric inf 0.02", kBadPermittivity, nullptr},
        {"Dielectric 4.4 0.02", "Dielectric nan 0.02", kBadPermittivity, nullptr},
        {"Dielectric 4.4 0.02", "Dielectric 4.4 -0.02", kBadLossTangent,
         "ERROR: Line 7: the loss tangent -0.02 is negative or not finite.\n"},
        {"Dielectric 4.4 0.02", "Dielectric 4.4 nan", kBadLossTangent, nullptr},
        {"Dielectric 4.4 0.02", "Dielectric 4.4 inf", kBadLossTangent, nullptr},
        {"Electric 1 6 50", "Electric 1 6 0", kBadResistance,
         "ERROR: Line 13: the resistance 0 of a port must be positive and finite.\n"},
        {"Electric 1 6 50", "Electric 1 6 -50", kBadResistance, nullptr},
        {"Electric 1 6 50", "Electric 1 6 nan", kBadResistance, nullptr},
        {"Electric 1 6 50", "Electric 1 6 inf", kBadResistance, nullptr},
        {kPortLine, kPortLine "Electric 0 6 -1 x 0,0,0 0,0,4e-4\n", kBadResistance,
         "ERROR: Line 14: the resistance -1 must be finite and not negative.\n"},
        {kPortLine, kPortLine "Electric 0 6 inf x 0,0,0 0,0,4e-4\n", kBadResistance, nullptr},
        {"Freq 2 1e9 3e9", "Freq 2 0 3e9", kBadFrequency,
         "ERROR: Line 2: the frequency 0 Hz is not finite and positive.\n"},
        {"Freq 2 1e9 3e9", "Freq 2 -1e9 3e9", kBadFrequency, nullptr},
        {"Freq 2 1e9 3e9", "Freq 2 1e9 inf", kBadFrequency, nullptr},
        {"Freq 2 1e9 3e9", "Freq 2 nan 3e9", kBadFrequency, nullptr},
        {"Sim 20 1e-5", "Sim 20 nan", kBadEnergyLimit, "ERROR: Line 1: the energy limit nan is not finite.\n"},
        {"Sim 20 1e-5", "Sim 20 -inf", kBadEnergyLimit, nullptr},
        {"Electric 1 6 ", "Electric 1 4294967296 ", kBadDirection,
         "ERROR: Line 13: the Electric direction code 4294967296 is not 0, 1, 2, 4, 5 or 6.\n"},
        {"Electric 1 6 ", "Electric 1 4294967300 ", kBadDirection, nullptr}, // 4 modulo 2^32
        {"Electric 1 6 ", "Electric 1 18446744073709551617 ", kBadDirection, nullptr},
        {"Electric 1 6 ", "Electric 1 7 ", kBadDirection, nullptr},
        {"Electric 1 6 ", "Electric 1 8 ", kBadDirection, nullptr},
        {"Electric 1 6 ", "Electric 1 -2 ", kBadDirection, nullptr},
        {"Metal 1.72e-8", "Metal -1", kBadMetal, "ERROR: Line 10: the Metal resistivity -1 is negative or not finite.\n"},
        {"Metal 1.72e-8", "Metal nan", kBadMetal, nullptr},
        {"35e-6 1e-6", "inf 1e-6", kBadMetal, "ERROR: Line 10: the Metal thickness inf is negative or not finite.\n"},
        {"35e-6 1e-6", "-35e-6 1e-6", kBadMetal, nullptr},
        {"35e-6 1e-6", "35e-6 nan", kBadMetal, "ERROR: Line 10: the Metal roughness nan is negative or not finite.\n"},
        {"35e-6 1e-6", "35e-6 -1e-6", kBadMetal, nullptr},
        {"Boundary 2 2 2 2 0 2", "Boundary 2 2 2 2 0 9", kBadFaceCode,
         "ERROR: Line 3: the Boundary code 9 of the z high face is not 0, 1, 2 or 3.\n"},
        {"Boundary 2 2 2 2 0 2", "Boundary 4 2 2 2 0 2", kBadFaceCode, nullptr},
        {"Boundary 2 2 2 2 0 2", "Boundary 2 2 a 2 0 2", kBadFaceCode, nullptr},
        {"Boundary", "Radiation 0 36 18 2\nBoundary", kBadRadiationFrequency,
         "ERROR: Line 3: the Radiation frequency 0 Hz is not finite and positive.\n"},
        {"Boundary", "Radiation -2e9 36 18 2\nBoundary", kBadRadiationFrequency, nullptr},
        {"Boundary", "Radiation nan 36 18 2\nBoundary", kBadRadiationFrequency, nullptr},
        {"Boundary", "Radiation 2e9,inf 36 18 2\nBoundary", kBadRadiationFrequency, nullptr},
        {"Cube 0,0,0", "Cube nan,0,0", kNonFiniteShape, "ERROR: Line 8: a number of the Cube is not finite.\n"},
        {"Cube 0,0,0 2e-3", "Cube 0,0,0 inf", kNonFiniteShape, nullptr},
        {"Cube 0,0,0 2e-3,2e-3,4e-4", "Cylinder nan 0,0,0 0,0,4e-4", kNonFiniteShape,
         "ERROR: Line 8: a number of the Cylinder is not finite.\n"},
        {"Cube 0,0,0 2e-3,2e-3,4e-4", "Cylinder 1e-4 0,0,0 0,nan,4e-4", kNonFiniteShape, nullptr},
        {"Polygon 4e-4 2 0,9e-4", "Polygon 4e-4 2 nan,9e-4", kNonFiniteShape,
         "ERROR: Line 11: a number of the Polygon is not finite.\n"},
        {"Polygon 4e-4 2 0,9e-4 2e-3,9e-4 2e-3,1.1e-3", "Polygon 4e-4 2 0,9e-4 2e-3,9e-4 2e-3,-inf", kNonFiniteShape,
         nullptr},
        {"Polygon 4e-4", "Polygon nan", kNonFiniteShape, nullptr},
        {"Freq 2 1e9 3e9", "Freq 2 3e9 1e9", kReversedBand,
         "ERROR: Line 2: the band runs down from 3e+09 Hz to 1e+09 Hz; fStart must not exceed fStop.\n"},
        {"5e-4,1e-3,0 5e-4", "nan,1e-3,0 5e-4", kBadElectricBox,
         "ERROR: Line 13: the Electric corner coordinate nan is not finite.\n"},
        {"5e-4,1e-3,4e-4\n", "5e-4,1e-3,inf\n", kBadElectricBox, nullptr},
        {"5e-4,1e-3,4e-4\n", "5e-4,1e-3,4e-2\n", kBadElectricBox,
         "ERROR: Line 13: the Electric box reaches z = 0.04 m, more than half a cell beyond the mesh (0 to 0.001 "
         "m).\n"},
        // Just over half the outermost cell, on each side and for every kind of element.
        {kPortLine, kPortLine "Electric 2 6 50 x 2.26e-3,1e-3,0 2.26e-3,1e-3,4e-4\n", kBadElectricBox, nullptr},
        {kPortLine, kPortLine "Electric 0 6 50 x 1e-3,-2.6e-4,0 1e-3,-2.6e-4,4e-4\n", kBadElectricBox, nullptr},
        {kPortLine, kPortLine "Electric 0 6 x 1e-12 1e-3,1e-3,-1.1e-4 1e-3,1e-3,4e-4\n", kBadElectricBox, nullptr},
        {"Electric 1 6 50 x", "Electric 1 6 50 nan", kBadCapacitance, "ERROR: Line 13: the capacitance nan is not finite.\n"},
        {"Electric 1 6 50 x", "Electric 1 6 50 inf", kBadCapacitance, nullptr},
        // The same edge again, and a wider box that holds it.
        {kPortLine, kPortLine "Electric 2 6 50 x 5e-4,1e-3,0 5e-4,1e-3,2e-4\n", kPortsShareEdge,
         "ERROR: Line 14: port 2 lies on a grid edge of port 1 (line 13); each port needs edges of its own.\n"},
        {kPortLine, kPortLine "Electric 2 2 75 x 0,5e-4,2e-4 1e-3,1.5e-3,4e-4\n", kPortsShareEdge, nullptr},
        // A malformed line names the field it could not read.
        {"Electric 1 6 50", "Electric 1 6 5o", -105,
         "ERROR: Line 13: the Electric line has no readable resistance; it reads \"Electric PORT DIRECTION R C "
         "x1,y1,z1 x2,y2,z2\" with R in ohms and C in farads (x for none).\n"},
        {"Electric 1 6 50", "Electric one 6 50", -105, nullptr},
        {"Electric 1 6 50 x", "Electric 1 6 50 y", -105, nullptr},
        {"Electric 1 6 50 x 5e-4,1e-3,0 5e-4,1e-3,4e-4\n", "Electric 1 6 50 x 5e-4,1e-3,0 5e-4\n", -105, nullptr},
    };
    for (const Case& c : cases) {
        // Every case starts again from the unchanged example, so one defect is tested at a time
        // and the line numbers in the messages stay put. The Radiation cases insert a line before
        // Boundary, which makes the new line number 3.
        const std::string text = replaced(base, c.from, c.to);
        // The capture spans the parse alone. Googletest allows one stderr capture at a time, so it
        // has to be closed again before the next round starts.
        testing::internal::CaptureStderr();
        Parsed p = parseText(text);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(p.code, c.code) << c.to;
        // With a message the complete output is compared, so an additional warning or a second
        // error fails the case too. Without one, rfind from position 0 can match at the very start
        // and nowhere else, which makes it a prefix test.
        if (c.message)
            EXPECT_EQ(err, c.message) << c.to;
        else
            EXPECT_EQ(err.rfind("ERROR: Line ", 0), 0u) << c.to << ": " << err;
    }
}

// The counterpart of the table above: values right at the accepted side of the limits. The edits
// pile up in one text, so a single parse has to accept them all together, and a check that became
// too strict shows up here.
TEST(Refusals, LimitValuesStillParse)
{
    // The smallest accepted values and a lumped short.
    std::string text = replaced(exampleFile(), "Dielectric 4.4 0.02", "Dielectric 1 0");
    // The first element has port number 0 and resistance 0, a value refused for port 1, and it
    // lies on the very edge of port 1: neither the positive resistance nor the edge of its own is
    // demanded of an element that is no port. The second is a port with a small but positive
    // resistance.
    text += "Electric 0 6 0 x 5e-4,1e-3,0 5e-4,1e-3,4e-4\nElectric 2 4 1e-3 x 1e-3,1e-3,0 1e-3,1e-3,4e-4\n";
    // A negative energy limit is accepted as long as it is finite; the table above refuses nan and
    // -inf.
    text = replaced(text, "Sim 20 1e-5", "Sim 20 -1");
    // A perfectly conducting metal, every face code, a band of one frequency.
    text = replaced(text, "Metal 1.72e-8 35e-6 1e-6", "Metal 0 0 0");
    text = replaced(text, "Boundary 2 2 2 2 0 2", "Boundary 3 2 1 0 0 2");
    // Equal ends pass because the band is refused only when it runs downwards. The upper end stays
    // at 3 GHz, since a higher one could bring up the warning about cells per wavelength and the
    // error output has to stay empty.
    text = replaced(text, "Freq 2 1e9 3e9", "Freq 2 3e9 3e9");
    // Ports that meet port 1 at a node without sharing an edge, and elements
    // half the outermost cell beyond the mesh.
    text += "Electric 3 6 50 x 5e-4,1e-3,4e-4 5e-4,1e-3,8e-4\nElectric 4 4 50 x 5e-4,1e-3,0 1e-3,1e-3,0\n"
            "Electric 0 6 100 x 2.24e-3,1e-3,0 2.24e-3,1e-3,4e-4\nElectric 0 5 100 x 1e-3,-2.4e-4,1.09e-3 "
            "1e-3,2.24e-3,1.09e-3\n";
    testing::internal::CaptureStderr();
    Parsed p = parseText(text);
    // Empty output rules out warnings as well as errors. The elements just outside the mesh are
    // close calls: x = 2.24e-3 is 2.4e-4 beyond the last line at 2e-3, still under the 2.5e-4 that
    // half a cell allows.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(p.code, 0);
}

// A grid whose factor block does not fit into the memory left: the
// documented status, not the mesh syntax code -20. Run in a child with 64 MB
// more address space than it maps already.
TEST(Refusals, GridBeyondTheMemoryIsAMemoryError)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer reserves a huge range of addresses for its shadow memory, so a limit a little
    // above what is mapped would break the process itself before the grid is ever allocated.
    GTEST_SKIP() << "address sanitizer: no address-space limit possible";
#else
    const std::string m = uniformMesh(160, 1e-3); // 64 MB per 2e6 nodes: about 200 MB here
    const std::string input = writeFile("big.fdtd", fileHead(m, m, m) + "Electric 1 6 50 x 2e-3,2e-3,2e-3 2e-3,2e-3,3e-3\n");
    // EXPECT_EXIT runs this in a child process. That matters twice: the lowered limit cannot be
    // raised again without privileges, and std::exit ends the process, so neither may happen in
    // the test program itself.
    auto run = [&input] {
        long pages = 0;
        // The first number in statm is the total mapped size in pages. If it cannot be read, pages
        // stays 0 and the limit is a plain 64 MB.
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(f);
        }
        // Counts pages of 4096 bytes. With 10000 pages mapped the limit is 40960000 + 67108864 =
        // 108068864 bytes. Being relative to the current size, it leaves the same headroom however
        // large the test program grows.
        const rlim_t bytes = rlim_t(pages) * 4096 + (rlim_t(64) << 20);
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_AS, &limit);
        // argv needs writable characters, so the path is copied out of the captured constant
        // string. The array ends with a null pointer, as it does for a real main.
        std::string in = input;
        char name[] = "fdtdsim";
        char* argv[] = {name, in.data(), nullptr};
        std::exit(fdtdMain(2, argv));
    };
    // An exit status keeps the low 8 bits, so a negative code comes back as 256 plus the code:
    // -20, for instance, would arrive as 236. The text is matched anywhere in the child's error
    // output.
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(256 + kOutOfMemory), "ERROR: Not enough memory available.");
#endif
}

TEST(Refusals, FileEndingInsideANumber)
{
    std::string whole = exampleFile();
    whole.pop_back(); // the final line feed
    for (const char* tail : {"4e-4", "4e", "4"}) {
        // Drops the final "4e-4" and puts a tail in its place. The first tail restores the number
        // in full, yet it is refused too: with no line feed behind it, nothing tells a complete
        // number from the front part of a longer one.
        const std::string text = whole.substr(0, whole.size() - 4) + tail;
        testing::internal::CaptureStderr();
        Parsed p = parseText(text);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(p.code, kCutNumber) << tail;
        EXPECT_EQ(err, "ERROR: Line 13: the file ends inside a number; a complete file ends with a line feed.\n")
            << tail;
    }
    // A cut that breaks the syntax keeps its classic code.
    EXPECT_EQ(parseText("Sim 20").code, -3);
    // One character more than the tail "4e" above, but a dangling sign gives the syntax code of
    // the Electric line, not kCutNumber.
    EXPECT_EQ(parseText(whole.substr(0, whole.size() - 4) + "4e-").code, -101);
    // A mesh line at the end of the text runs into the end as well.
    const std::string m = uniformMesh(5, 1e-3);
    EXPECT_EQ(parseText(fileHead(m, m, m).substr(0, fileHead(m, m, m).size() - 1)).code, kCutNumber);
}

TEST(Refusals, NulByteIsRefusedWithItsLine)
{
    std::string text = portFile(testPath("out.dat"));
    text.insert(text.find("Electric"), std::string(1, '\0'));
    MainRun r = runMain({writeFile("nul.fdtd", text)});
    EXPECT_EQ(r.status, kNulByte);
    EXPECT_EQ(r.err, "ERROR: the input file holds a NUL byte at line 7.\n");
    EXPECT_FALSE(ran(r));
    // The pure function, also for a NUL on the first line and none at all.
    EXPECT_EQ(nulByteLine("ab\0c", 4), 1u);
    EXPECT_EQ(nulByteLine("a\nb\n\n\0", 6), 4u);
    EXPECT_EQ(nulByteLine("a\nb\n", 4), 0u);
}

TEST(Refusals, InputWithoutPortOneIsRefusedBeforeTheRun)
{
    const std::string out = testPath("out.dat");
    // Changing the port number to 0 keeps the line valid as a lumped element, so the missing port
    // is the sole reason for a refusal.
    std::string text = replaced(portFile(out), "Electric 1 6 50", "Electric 0 6 50");
    MainRun r = runMain({writeFile("noport.fdtd", text)});
    EXPECT_EQ(r.status, kNoPortOne);
    EXPECT_NE(r.err.find("ERROR: The input has no port 1"), std::string::npos) << r.err;
    EXPECT_FALSE(ran(r));
    // The refusal has to come before the output file is opened, otherwise an empty dataset would
    // be left behind.
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(Refusals, OutputThatNamesTheInputIsRefused)
{
    const std::string input = testPath("in.fdtd");
    const std::string folder = std::filesystem::path(input).parent_path().string();
    const std::string name = std::filesystem::path(input).filename().string();
    const std::string link = testPath("link.fdtd");
    // Other spellings of the same file: a relative path with "./", and a hard link.
    const std::string aliases[] = {input, folder + "/./" + name, link};
    for (const std::string& output : aliases) {
        const std::string text = portFile(output);
        // Rewritten in every round because the Sim line names a different alias each time.
        // testPath gives the same path for the same name within a test, so this is the file that
        // input points to.
        writeFile("in.fdtd", text);
        // link() fails if the new name exists, and the previous round left one. The assertion on
        // the next line matters for the third alias: without the link it would name an ordinary
        // new file and there would be nothing to refuse.
        std::remove(link.c_str());
        ASSERT_EQ(::link(input.c_str(), link.c_str()), 0);
        MainRun r = runMain({input});
        EXPECT_EQ(r.status, kOutputIsInput) << output;
        // The message quotes the spelling used on the Sim line, not a resolved path, so the user
        // finds it in the file.
        EXPECT_EQ(r.err, "ERROR: The output file '" + output + "' on the Sim line is the input file.\n");
        EXPECT_FALSE(ran(r));
        // Comparing the contents catches what the status cannot show: opening the alias for
        // writing would already have truncated the input.
        EXPECT_EQ(readFile(input), text) << "the input must stay as it was";
    }
}

TEST(Refusals, OutputThatCannotBeCreatedIsFoundBeforeTheRun)
{
    const std::string folder = testPath("folder");
    std::filesystem::create_directories(folder);
    // The reason is the part of the message that differs from case to case. The folder is tried
    // with and without a trailing slash, since the two spellings get different explanations.
    struct Case {
        std::string output;
        const char* reason;
    } cases[] = {
        {testPath("missing") + "/out.dat", "does not exist"},
        {folder, "is a folder"},
        {folder + "/", "names a folder"},
        {"", "no file name given"},
    };
    for (const Case& c : cases) {
        MainRun r = runMain({writeFile("in.fdtd", portFile(c.output))});
        EXPECT_EQ(r.status, kOutputNotCreatable) << c.output;
        // The beginning is fixed and is compared from position 0; what follows the colon is
        // searched for the reason alone, so the rest of the wording may change without breaking
        // the test.
        EXPECT_EQ(r.err.rfind("ERROR: Cannot create the output file '" + c.output + "' before the run: ", 0), 0u)
            << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_FALSE(ran(r)) << c.output;
    }
}

TEST(Refusals, NonFiniteResultsAreWrittenAndEndWithAStatus)
{
    // A band far beyond the grid: the run finishes, its S-parameters are NaN.
    const std::string out = testPath("nan.dat");
    // The run itself succeeds, and ten of the eleven values turn out unusable. Such a run still
    // writes its file and reports the trouble through the status and a warning.
    MainRun r = runMain({writeFile("nan.fdtd", portFile(out, "Freq 2 1e9 1e300 11"))});
    EXPECT_EQ(r.status, kNonFiniteResults) << r.err;
    EXPECT_NE(r.err.find("WARNING: 10 of the 11 S-parameter values are not finite"), std::string::npos) << r.err;
    const std::string bytes = readFile(out);
    // 56 + 176 + 88 + 8 = 328 bytes. This has to be an assertion that stops the test, because the
    // read below would run past the end of a shorter file.
    ASSERT_EQ(bytes.size(), 56u + 11 * 16 + 11 * 8 + 8) << "the file is written with the NaNs";
    double s11;
    // Skips the 56 bytes at the front and one 16-byte entry, so it reads the first double of the
    // second entry. The warning counts 10 of 11 values, so not every entry would do. memcpy avoids
    // a misaligned access.
    std::memcpy(&s11, bytes.data() + 56 + 16, 8);
    EXPECT_TRUE(std::isnan(s11));

    // The control: the same structure with the default band must end with status 0 and without the
    // warning, so the result above is due to the band.
    MainRun good = runMain({writeFile("good.fdtd", portFile(testPath("good.dat")))});
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.err.find("not finite"), std::string::npos) << good.err;
}

// Inputs that run but deserve a word: the warnings name what is suspicious.
TEST(Warnings, SuspiciousMeshesAreNamed)
{
    const std::string base = exampleFile();
    // The message is the complete error output, several warnings in order where a case has them.
    // The first case has cells of 5e-4 and 6e-3, a ratio of 12, but 0.0999 / 6e-3 is about 16.7
    // cells per wavelength, so the second kind of warning stays away. At 3e10 Hz the dielectric
    // has 0.00476401 / 5e-4 = 9.53 cells, while the background still has about 20.
    struct Case {
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {"xMesh 0,5e-4,1e-3,1.5e-3,2e-3", "xMesh 0,5e-4,1e-3,1.5e-3,2e-3,8e-3",
         "WARNING: Line 4: neighbouring x cells of 0.0005 m and 0.006 m differ by a factor of 12 (more than 10); "
         "the time step and the accuracy suffer.\n"},
        {"zMesh 0,2e-4", "zMesh -2,0,2e-4",
         "WARNING: Line 6: neighbouring z cells of 0.0002 m and 2 m differ by a factor of 1e+04 (more than 10); "
         "the time step and the accuracy suffer.\n"
         "WARNING: The background (relative permittivity 1) has 0.05 cells per wavelength at 3e+09 Hz (z cells up "
         "to 2 m, wavelength 0.0999308 m); fewer than 10 make the results inaccurate.\n"},
        {"Freq 2 1e9 3e9", "Freq 2 1e9 3e10",
         "WARNING: Line 7: the Dielectric of relative permittivity 4.4 has 9.53 cells per wavelength at 3e+10 Hz "
         "(x cells up to 0.0005 m, wavelength 0.00476401 m); fewer than 10 make the results inaccurate.\n"},
    };
    for (const Case& c : cases) {
        const std::string text = replaced(base, c.from, c.to);
        testing::internal::CaptureStderr();
        Parsed p = parseText(text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.to;
        // A warning leaves the status at 0, so the input still runs.
        EXPECT_EQ(p.code, 0) << c.to;
    }
    // The coarse cells of the background outside the dielectric count too.
    std::string wide = replaced(base, "xMesh 0,5e-4,1e-3,1.5e-3,2e-3", "xMesh 0,5e-4,1e-3,1.5e-3,2e-3,6e-3,1.6e-2");
    // The new cells are 4e-3 and 1e-2 wide. Neighbours differ by factors of 8 and 2.5, both below
    // 10, so the wavelength warning comes alone: 0.0999308 / 0.01 = 9.99.
    testing::internal::CaptureStderr();
    EXPECT_EQ(parseText(wide).code, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "WARNING: The background (relative permittivity 1) has 9.99 cells per wavelength at 3e+09 Hz (x "
              "cells up to 0.01 m, wavelength 0.0999308 m); fewer than 10 make the results inaccurate.\n");
}

TEST(Warnings, MoreThanTenMillionStepsPlanned)
{
    // The step limit is maxPeriods excitation lengths of 4934 steps here.
    struct Case {
        // Both sides of the threshold: 2000 * 4934 = 9868000 steps pass quietly, 2100 * 4934 =
        // 10361400 bring the warning. With 0 the limit becomes 2000000000 steps, and that is not
        // reported although it is far larger.
        const char* sim;
        bool warns;
    } cases[] = {{"Sim 2000 ", false}, {"Sim 2100 ", true}, {"Sim 0 ", false}};
    for (const Case& c : cases) {
        Parsed p = parseText(replaced(exampleFile(), "Sim 20 ", c.sim));
        // An assertion, since the simulation object is used right afterwards.
        ASSERT_EQ(p.code, 0);
        VerboseLevel quiet(-1);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        ASSERT_EQ(p.sim->setup(), 0);
        // The set-up's normal output is thrown away; the call is still needed to end the capture
        // before the next round opens one.
        testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        // Index 4 is the first digit behind "Sim ". stoul reads from there and stops at the
        // trailing space, so the expected limit follows from the case's own text.
        EXPECT_EQ(p.sim->maxSteps, c.sim[4] == '0' ? 2000000000u : 4934u * std::stoul(c.sim + 4)) << c.sim;
        EXPECT_EQ(err, c.warns ? "WARNING: 10361400 time steps are planned (the step limit of the Sim line); a tiny "
                                 "cell or a large maxPeriods on the Sim line makes the run very long.\n"
                               : "")
            << c.sim;
    }
}

} // namespace
