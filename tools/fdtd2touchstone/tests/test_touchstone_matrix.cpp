// Complete S-matrices: the extra dataset columns, the .sNp layouts and the
// renormalisation to a common reference resistance.
#include "touchstone.h"
#include "datasetbytes.h"
#include "touchstoneread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using C = std::complex<double>;

// Dataset bytes from named complex columns over a frequency list, with an
// optional port_impedance entry.
std::vector<unsigned char> datasetOf(const std::vector<std::pair<std::string, std::vector<C>>>& columns,
                                     const std::vector<double>& impedance, const std::vector<double>& frequency)
{
    // Each complex value becomes two doubles, real part first: C(0.1, 0.2) is stored as 0.1, 0.2.
    // Frequency comes last, after the optional impedances.
    std::vector<datasetbytes::Variable> vars;
    for (const auto& [name, v] : columns) {
        datasetbytes::Variable column{name, false, "frequency", {}};
        for (const C& c : v)
            column.values.push_back(c.real()), column.values.push_back(c.imag());
        vars.push_back(std::move(column));
    }
    // An empty list leaves the entry out altogether; the tests below then find 50 ohms in the
    // option line.
    if (!impedance.empty())
        vars.push_back({"port_impedance", true, "", impedance});
    vars.push_back({"frequency", true, "", frequency});
    return datasetbytes::datasetOf(vars).b;
}

// Reads and extracts in one step for datasets that must be good. EXPECT does not stop the test, so
// on failure the result comes back incomplete, and callers check sizes before they index.
SParameters extract(const std::vector<unsigned char>& bytes)
{
    Dataset d;
    EXPECT_EQ(parseDataset(bytes, d), "");
    SParameters sp;
    EXPECT_EQ(extractSParameters(d, sp), "");
    return sp;
}

// S-matrix of an impedance matrix for real reference resistances r, through
// the normalised Z: S = (z - 1)(z + 1)^-1 (2 x 2 only).
SMatrix fromImpedance(const SMatrix& z, const std::vector<double>& r)
{
    // Dividing by sqrt(r[i] * r[j]) makes the matrix dimensionless: with r = 50 and 75, z[0][0] =
    // 30 + 12i becomes 0.6 + 0.24i, and z[0][1] is divided by sqrt(3750), about 61.2.
    C n[2][2];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            n[i][j] = z[i][j] / std::sqrt(r[i] * r[j]);
    // a to d hold z - 1 and e to h hold z + 1, both row by row. The ones are subtracted and added
    // on the diagonal alone.
    const C a = n[0][0] - 1.0, b = n[0][1], c = n[1][0], d = n[1][1] - 1.0;
    const C e = n[0][0] + 1.0, f = n[0][1], g = n[1][0], h = n[1][1] + 1.0;
    const C det = e * h - f * g;
    const C inv[2][2] = {{h / det, -f / det}, {-g / det, e / det}};
    // The inverse stands on the right of the product, as in the formula above.
    return {{a * inv[0][0] + b * inv[1][0], a * inv[0][1] + b * inv[1][1]},
            {c * inv[0][0] + d * inv[1][0], c * inv[0][1] + d * inv[1][1]}};
}

TEST(TouchstoneMatrix, CompleteTwoPortDatasetGivesAnS2p)
{
    // S21 and S12 differ slightly, so a swap of the two would show in the matrix and in the text.
    const auto bytes = datasetOf({{"S11", {C(0.1, 0.2)}},
                                  {"S21", {C(0.7, -0.3)}},
                                  {"S12", {C(0.69, -0.31)}},
                                  {"S22", {C(0.15, 0.05)}}},
                                 {50, 50}, {2e9});
    const SParameters sp = extract(bytes);
    // One matrix per frequency, indexed by row, then column, both from zero.
    ASSERT_EQ(sp.matrix.size(), 1u);
    EXPECT_EQ(sp.matrix[0][0][1], C(0.69, -0.31)); // row 1, column 2: S12
    EXPECT_EQ(sp.matrix[0][1][0], C(0.7, -0.3));
    EXPECT_EQ(touchstoneNote(sp), "");
    std::ostringstream os;
    writeTouchstone(os, sp);
    // Two-port order on one line: S11 S21 S12 S22.
    EXPECT_NE(os.str().find("# Hz S RI R 50\n2000000000 0.1 0.2 0.7 -0.3 0.69 -0.31 0.15 0.05\n"),
              std::string::npos)
        << os.str();
    std::ostringstream csv;
    // The CSV goes through the matrix column by column, so S21 comes before S12 here too.
    writeCsv(csv, sp);
    EXPECT_EQ(csv.str().substr(0, csv.str().find('\n')),
              "frequency_Hz,S11_re,S11_im,S11_dB,S11_deg,S21_re,S21_im,S21_dB,S21_deg,"
              "S12_re,S12_im,S12_dB,S12_deg,S22_re,S22_im,S22_dB,S22_deg");
}

