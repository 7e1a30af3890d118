/*
 * Builds dataset files byte by byte and checks how they are read, verified and turned into
 * S-parameters. Bytes go through parseDataset into a Dataset, extractSParameters picks the
 * S-parameters out of that, and writeTouchstone or writeCsv turns them into text. Reading and
 * extraction report by string: empty means success, other text is the message the tests search.
 * The damage tests start from a good file and change one thing at a time, so each message can be
 * tied to its cause.
 */
#include "touchstone.h"
#include "crc32.h"
#include "datasetbytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace {

using datasetbytes::Bytes;
using datasetbytes::withChecksum;

// One port, two frequencies: S11 = (0.5, -0.25), (0.1, 0.2) at 1 GHz and 2 GHz.
Bytes onePortFile()
{
    // Bytes 0 to 15 are magic, version word and entry block size. The size 40 is 22 for S11 (two
    // words, then 4 and 10 bytes of text with their terminators) plus 18 for frequency (two words
    // and 10 bytes). The values follow at byte 56 in entry order, and the tests below rely on
    // these offsets.
    Bytes f;
    f.raw("ZarnData", 8);
    f.u32(0x03020000u);
    f.u32(40);
    f.u32(3), f.u32(2), f.text("S11"), f.text("frequency");
    f.u32(5), f.u32(2), f.text("frequency");
    f.f64(0.5), f.f64(-0.25), f.f64(0.1), f.f64(0.2);
    f.f64(1e9), f.f64(2e9);
    return f;
}

TEST(Dataset, ReadsOnePortFile)
{
    Bytes f = onePortFile();
    // 56 bytes before the values, four doubles for two complex S11 values and two for the
    // frequencies make 104.
    ASSERT_EQ(f.b.size(), 56u + 4 * 8 + 2 * 8);
    Dataset d;
    ASSERT_EQ(parseDataset(f.b, d), "");
    ASSERT_EQ(d.variables.size(), 2u);
    EXPECT_EQ(d.variables[0].name, "S11");
    EXPECT_EQ(d.variables[0].dependency, "frequency");
    EXPECT_FALSE(d.variables[0].real);
    EXPECT_TRUE(d.variables[1].real);

    SParameters sp;
    ASSERT_EQ(extractSParameters(d, sp), "");
    // One inner vector per port, indexed by frequency: sp.s[0][1] is S11 at 2 GHz.
    ASSERT_EQ(sp.s.size(), 1u);
    EXPECT_EQ(sp.frequency, (std::vector<double>{1e9, 2e9}));
    EXPECT_EQ(sp.s[0][0], std::complex<double>(0.5, -0.25));
    EXPECT_EQ(sp.s[0][1], std::complex<double>(0.1, 0.2));

    std::ostringstream ts;
    writeTouchstone(ts, sp);
    const std::string t = ts.str();
    EXPECT_NE(t.find("# Hz S RI R 50\n1000000000 0.5 -0.25\n2000000000 0.1 0.2\n"), std::string::npos) << t;
}

TEST(Dataset, Crc32IsTheCommonOne)
{
    // The check value of CRC-32 (zlib, PNG, Ethernet).
    EXPECT_EQ(checksumCrc32(0, "123456789", 9), 0xCBF43926u);
    // The result of one call can be passed to the next, so data in pieces gives the same sum as
    // data in one go.
    EXPECT_EQ(checksumCrc32(checksumCrc32(0, "1234", 4), "56789", 5), 0xCBF43926u);
    EXPECT_EQ(checksumCrc32(0, "", 0), 0u);
}

TEST(Dataset, ChecksumRecordIsVerifiedAndEveryDamagedByteRefused)
{
    // The checksum record adds 8 bytes to the 104, a tag at 104 and the CRC up to 111, and does
    // not show up as a variable.
    const Bytes good = withChecksum(onePortFile());
    Dataset d;
    ASSERT_EQ(parseDataset(good.b, d), "");
    ASSERT_EQ(d.variables.size(), 2u);
    // Real entries are held as complex numbers with a zero imaginary part.
    EXPECT_EQ(d.variables[1].values.back(), std::complex<double>(2e9, 0.0));

    // Where a damaged byte lies decides the message.
    struct Case {
        std::size_t at;
        const char* message;
    } cases[] = {
        {0, "not a dataset"},             // magic
        {9, "version"},                   // version word
        {12, "checksum"},                 // entry block size
        {16, "checksum"},                 // flags of S11
        {20, "checksum"},                 // count of S11
        {25, "checksum"},                 // dependency text
        {56, "checksum"},                 // first value
        {103, "checksum"},                // last byte of the last value
        {104, "unexpected bytes"},        // the record's tag
        {111, "checksum"},                // the stored CRC
    };
    ASSERT_EQ(good.b.size(), 112u);
    for (const Case& c : cases) {
        Bytes bad = good;
        // Flipping 0x10 in byte 12 turns the block size 40 into 56, yet the answer is "checksum":
        // the sum is tested before the layout is believed. Magic and version come earlier still.
        // With a damaged tag the last 8 bytes no longer count as a record, so they are left over.
        bad.b[c.at] ^= 0x10;
        Dataset out;
        const std::string err = parseDataset(bad.b, out);
        EXPECT_NE(err.find(c.message), std::string::npos) << "byte " << c.at << ": " << err;
        EXPECT_TRUE(out.variables.empty());
    }
    // And any change of any byte is refused.
    for (std::size_t at = 0; at < good.b.size(); ++at)
        for (unsigned char flip : {0x01, 0x80, 0xff}) {
            Bytes bad = good;
            bad.b[at] ^= flip;
            Dataset out;
            EXPECT_NE(parseDataset(bad.b, out), "") << "byte " << at << " xor " << int(flip);
        }
    // A cut-off record, or a record on a file that lost a value.
    Bytes cut = good;
    cut.b.resize(cut.b.size() - 3);
    EXPECT_NE(parseDataset(cut.b, d), "");
    Bytes shorter = onePortFile();
    // The checksum is made after the value is dropped, so it matches, and the missing 8 bytes must
    // be noticed from the entry counts.
    shorter.b.resize(shorter.b.size() - 8);
    EXPECT_NE(parseDataset(withChecksum(shorter).b, d).find("truncated"), std::string::npos);
}

