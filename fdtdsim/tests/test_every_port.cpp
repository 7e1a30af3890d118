// Every port excited in turn (option -a): the complete S-matrix of a
// two-port, its reciprocity, and the port-1 entries left as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "dataset.h"
#include "engine_fixture.h"
#include "dataset_entries.h"
#include "exitcodes.h"
#include "setup_support.h"

namespace {

std::string exampleText(const char* name)
{
    const auto path = std::filesystem::path(__FILE__).parent_path() / "../../examples" / name;
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class EveryPort : public ScratchFolder {
protected:
    // Writes text to input.fdtd with its result file renamed, runs fdtdsim on
    // it with the options, and reads the result.
    Entries run(std::string text, const std::string& result, std::vector<std::string> options, MainRun* out = nullptr)
    {
        const std::size_t at = text.find("thru_2port.dat");
        EXPECT_NE(at, std::string::npos);
        text.replace(at, 14, result);
        std::ofstream("input.fdtd") << text;
        options.insert(options.begin(), "input.fdtd");
        MainRun r = runMain(options);
        EXPECT_EQ(r.status, 0) << r.err;
        if (out)
            *out = r;
        return readDataset(result);
    }
};

double dB(std::complex<double> v) { return 20 * std::log10(std::abs(v)); }
double degrees(std::complex<double> a, std::complex<double> b)
{
    return std::fabs(std::arg(a / b)) * 57.29577951308232;
}

TEST_F(EveryPort, SymmetricThroughLineIsReciprocal)
{
    const std::string text = exampleText("thru_2port.fdtd");
    ASSERT_FALSE(text.empty());
    MainRun r;
    const Entries d = run(text, "all.dat", {"-a", "-t2", "-v0"}, &r);
    EXPECT_EQ(d.names, (std::vector<std::string>{"S11", "S21", "S12", "S22", "port_impedance", "frequency"}));
    ASSERT_EQ(d.values.at("port_impedance").size(), 2u);
    EXPECT_EQ(d.values.at("port_impedance")[0].real(), 50.0);
    EXPECT_EQ(d.values.at("port_impedance")[1].real(), 50.0);
    const auto &s11 = d.values.at("S11"), &s21 = d.values.at("S21"), &s12 = d.values.at("S12"),
               &s22 = d.values.at("S22");
    ASSERT_EQ(s12.size(), s21.size());
    ASSERT_FALSE(s12.empty());
    for (std::size_t f = 0; f < s21.size(); ++f) {
        EXPECT_LE(std::fabs(dB(s12[f]) - dB(s21[f])), 0.01) << f;
        EXPECT_LE(degrees(s12[f], s21[f]), 0.1) << f;
        EXPECT_LE(std::fabs(dB(s22[f]) - dB(s11[f])), 0.2) << f;
        // A through-line: most of the wave arrives.
        EXPECT_GT(dB(s21[f]), -3.0) << f;
    }
    // The progress names each excitation; the check comes last.
    EXPECT_NE(r.out.find("Excitation 1 of 2: port 1 driven"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Excitation 2 of 2: port 2 driven"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("S-matrix check: reciprocity max |Sjk-Skj| = "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(passive)"), std::string::npos) << r.out;
}

TEST_F(EveryPort, PortOneEntriesAreThoseOfTheSingleExcitation)
{
    const std::string text = exampleText("thru_2port.fdtd");
    const Entries all = run(text, "all.dat", {"-a", "-t3"});
    const Entries one = run(text, "one.dat", {"-t1"});
    EXPECT_EQ(one.names, (std::vector<std::string>{"S11", "S21", "frequency"}));
    for (const char* name : {"S11", "S21", "frequency"})
        EXPECT_TRUE(all.values.at(name) == one.values.at(name)) << name;
}

TEST_F(EveryPort, AsymmetricTwoPortIsStillReciprocal)
{
    // An open stub beside the line near port 2: S22 differs from S11, while
    // S12 must still equal S21. The columns come from different runs, so a
    // mixed-up column or wave factor shows here and not on the symmetric line.
    std::string text = exampleText("thru_2port.fdtd");
    const std::size_t strip = text.find("Polygon 0.8e-3 2 2e-3");
    ASSERT_NE(strip, std::string::npos);
    text.insert(text.find('\n', strip) + 1, "Polygon 0.8e-3 2 8e-3,0.75e-3 9e-3,0.75e-3 9e-3,3e-3 8e-3,3e-3\n");
    const Entries d = run(text, "stub.dat", {"-a", "-t2"});
    const auto &s11 = d.values.at("S11"), &s21 = d.values.at("S21"), &s12 = d.values.at("S12"),
               &s22 = d.values.at("S22");
    double asymmetry = 0;
    for (std::size_t f = 0; f < s21.size(); ++f) {
        // Voltage and current are sampled half a step apart, which leaves a
        // small reciprocity error once S11 and S22 differ.
        EXPECT_LT(std::abs(s12[f] - s21[f]), 0.01) << f;
        EXPECT_LE(std::fabs(dB(s12[f]) - dB(s21[f])), 0.1) << f;
        asymmetry = std::fmax(asymmetry, std::fabs(dB(s22[f]) - dB(s11[f])));
    }
    EXPECT_GT(asymmetry, 0.5);
}

TEST_F(EveryPort, PortThatCannotBeDrivenIsRefusedOnlyWithTheOption)
{
    // Port 2 on the lowest x mesh line: fine as an observer, but its current
    // loop would leave the grid.
    std::string text = exampleText("thru_2port.fdtd");
    const std::size_t port2 = text.find("Electric 2 6 50 x 12e-3,0,0 12e-3,0,0.8e-3");
    ASSERT_NE(port2, std::string::npos);
    text.replace(port2, 42, "Electric 2 6 50 x 0,0,0 0,0,0.8e-3");
    // With a layer outside that face the loop would fit into it: a Mur
    // face there, and a step limit, since Mur lets the energy decay slowly.
    text.replace(text.find("Boundary 3 3 3 3 0 3"), 20, "Boundary 2 3 3 3 0 3");
    text.replace(text.find("Sim 0 "), 6, "Sim 2 ");
    run(text, "one.dat", {});
    std::ofstream("input.fdtd") << text;
    const MainRun r = runMain({"input.fdtd", "-a"});
    EXPECT_EQ(r.status, kPortNotExcitable);
    EXPECT_NE(r.err.find("ERROR: The current loop of port 2"), std::string::npos) << r.err;
}

} // namespace