TEST(TouchstoneMatrix, IncompleteDatasetKeepsThePortOneColumn)
{
    // The note must name the first entry that is absent, which in the second case is S22.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::vector<C>>> columns;
        const char* missing;
    } cases[] = {
        {"port 1 only", {{"S11", {C(0.1, 0)}}, {"S21", {C(0.9, 0)}}}, "S12"},
        {"second column cut short", {{"S11", {C(0.1, 0)}}, {"S21", {C(0.9, 0)}}, {"S12", {C(0.9, 0)}}}, "S22"},
    };
    for (const Case& c : cases) {
        // A half-present second column counts for nothing: the matrix stays empty, and the data
        // line checked below has S11 and S21 but not the S12 the second dataset holds.
        const SParameters sp = extract(datasetOf(c.columns, {}, {1e9}));
        EXPECT_TRUE(sp.matrix.empty()) << c.what;
        const std::string note = touchstoneNote(sp);
        EXPECT_NE(note.find(c.missing), std::string::npos) << c.what << ": " << note;
        EXPECT_NE(note.find("only the column of port 1"), std::string::npos) << note;
        std::ostringstream os;
        writeTouchstone(os, sp);
        EXPECT_NE(os.str().find("# Hz S RI R 50\n1000000000 0.1 0 0.9 0\n"), std::string::npos) << os.str();
    }
    // A one-port dataset is complete as it is: nothing to say.
    EXPECT_EQ(touchstoneNote(extract(datasetOf({{"S11", {C(0.1, 0)}}}, {}, {1e9}))), "");
}

TEST(TouchstoneMatrix, ManyPortsAreWrittenRowByRowFourValuesALine)
{
    // Three ports fit within four values a line, five ports do not.
    for (std::size_t P : {3u, 5u}) {
        std::vector<std::pair<std::string, std::vector<C>>> columns;
        // Each entry holds its own place, S23 being 2 + 3i, so the text shows at once where a
        // value ended up. The dataset is filled column by column while the file must come out row
        // by row. The one-digit names allow at most 9 ports.
        for (std::size_t col = 1; col <= P; ++col)
            for (std::size_t row = 1; row <= P; ++row)
                columns.push_back({std::string{'S', char('0' + row), char('0' + col)}, {C(double(row), double(col))}});
        const SParameters sp = extract(datasetOf(columns, std::vector<double>(P, 75.0), {1e9}));
        ASSERT_EQ(sp.matrix.size(), 1u);
        std::ostringstream os;
        writeTouchstone(os, sp);
        // The frequency stands before the first row alone, and 75 is the resistance the ports
        // share.
        std::string expected = "# Hz S RI R 75\n1000000000";
        for (std::size_t row = 1; row <= P; ++row) {
            for (std::size_t col = 1; col <= P; ++col) {
                // The fifth value starts a new line, so a row of five ports takes two lines, and
                // each row begins on a line of its own.
                if (col == 5)
                    expected += '\n';
                expected += " " + std::to_string(row) + " " + std::to_string(col);
            }
            expected += '\n';
        }
        EXPECT_NE(os.str().find(expected), std::string::npos) << P << ":\n" << os.str() << "\nwanted\n" << expected;
    }
}