TEST(Dataset, TwoPortsGiveOneColumnPerPort)
{
    Bytes f;
    f.raw("ZarnData", 8);
    f.u32(0x03020000u);
    // 22 bytes each for S11 and S21 and 18 for frequency.
    f.u32(62);
    f.u32(3), f.u32(1), f.text("S11"), f.text("frequency");
    f.u32(3), f.u32(1), f.text("S21"), f.text("frequency");
    f.u32(5), f.u32(1), f.text("frequency");
    f.f64(0.1), f.f64(0.0), f.f64(0.0), f.f64(-0.9);
    f.f64(3e9);
    Dataset d;
    SParameters sp;
    ASSERT_EQ(parseDataset(f.b, d), "");
    ASSERT_EQ(extractSParameters(d, sp), "");
    ASSERT_EQ(sp.s.size(), 2u);
    std::ostringstream csv;
    writeCsv(csv, sp);
    EXPECT_EQ(csv.str().substr(0, csv.str().find('\n')),
              "frequency_Hz,S11_re,S11_im,S11_dB,S11_deg,S21_re,S21_im,S21_dB,S21_deg");
    // 0.1 is 20 log10(0.1) = -20 dB at 0 degrees. The text compared stops before the dB value of
    // S21, which is not a round number.
    EXPECT_NE(csv.str().find("\n3000000000,0.1,0,-20,0,0,-0.9,"), std::string::npos) << csv.str();
}

TEST(Dataset, LinePortEntriesBecomeCsvColumns)
{
    // S11, frequency, then what line port 1 measured.
    Dataset d;
    // Fills the Dataset directly, without bytes. Real entries get no dependency, complex ones
    // depend on frequency.
    auto add = [&d](const char* name, bool real, std::vector<std::complex<double>> values) {
        d.variables.push_back({name, real ? "" : "frequency", real, std::move(values)});
    };
    add("S11", false, {{0.1, 0.0}});
    add("frequency", true, {3e9});
    add("Z0_1", false, {{49.5, -0.25}});
    add("gamma_1", false, {{0.5, 120.0}});
    SParameters sp;
    ASSERT_EQ(extractSParameters(d, sp), "");
    // Z0_1 and gamma_1 together make one line entry. The real part of gamma becomes the alpha
    // column, the imaginary part the beta column.
    ASSERT_EQ(sp.lines.size(), 1u);
    std::ostringstream csv;
    writeCsv(csv, sp);
    EXPECT_EQ(csv.str(), "frequency_Hz,S11_re,S11_im,S11_dB,S11_deg,Z0_1_re,Z0_1_im,alpha_1_Np_per_m,"
                         "beta_1_rad_per_m\n3000000000,0.1,0,-20,0,49.5,-0.25,0.5,120\n");
    // Half of the pair is a damaged file.
    d.variables.pop_back();
    EXPECT_NE(extractSParameters(d, sp), "");
}

TEST(Dataset, RefusesFilesThatAreNotDatasets)
{
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        const char* message;
    };
    std::vector<Case> cases;
    // Six bytes, fewer than the magic alone takes.
    cases.push_back({"text file", {'S', 'i', 'm', ' ', '2', '0'}, "not a dataset"});
    Bytes badMagic = onePortFile();
    badMagic.b[0] = 'X';
    cases.push_back({"wrong magic", badMagic.b, "not a dataset"});
    Bytes badVersion = onePortFile();
    badVersion.b[10] = 9;
    cases.push_back({"wrong version", badVersion.b, "version"});
    Bytes longHeader = onePortFile();
    // A block of 200 bytes from byte 16 would end at 216, in a file of 104.
    longHeader.b[12] = 200;
    cases.push_back({"entry block past end", longHeader.b, "truncated"});
    Bytes cut = onePortFile();
    cut.b.resize(cut.b.size() - 1);
    cases.push_back({"last value cut", cut.b, "truncated"});
    Bytes noTerminator = onePortFile();
    noTerminator.b[12] = 20; // the S11 entry then ends inside its dependency text
    cases.push_back({"unterminated name", noTerminator.b, "corrupt"});
    Bytes trailing = onePortFile();
    // A double is as long as a checksum record, so length alone must not make these 8 bytes pass
    // for one.
    trailing.f64(3e9);
    cases.push_back({"bytes after the values", trailing.b, "unexpected bytes"});
    for (const auto& c : cases) {
        Dataset d;
        const std::string err = parseDataset(c.bytes, d);
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
        // A refused file leaves no half-read variables behind.
        EXPECT_TRUE(d.variables.empty()) << c.what;
    }
}

TEST(Dataset, DatasetWithoutSParametersIsRefused)
{
    Bytes f;
    f.raw("ZarnData", 8);
    f.u32(0x03020000u);
    f.u32(18);
    f.u32(5), f.u32(1), f.text("frequency");
    f.f64(1e9);
    Dataset d;
    // The file itself is well formed, so reading succeeds and the refusal comes from the
    // extraction.
    ASSERT_EQ(parseDataset(f.b, d), "");
    SParameters sp;
    EXPECT_EQ(extractSParameters(d, sp), "dataset has no S-parameters");
}

} // namespace
