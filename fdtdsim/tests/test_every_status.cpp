// Every refusal before the run: one small input per status, the status and
// the line its first "ERROR:" message names. Comment and blank lines count
// in those numbers, wherever they stand.
#include <filesystem>
#include <fstream>

#include "exitcodes.h"
#include "inputfile.h"
#include "parser.h"
#include "setup_support.h"

namespace {

// The tests that go through files keep them under one prefix in gtest's temporary folder, so
// "main.fdtd" becomes "fdtdstatus_main.fdtd" there. The same name gives the same path again, so a
// later write replaces the earlier input.
std::string testPath(const std::string& name)
{
    return testing::TempDir() + "fdtdstatus_" + name;
}

// exampleFile(): 1 Sim, 2 Freq, 3 Boundary, 4-6 mesh, 7-9 Dielectric,
// 10-12 Metal, 13 port 1.
const std::string kBase = exampleFile();
const std::string kHead = kBase.substr(0, kBase.find("Dielectric"));
#define kPort "Electric 1 6 50 x 5e-4,1e-3,0 5e-4,1e-3,4e-4\n"

// The line the first message names, "ERROR: Line N: ..."; 0 without one.
std::size_t namedLine(const std::string& err)
{
    // With start 0, rfind can match at the very beginning only. A located message that follows a
    // warning therefore gives 0 unless the caller cuts the warning off first. Lines are counted
    // from 1, so 0 is free to mean "no line".
    const std::string tag = "ERROR: Line ";
    if (err.rfind(tag, 0) != 0)
        return 0;
    return std::stoul(err.substr(tag.size()));
}

struct StatusCase {
    int status;
    std::size_t line; // the line the message names
    // Handed over byte for byte, so a final line feed matters: the lone Sim line gives -6 without
    // one and -7 with it, where the next line is what is missing.
    std::string text;
};

// Statuses of the parser and the preparation after it (parse + prepare).
const StatusCase kParsed[] = {
    {-1, 2, "# a comment\n# and one without its line feed"},
    {-2, 1, "Sin 20 1e-5 4 out.dat\n"},
    {-2, 3, "# only comments\n\n# and blank lines\n"},
    {-2, 1, ""},
    {-3, 1, "Sim x 1e-5 4 out.dat\n"},
    {-3, 1, "Sim 20\n"},
    {-4, 1, "Sim 20 e 4 out.dat\n"},
    {-5, 1, "Sim 20 1e-5 4,out.dat\n"},
    {-6, 1, "Sim 20 1e-5 4 out.dat"},
    {-7, 3, "Sim 20 1e-5 4 out.dat\n# comment\nFrq 2 1e9 3e9 101\n"},
    {-7, 1, "Sim 20 1e-5 4 out.dat\n"},
    {-8, 2, replaced(kBase, "Freq 2 ", "Freq 22 ")},
    {-9, 2, replaced(kBase, "Freq 2 1e9", "Freq 2 x")},
    {-9, 2, replaced(kBase, "3e9 101", "3e9\n101")},
    {-10, 2, replaced(kBase, "3e9 101\n", "3e9 101 \n")},
    {-12, 2, replaced(kBase, "Freq 2 ", "Freq 4 ")},
    {-13, 3, replaced(kBase, "Boundary", "Boundry")},
    {-14, 3, replaced(kBase, "Boundary 2 2 2 2 0 2", "Boundary 2 2 22 2 0")},
    {-15, 3, replaced(kBase, "Boundary 2 2 2 2 0 2", "Boundary 2 2 2 2 0 2 2")},
    {-16, 3, replaced(kBase, "Boundary", "Radiation x 36 18 2\nBoundary")},
    {-17, 3, replaced(kBase, "Boundary", "Radiation 2e9 x 18 2\nBoundary")},
    {-18, 3, replaced(kBase, "Boundary", "Radiation 2e9 36 18,2\nBoundary")},
    {-19, 3, replaced(kBase, "Boundary", "Radiation 2e9 36 18 2 \nBoundary")},
    {-20, 4, replaced(kBase, "xMesh", "xMsh")},
    {-20, 6, replaced(kBase, "yMesh 0,5e-4", "\nyMesh 0,,5e-4")},
    {-20, 6, replaced(kBase, "zMesh", "")},
    {kNoSamplesPerNyquist, 1, replaced(kBase, "1e-5 4 ", "1e-5 0 ")},
    {kNoFrequencies, 2, replaced(kBase, "3e9 101", "3e9 0")},
    {kTooFewAngles, 3, replaced(kBase, "Boundary", "Radiation 2e9 1 18 2\nBoundary")},
    {kBadMeshAxis, 6, replaced(kBase, "yMesh 0,5e-4,1e-3,1.5e-3,2e-3", "# between the mesh lines\nyMesh 0,5e-4")},
    {kBadMeshAxis, 5, replaced(kBase, "yMesh 0,5e-4,1e-3", "yMesh 0,1e-3,5e-4")},
    {kBadPortNumbers, 14, kBase + kPort},
    {kBadPortNumbers, 14, kBase + "Electric 3 6 50 x 1e-3,1e-3,0 1e-3,1e-3,4e-4\n"},
    {kCutNumber, 13, kBase.substr(0, kBase.size() - 1)},
    {kBadDirection, 13, replaced(kBase, "Electric 1 6 ", "Electric 1 9 ")},
    {kBadPermittivity, 7, replaced(kBase, "Dielectric 4.4", "Dielectric 0.5")},
    {kBadLossTangent, 7, replaced(kBase, "4.4 0.02", "4.4 -1")},
    {kBadResistance, 13, replaced(kBase, "Electric 1 6 50", "Electric 1 6 0")},
    {kBadFrequency, 2, replaced(kBase, "Freq 2 1e9", "Freq 2 -1e9")},
    {kBadEnergyLimit, 1, replaced(kBase, "1e-5", "nan")},
    {kBadMetal, 10, replaced(kBase, "Metal 1.72e-8", "Metal -1")},
    {kBadFaceCode, 3, replaced(kBase, "Boundary 2 2 2 2 0 2", "Boundary 2 2 2 2 0 5")},
    {kNonFiniteShape, 8, replaced(kBase, "Cube 0,0,0", "Cube nan,0,0")},
    {kBadElectricBox, 13, replaced(kBase, "5e-4,1e-3,4e-4\n", "5e-4,1e-3,4e-2\n")},
    {kBadCapacitance, 13, replaced(kBase, "50 x", "50 inf")},
    {kBadDumpLine, 14, kBase + "Dump Q every 1 0,0,0 1e-3,1e-3,0 d.h5\n"},
    {kDumpOutsideDomain, 14, kBase + "Dump E every 1 0,0,0 1e-2,1e-3,0 d.h5\n"},
    {kBadDumpFrequency, 14, kBase + "Dump E at 0 0,0,0 1e-3,1e-3,0 d.h5\n"},
    {kBadPmlLine, 4, replaced(kBase, "xMesh", "PML 0 3\nxMesh")},
    {kBadPmlLine, 4, replaced(kBase, "xMesh", "PML 8\nxMesh")},
    {kBadRadiationFrequency, 3, replaced(kBase, "Boundary", "Radiation -2e9 36 18 2\nBoundary")},
    {kReversedBand, 2, replaced(kBase, "1e9 3e9", "3e9 1e9")},
    {kPortsShareEdge, 14, kBase + "Electric 2 6 50 x 5e-4,1e-3,0 5e-4,1e-3,2e-4\n"},
    {-101, 14, kBase + "Metal"},
    {-102, 7, replaced(kBase, "Dielectric", "Dielectic")},
    {-102, 14, kBase + "Cube 0,0,0 1e-3,1e-3,1e-3\n"},
    {-102, 14, kBase + "Signals\nDump E every 1 0,0,0 1e-3,1e-3,0 d.h5\n"},
    {-101, 13, replaced(kBase, "5e-4,1e-3,4e-4\n", "5e-4,1e-3,4e-4 \n")},
    {-102, 13, replaced(kBase, "5e-4,1e-3,4e-4\n", "5e-4,1e-3,4e-4 \n") + "Signals s.csv\n"},
    {-103, 8, replaced(kBase, "Cube ", "Cub ")},
    {-103, 8, replaced(kBase, "2e-3,2e-3,4e-4", "2e-3,x,4e-4")},
    {-103, 11, replaced(kBase, "Polygon 4e-4 2", "Polygon 4e-4 3")},
    {-103, 8, replaced(kBase, "Cube 0,0,0 2e-3,2e-3,4e-4", "Cylinder 1e-4 1e-3,1e-3,0 1e-3,1e-3,0")},
    {-103, 8, replaced(kBase, "4e-4\n/\nMetal", "4e-4 \n/\nMetal")},
    {-103, 8, kHead + "Dielectric 4.4 0.02\nCube 0,0,0 2e-3,2e-3,4e-4\n"},
    {-103, 8, kHead + "Dielectric 4.4 0.02\n/"},
    {-104, 7, replaced(kBase, "4.4 0.02", "4.4")},
    {-104, 10, replaced(kBase, "35e-6 1e-6", "35e-6 1e-6 0")},
    {-105, 13, replaced(kBase, "Electric 1 6 50", "Electric 1 6 5o")},
    {-105, 13, replaced(kBase, "Electric 1 6 ", "Electric 1 3 ")},
    {-105, 13, replaced(kBase, "5e-4,1e-3,0 5e-4,1e-3,4e-4", "0,1e-3,0 0,1e-3,4e-4")},
};

// Runs the table through parseText, with no input file and no main program. A new row needs the
// status, the line and a text that breaks one rule, because a second "ERROR:" also fails the test;
// that search starts at position 1 to skip the tag of the first message.
TEST(EveryStatus, ParserAndPreparationNameTheLine)
{
    for (const StatusCase& c : kParsed) {
        // gtest allows one stderr capture at a time, so it is opened and fetched again within the
        // same pass. This also keeps the messages of one row out of the next.
        testing::internal::CaptureStderr();
        Parsed p = parseText(c.text);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(p.code, c.status) << c.text;
        EXPECT_EQ(namedLine(err), c.line) << c.text << "\n" << err;
        // One message per refusal.
        EXPECT_EQ(err.find("ERROR:", 1), std::string::npos) << err;
    }
}

// Through the program: the located message, then the line scripts look for.
TEST(EveryStatus, TheProgramEndsWithTheStatusLine)
{
    // Four statuses stand for the table here: three rows of -2, one of -10, three of -20 and seven
    // of -103, so 14 program runs. The empty text is among them, as a file of zero bytes.
    for (const StatusCase& c : kParsed) {
        if (c.status != -2 && c.status != -10 && c.status != -20 && c.status != -103)
            continue;
        const std::string path = testPath("main.fdtd");
        // Binary mode keeps line feeds as they are on each platform. The stream is a temporary, so
        // the file is flushed and closed at the end of this statement, before runMain opens it.
        std::ofstream(path, std::ios::binary) << c.text;
        MainRun r = runMain({path});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(namedLine(r.err), c.line) << r.err;
        // For -103 this is "ERROR: Input file corrupt (-103).\n". The located message stands at
        // the start of stderr and this one at the end, so the program prints two errors where
        // parseText prints one.
        const std::string last = "ERROR: Input file corrupt (" + std::to_string(c.status) + ").\n";
        // Stops the test when the output is too short. The unsigned subtraction below would
        // otherwise wrap and substr would throw.
        ASSERT_GE(r.err.size(), last.size());
        EXPECT_EQ(r.err.substr(r.err.size() - last.size()), last) << r.err;
    }
}

// Refusals of the loader, before the run and in the set-up. Where the
// message is not about one line, 0: an "ERROR:" message must still come.
TEST(EveryStatus, LoaderSetupAndPreRunRefusals)
{
    // The folder itself must exist, so that the rows writing to its "missing" subfolder fail
    // because of that one absent level and not because of the folder above it.
    const std::string folder = testPath("setup");
    std::filesystem::create_directories(folder);
    const std::string out = folder + "/out.dat";
    // Moves the result file into the scratch folder by its full path. Rows that change the output
    // again must search for that full path, as the "/missing/out.dat" row does.
    const std::string base = replaced(kBase, "out.dat", out);
    // Like StatusCase, with program options added. The collision row expects 15: the base has 13
    // lines, the first Dump is 14, and the second, which names the same d.h5, is the one refused.
    // The zero byte is built with std::string(1, '\0') because a plain literal would end there.
    struct Case {
        int status;
        std::size_t line;
        std::string text;
        std::vector<std::string> options;
    } cases[] = {
        {kNulByte, 0, replaced(base, "Electric", std::string(1, '\0') + "Electric"), {}},
        {kOutputNotCreatable, 0, replaced(base, out, folder + "/missing/out.dat"), {}},
        {kNoPortOne, 0, replaced(base, "Electric 1 ", "Electric 0 "), {}},
        {kOutputCollision, 15,
         base + "Dump E every 9 0,0,0 1e-3,1e-3,0 " + folder + "/d.h5\nDump H every 9 0,0,0 1e-3,1e-3,0 " + folder +
             "/d.h5\n",
         {}},
        {kDumpNotWritable, 0, base + "Signals " + folder + "/missing/s.csv\n", {}},
        {kPortWithoutEdge, 0, replaced(base, "5e-4,1e-3,0 5e-4,1e-3,4e-4", "5e-4,1e-3,2e-4 5e-4,1e-3,2.5e-4"), {}},
        {kHuygensBoxTooLarge, 0, replaced(base, "Boundary", "Radiation 2e9 36 18 3\nBoundary"), {}},
        {kPortNotExcitable, 0, base + "Electric 2 6 50 x 1e-3,1e-3,4e-4 1e-3,1e-3,4e-4\n", {"-a"}},
    };
    // These go through runMain, as their refusals depend on files, options or the set-up. The
    // input file is rewritten for each case, with the path as first argument and the case's
    // options behind it.
    for (const Case& c : cases) {
        const std::string path = testPath("setup.fdtd");
        std::ofstream(path, std::ios::binary) << c.text;
        std::vector<std::string> args = {path};
        args.insert(args.end(), c.options.begin(), c.options.end());
        MainRun r = runMain(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // A warning may come first.
        const std::size_t error = r.err.find("ERROR: ");
        // Also protects the next line, where substr would throw on npos. Cutting the text at the
        // first error puts the tag at position 0, as namedLine requires.
        ASSERT_NE(error, std::string::npos) << r.err;
        EXPECT_EQ(namedLine(r.err.substr(error)), c.line) << r.err;
    }
    // No test creates this file. The message must open stderr, so nothing may be printed before
    // the load fails.
    MainRun missing = runMain({testPath("no such file.fdtd")});
    EXPECT_EQ(missing.status, -1);
    EXPECT_EQ(missing.err.rfind("ERROR: Cannot load input file", 0), 0u) << missing.err;
}

// Comments and blank lines may stand anywhere between lines: the model is
// the one of the file without them, and messages count them.
TEST(CommentsAndBlankLines, StandAnywhereBetweenLines)
{
    // Fifteen lines, each closed by a line feed. The loop below relies on that: without a final
    // one, find would return npos, lf + 1 would wrap to 0 and the loop would start over without
    // end.
    std::string bare = kBase + "Dump E every 9 0,0,2e-4 2e-3,2e-3,2e-4 d.h5\nSignals s.csv\n";
    std::string annotated;
    std::size_t from = 0;
    int n = 0;
    // Puts one extra line before each line of bare, so line k moves to 2k. The kind follows n % 3:
    // a comment in the first column, an empty line, then a comment behind blanks and a tab.
    while (from < bare.size()) {
        const std::size_t lf = bare.find('\n', from);
        const std::string line = bare.substr(from, lf + 1 - from);
        // Every other gap a comment (indented in turn), else a blank line.
        annotated += (n % 3 == 0 ? "# note " + std::to_string(n) + "\n" : n % 3 == 1 ? "\n" : "  \t# indented\n");
        annotated += line;
        from = lf + 1;
        ++n;
    }
    // With everything complete before it, a comment may end the file without a line feed. A port
    // line may not: see the kCutNumber row.
    annotated += "# last comment without a line feed: 42";
    Model plain, commented;
    std::vector<char> a(bare.begin(), bare.end()), b(annotated.begin(), annotated.end());
    // parse gets just a pointer, so a zero must mark the end of the text.
    a.push_back(0);
    b.push_back(0);
    testing::internal::CaptureStderr();
    ASSERT_EQ(parse(plain, a.data()), 0);
    ASSERT_EQ(parse(commented, b.data()), 0) << testing::internal::GetCapturedStderr() << annotated;
    // Ends the capture on the passing path. The fetch inside the assertion above is evaluated only
    // if that assertion fails.
    testing::internal::GetCapturedStderr();
    // Holds only while the comparison ignores line numbers, because the same Sim line is number 1
    // in one model and 2 in the other. The same goes for the text written from them.
    EXPECT_TRUE(plain == commented);
    EXPECT_EQ(writeInput(plain), writeInput(commented));
    // Each item knows its own line, comments counted.
    EXPECT_EQ(commented.run.line.number, 2u);
    EXPECT_EQ(commented.mesh.axisLine[2].number, 12u);
    EXPECT_EQ(std::get<ElectricLine>(commented.items[2]).line.number, 26u);
    EXPECT_EQ(parseText(annotated).code, 0);

    // A neighbour-cell warning names the z line after a comment.
    testing::internal::CaptureStderr();
    Parsed warned = parseText(replaced(replaced(kBase, "zMesh 0,2e-4", "# z\nzMesh -2,0,2e-4"), "Freq 2 1e9 3e9",
                                       "Freq 2 1e6 3e6"));
    EXPECT_EQ(warned.code, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("WARNING: Line 7: neighbouring z cells", 0), 0u);
}

// What the first character of a mesh line or a blank inside a line meant
// before stays: "#Mesh" is a mesh line, a '#' after a value no comment.
TEST(CommentsAndBlankLines, KeepTheMeaningOfEveryValidFile)
{
    // The mesh lines are told apart by their order, not by their first letter, so this one is
    // still y. A comment test on '#' alone would swallow it and lose an axis.
    const std::string hashMesh = replaced(kBase, "yMesh", "#Mesh");
    Model a, b;
    std::string x = kBase, y = hashMesh;
    ASSERT_EQ(parse(a, x.data()), 0);
    ASSERT_EQ(parse(b, y.data()), 0);
    EXPECT_TRUE(a == b);
    // An empty line before "Mesh ..." is that mesh line's first character.
    std::string empty = replaced(kBase, "zMesh", "\nMesh");
    // The line feed takes the place of the z, so skipping it as a blank line would leave "Mesh"
    // without its first character.
    Model c;
    ASSERT_EQ(parse(c, empty.data()), 0);
    EXPECT_TRUE(a == c);
    // A '#' inside a line is no comment.
    testing::internal::CaptureStderr();
    EXPECT_EQ(parseText(replaced(kBase, "2e-3,2e-3,4e-4\n", "2e-3,2e-3,4e-4 # substrate\n")).code, -103);
    EXPECT_EQ(parseText(replaced(kBase, "Sim 20 ", "Sim # 20 ")).code, -3);
    testing::internal::GetCapturedStderr();
}

} // namespace