// fromImpedance gives the answer twice, for the old and the new resistances, and renormalise must
// lead from one to the other. In the last check G = (25 - 50)/(25 + 50) = -1/3, so 1 - (-1/3)(-3)
// = 0 has no inverse; an empty matrix reports that.
TEST(TouchstoneMatrix, RenormalisationMatchesTheImpedanceMatrix)
{
    // A T network of resistors and a reactance: its Z-matrix gives the
    // S-matrix for any pair of reference resistances.
    const SMatrix z = {{C(30, 12), C(20, -5)}, {C(20, -5), C(45, 3)}};
    // Covers unequal to equal, equal to equal, unequal to unequal, and no change at all.
    struct Case {
        std::vector<double> from, to;
    } cases[] = {{{50, 75}, {50, 50}}, {{50, 50}, {75, 75}}, {{25, 100}, {60, 40}}, {{50, 50}, {50, 50}}};
    for (const Case& c : cases) {
        const SMatrix s = renormalise(fromImpedance(z, c.from), c.from, c.to);
        const SMatrix expected = fromImpedance(z, c.to);
        // An empty result would make the indexing below invalid, so the test has to stop here.
        ASSERT_EQ(s.size(), 2u);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                EXPECT_LT(std::abs(s[i][j] - expected[i][j]), 1e-12)
                    << c.from[0] << "," << c.from[1] << " -> " << c.to[0] << "," << c.to[1] << " S" << i + 1 << j + 1;
    }
    // I - G S singular: G = -1/3 with S = -3.
    EXPECT_TRUE(renormalise({{C(-3, 0)}}, {50}, {25}).empty());
}

