// The Signals table goes to its temporary file while the run samples it, so
// that a long run does not hold it in memory; the target appears at close.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine.h"
#include "engine_fixture.h"
#include "fielddump.h"

namespace {

namespace fs = std::filesystem;

class PortSignalsFile : public ScratchFolder {};

std::uintmax_t bytesBesideTarget(const char* target)
{
    std::uintmax_t bytes = 0;
    for (const auto& e : fs::directory_iterator("."))
        if (e.path().filename() != target && e.path().filename().string().find(target) != std::string::npos)
            bytes += e.file_size();
    return bytes;
}

TEST_F(PortSignalsFile, RowsReachTheTemporaryDuringTheRunAndTheTargetAtClose)
{
    FdtdEngine engine{1};
    engine.setTimeStep(0.25e-12);
    PortSignals signals(&engine, {}, nullptr);
    ASSERT_EQ(signals.open("sig.csv"), "");
    std::string expected = "step,time_s,I1_A\n";
    char row[80];
    for (uint32_t s = 0; s < 20000; ++s) {
        engine.setStep(3 * s);
        signals.sample();
        std::snprintf(row, sizeof row, "%u,%.17g,0\n", 3 * s, double(3 * s) * engine.dt());
        expected += row;
    }
    // All but what the stream still buffers is on the disk already.
    EXPECT_FALSE(fs::exists("sig.csv"));
    EXPECT_GT(bytesBesideTarget("sig.csv") + 65536, expected.size());
    ASSERT_EQ(signals.close(), "");
    std::ifstream in("sig.csv", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), expected);
    EXPECT_EQ(bytesBesideTarget("sig.csv"), 0u) << "temporary left behind";
}

TEST_F(PortSignalsFile, UnfinishedRunLeavesNoTemporary)
{
    FdtdEngine engine{1};
    {
        PortSignals signals(&engine, {}, nullptr);
        ASSERT_EQ(signals.open("sig.csv"), "");
        signals.sample();
    }
    EXPECT_FALSE(fs::exists("sig.csv"));
    EXPECT_EQ(bytesBesideTarget("sig.csv"), 0u);
}

} // namespace