TEST(TouchstoneMatrix, DifferentPortImpedancesAreRenormalisedToPortOne)
{
    // The same network as above, so the values expected after renormalisation come from its
    // Z-matrix and not from the code under test.
    const SMatrix z = {{C(30, 12), C(20, -5)}, {C(20, -5), C(45, 3)}};
    const SMatrix s = fromImpedance(z, {50, 75});
    const auto bytes = datasetOf(
        {{"S11", {s[0][0]}}, {"S21", {s[1][0]}}, {"S12", {s[0][1]}}, {"S22", {s[1][1]}}}, {50, 75}, {1e9});
    const SParameters sp = extract(bytes);
    // The reference is the resistance of port 1, not a mean of 50 and 75.
    EXPECT_EQ(touchstoneReference(sp), 50.0);
    const std::string note = touchstoneNote(sp);
    EXPECT_NE(note.find("50, 75"), std::string::npos) << note;
    EXPECT_NE(note.find("renormalised"), std::string::npos) << note;

    std::ostringstream os;
    writeTouchstone(os, sp);
    std::istringstream in(os.str());
    std::string line;
    // Steps over blank lines, comments and the option line, and leaves the first data line in
    // line.
    while (std::getline(in, line) && (line.empty() || line[0] == '!' || line[0] == '#'))
        ;
    std::istringstream row(line);
    double f, v[8];
    row >> f;
    for (double& x : v)
        row >> x;
    // The stream fails if any of the nine numbers is missing or unreadable, so one check covers
    // them all.
    ASSERT_TRUE(row) << line;
    const SMatrix expected = fromImpedance(z, {50, 50});
    const C written[4] = {{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, {v[6], v[7]}};
    // The order of a two-port line, S11 S21 S12 S22; the second value is therefore expected[1][0].
    const C wanted[4] = {expected[0][0], expected[1][0], expected[0][1], expected[1][1]};
    // Looser than the 1e-12 used above, since these numbers have been through text.
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(std::abs(written[i] - wanted[i]), 1e-10) << i;
}

TEST(TouchstoneMatrix, RefusesUnusablePortImpedances)
{
    const std::vector<std::pair<std::string, std::vector<C>>> columns = {
        {"S11", {C(0.1, 0)}}, {"S21", {C(0.9, 0)}}, {"S12", {C(0.9, 0)}}, {"S22", {C(0.1, 0)}}};
    struct Case {
        const char* what;
        std::vector<double> z;
    } cases[] = {{"one value for two ports", {50}}, {"zero", {50, 0}}, {"negative", {-50, 50}}};
    // The bytes are well formed in all three cases, so reading must succeed. The extraction
    // refuses them, and its message names the entry at fault.
    for (const Case& c : cases) {
        Dataset d;
        ASSERT_EQ(parseDataset(datasetOf(columns, c.z, {1e9}), d), "");
        SParameters sp;
        EXPECT_NE(extractSParameters(d, sp).find("port_impedance"), std::string::npos) << c.what;
    }
}

// The program names what it writes after what the dataset holds: a .s1p is
// port 1's reflection alone, a .sNp the complete matrix of N ports; a
// port-1 dataset of two ports has no .s2p.
TEST(TouchstoneMatrix, FileNameMatchesWhatTheDatasetHolds)
{
    char name[] = "/tmp/fdtd2ts_matrix_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::filesystem::path dir = name;
    // A file that cannot be opened gives an empty string.
    auto slurp = [](const std::filesystem::path& p) {
        std::ifstream in(p);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Three datasets: the first column of a two-port, a complete two-port at 75 ohms, and a true
    // one-port. S12 = 0.8 differs from S21 = 0.9 so their order in the file can be checked.
    const auto portOne = datasetOf({{"S11", {C(0.1, 0)}}, {"S21", {C(0.9, 0)}}}, {}, {1e9});
    const auto complete = datasetOf(
        {{"S11", {C(0.1, 0)}}, {"S21", {C(0.9, 0)}}, {"S12", {C(0.8, 0)}}, {"S22", {C(0.2, 0)}}}, {75, 75}, {1e9});
    const auto onePort = datasetOf({{"S11", {C(0.3, 0.1)}}}, {}, {1e9});
    struct Case {
        const char* what;
        const std::vector<unsigned char>* dataset;
        const char* output;
        int status;
        const char* data;  // expected option line and data, if written
        const char* error; // expected in standard error ("" for nothing at all)
    } cases[] = {
        {"port 1 of two as .s2p", &portOne, "out.s2p", 1, nullptr, "Run fdtdsim with -a"},
        {"port 1 of two as .s1p", &portOne, "out.s1p", 0, "# Hz S RI R 50\n1000000000 0.1 0\n", "S11 alone"},
        {"port 1 of two, upper case", &portOne, "OUT.S1P", 0, "# Hz S RI R 50\n1000000000 0.1 0\n", "S11 alone"},
        {"port 1 of two as .s3p", &portOne, "out.s3p", 1, nullptr, "a 3-port file, the dataset has 2 ports"},
        {"complete as .s2p", &complete, "out.s2p", 0, "# Hz S RI R 75\n1000000000 0.1 0 0.9 0 0.8 0 0.2 0\n", ""},
        {"complete as .s1p", &complete, "out.s1p", 0, "# Hz S RI R 75\n1000000000 0.1 0\n", "S11 alone"},
        {"complete as .s4p", &complete, "out.s4p", 1, nullptr, "write a .s2p"},
        {"one port as .s1p", &onePort, "out.s1p", 0, "# Hz S RI R 50\n1000000000 0.3 0.1\n", ""},
        {"one port as .s2p", &onePort, "out.s2p", 1, nullptr, "the dataset has 1 port; write a .s1p"},
        // Other names keep the port-1 column as it always was, with a note.
        {"port 1 of two as .txt", &portOne, "out.txt", 0, "# Hz S RI R 50\n1000000000 0.1 0 0.9 0\n",
         "NOTE: the dataset holds only the column of port 1"},
    };
    for (const Case& c : cases) {
        // Several cases share an output name. Without this, a file from an earlier case could be
        // taken for output of a run that should write none.
        std::filesystem::remove(dir / c.output);
        {
            // The inner block closes the stream, so that the whole dataset is on disk before the
            // program reads it.
            std::ofstream f(dir / "in.dat", std::ios::binary);
            f.write(reinterpret_cast<const char*>(c.dataset->data()), std::streamsize(c.dataset->size()));
        }
        // Standard error goes to a file because the notes and errors in it are part of what each
        // case checks. The quotes keep each path one argument.
        const std::string command = std::string("'") + FDTD2TOUCHSTONE + "' '" + (dir / "in.dat").string() + "' '" +
                                    (dir / c.output).string() + "' 2>'" + (dir / "err.txt").string() + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.what;
        const std::string err = slurp(dir / "err.txt");
        if (*c.error)
            EXPECT_NE(err.find(c.error), std::string::npos) << c.what << ": " << err;
        else
            EXPECT_EQ(err, "") << c.what;
        if (c.data) {
            const std::string out = slurp(dir / c.output);
            EXPECT_NE(out.find(c.data), std::string::npos) << c.what << ":\n" << out;
            // The expected text ends with its newline, so any newline found after it would mean a
            // second data line.
            EXPECT_EQ(out.find('\n', out.find(c.data) + std::strlen(c.data)), std::string::npos)
                << c.what << ": more than one frequency line:\n" << out;
        } else {
            // A refusal has to begin with the error itself and must not leave an output file.
            EXPECT_TRUE(err.rfind("ERROR: ", 0) == 0) << c.what << ": " << err;
            EXPECT_FALSE(std::filesystem::exists(dir / c.output)) << c.what;
        }
    }
    std::filesystem::remove_all(dir);
}

// A .ts name gives Touchstone 2.0: the dataset's own matrix with each
// port's resistance in [Reference], not renormalised; .s2p stays 1.1 with
// the renormalised matrix; a port-1 dataset of two ports has no 2.0 form.
TEST(TouchstoneMatrix, LinePortsGiveTheirZ0AndGammaAsCommentRows)
{
    // Port 2 is a line port: its Z0 and gamma per frequency in comment rows
    // that a reader skips, in the 1.1 and 2.0 files and in a .s1p (port 1
    // alone, so none there).
    const std::vector<double> frequency = {1e9, 2e9};
    auto columns = std::vector<std::pair<std::string, std::vector<C>>>{
        {"S11", {C(0.01, 0), C(0.02, 0)}}, {"S21", {C(0.9, -0.3), C(0.5, -0.8)}},
        {"S12", {C(0.9, -0.3), C(0.5, -0.8)}}, {"S22", {C(0.03, 0), C(0.01, 0.01)}}};
    auto bytes = datasetOf(columns, {50, 50}, frequency);
    Dataset d;
    ASSERT_EQ(parseDataset(bytes, d), "");
    // Added to the Dataset after reading, so these columns do not pass through the byte format.
    // They follow frequency and must still be found, by name.
    d.variables.push_back({"Z0_2", "frequency", false, {C(49.5, -0.25), C(50.25, 0.5)}});
    d.variables.push_back({"gamma_2", "frequency", false, {C(0.5, 38.5), C(1.25, 77.0)}});
    SParameters sp;
    ASSERT_EQ(extractSParameters(d, sp), "");
    // One heading, then one row per frequency with Z0 and gamma split into real and imaginary
    // parts: 0.5 + 38.5i gives alpha 0.5 and beta 38.5.
    const std::string rows = "! columns of the Z0gamma rows: frequency_Hz Z0_2_re Z0_2_im alpha_2 beta_2\n"
                             "! Z0gamma 1000000000 49.5 -0.25 0.5 38.5\n! Z0gamma 2000000000 50.25 0.5 1.25 77\n";
    std::ostringstream v1, v2;
    writeTouchstone(v1, sp);
    ASSERT_EQ(writeTouchstoneVersion2(v2, sp), "");
    // Both versions must carry the same rows, and both must still parse with them in place. The
    // entry compared is S21 at the second frequency.
    for (const std::string& text : {v1.str(), v2.str()}) {
        EXPECT_NE(text.find(rows), std::string::npos) << text;
        touchstoneread::File f;
        ASSERT_EQ(touchstoneread::parse(text, 2, f), "") << text;
        EXPECT_LT(std::abs(f.matrix[1][1][0] - C(0.5, -0.8)), 1e-12);
    }
    std::ostringstream one;
    // Reduced to S11 of port 1, the result must drop the line data of port 2 as well.
    writeTouchstone(one, portOneReflection(sp));
    EXPECT_EQ(one.str().find("Z0gamma"), std::string::npos) << one.str();
}

TEST(TouchstoneMatrix, TsNameGivesVersionTwoWithEachPortsReference)
{
    char name[] = "/tmp/fdtd2ts_v2_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::filesystem::path dir = name;
    auto slurp = [](const std::filesystem::path& p) {
        std::ifstream in(p);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Writes the dataset, runs the program on it and returns the exit status, or -1 if it did not
    // exit normally. The text in err is replaced on each call.
    auto run = [&](const std::vector<unsigned char>& dataset, const std::string& output, std::string& err) {
        {
            std::ofstream f(dir / "in.dat", std::ios::binary);
            f.write(reinterpret_cast<const char*>(dataset.data()), std::streamsize(dataset.size()));
        }
        const std::string command = std::string("'") + FDTD2TOUCHSTONE + "' '" + (dir / "in.dat").string() + "' '" +
                                    (dir / output).string() + "' 2>'" + (dir / "err.txt").string() + "'";
        const int status = std::system(command.c_str());
        err = slurp(dir / "err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const SMatrix z = {{C(30, 12), C(20, -5)}, {C(20, -5), C(45, 3)}};
    const std::vector<double> frequency = {1e9, 2e9, 3e9};
    std::vector<SMatrix> s;
    std::vector<std::pair<std::string, std::vector<C>>> columns = {{"S11", {}}, {"S21", {}}, {"S12", {}}, {"S22", {}}};
    // The reactance of port 1 grows by 10 ohms per step (12, 22, 32), so each frequency has its
    // own matrix and a mix-up between them would show.
    for (std::size_t k = 0; k < frequency.size(); ++k) {
        SMatrix zk = z;
        zk[0][0] += C(0, 10.0 * double(k));
        s.push_back(fromImpedance(zk, {50, 75}));
        // Follows the order of the names above: S11, S21, then S12, S22.
        columns[0].second.push_back(s[k][0][0]), columns[1].second.push_back(s[k][1][0]);
        columns[2].second.push_back(s[k][0][1]), columns[3].second.push_back(s[k][1][1]);
    }
    const auto complete = datasetOf(columns, {50, 75}, frequency);

    std::string err;
    ASSERT_EQ(run(complete, "out.ts", err), 0) << err;
    EXPECT_EQ(err, "") << "nothing is renormalised, so there is nothing to note";
    const std::string text = slurp(dir / "out.ts");
    touchstoneread::File f;
    // No port count is given here (0), so the 2 checked below has to come from the file itself.
    ASSERT_EQ(touchstoneread::parse(text, 0, f), "") << text;
    EXPECT_EQ(f.version, 2);
    EXPECT_EQ(f.ports, 2u);
    EXPECT_EQ(f.reference, (std::vector<double>{50, 75}));
    // The loop below indexes the matrices by frequency, so a wrong count must stop the test.
    ASSERT_EQ(f.frequency, frequency);
    for (std::size_t k = 0; k < frequency.size(); ++k)
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                EXPECT_LT(std::abs(f.matrix[k][i][j] - s[k][i][j]), 1e-11) << k << " S" << i + 1 << j + 1;

    // The same dataset under another name: now both ports refer to 50 ohms, the resistance of port
    // 1.
    ASSERT_EQ(run(complete, "out.s2p", err), 0) << err;
    touchstoneread::File v1;
    ASSERT_EQ(touchstoneread::parse(slurp(dir / "out.s2p"), 2, v1), "");
    EXPECT_EQ(v1.version, 1);
    EXPECT_EQ(v1.reference, (std::vector<double>{50, 50}));
    // z without the added reactance belongs to the first frequency, hence the comparison with
    // v1.matrix[0].
    const SMatrix renormalised = fromImpedance(z, {50, 50});
    EXPECT_LT(std::abs(v1.matrix[0][1][0] - renormalised[1][0]), 1e-10);

    // Removes the file of the first run, so the check that none exists speaks for the refused run
    // alone.
    std::filesystem::remove(dir / "out.ts");
    EXPECT_EQ(run(datasetOf({{"S11", {C(0.1, 0)}}, {"S21", {C(0.9, 0)}}}, {}, {1e9}), "out.ts", err), 1);
    EXPECT_NE(err.find("needs the complete matrix"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.ts"));
    std::filesystem::remove_all(dir);
}

} // namespace
