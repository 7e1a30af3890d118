// FdtdEngine::restart: the next excitation on the same set-up starts from
// nothing, in the engine and in every hook and probe, also in a hook the
// engine does not know.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine_fixture.h"
#include "probes.h"
#include "setup_support.h"

namespace {

std::string thruLine()
{
    const auto path = std::filesystem::path(__FILE__).parent_path() / "../../examples/thru_2port.fdtd";
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Counts the steps since its last reset, and notes that count whenever a
// step 0 begins: a restart that forgets the hook shows as a count above 0.
struct StepCounter : StepHook {
    void beforeE(FdtdEngine& e, const Slab& slab) override
    {
        if (slab.thread == 0 && e.step() == 0)
            atStepZero.push_back(steps);
    }
    void afterH(FdtdEngine&, const Slab& slab) override
    {
        if (slab.thread == 0)
            ++steps;
    }
    void reset() override
    {
        steps = 0;
        ++resets;
    }
    uint32_t steps = 0;
    int resets = 0;
    std::vector<uint32_t> atStepZero;
};

class Restart : public ScratchFolder {};

TEST_F(Restart, RunAfterRestartEqualsAFreshRun)
{
    // PML faces (psi values) and port spectra both carry the first run into
    // the second unless restart() clears them.
    VerboseLevel quiet(-1);
    const std::string text = thruLine();
    ASSERT_FALSE(text.empty());
    auto used = loadSimulation(text, 2);
    auto fresh = loadSimulation(text, 2);
    ASSERT_TRUE(used && fresh);
    auto owned = std::make_unique<StepCounter>();
    StepCounter& counter = *owned;
    used->engine->addHook(std::move(owned));

    used->engine->runSteps(700);
    ASSERT_EQ(used->engine->step(), 700u);
    used->engine->restart();
    EXPECT_EQ(used->engine->step(), 0u);
    EXPECT_EQ(counter.resets, 1);
    // E and H are one block.
    const float* fields = used->engine->E();
    const std::size_t floats = used->engine->positions() * 24;
    EXPECT_EQ(std::count(fields, fields + floats, 0.0f), std::ptrdiff_t(floats));
    for (const VoltageProbe* v : used->results.ports)
        for (const auto& value : v->spectrum)
            EXPECT_EQ(value, std::complex<double>(0.0)) << "port " << v->number;

    used->engine->runSteps(500);
    fresh->engine->runSteps(500);
    EXPECT_EQ(counter.atStepZero, (std::vector<uint32_t>{0, 0}));
    ASSERT_EQ(used->results.ports.size(), fresh->results.ports.size());
    for (std::size_t p = 0; p < used->results.ports.size(); ++p)
        EXPECT_TRUE(used->results.ports[p]->spectrum == fresh->results.ports[p]->spectrum) << "port " << p + 1;
    EXPECT_TRUE(used->results.excitedCurrent->spectrum == fresh->results.excitedCurrent->spectrum);
    EXPECT_TRUE(std::equal(fields, fields + floats, fresh->engine->E()));
}

TEST_F(Restart, EveryPortRunResetsAHookWithStateBeforeEachFurtherExcitation)
{
    VerboseLevel quiet(-1);
    std::string text = thruLine();
    const std::size_t at = text.find("thru_2port.dat");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 14, "all.dat");
    auto sim = std::make_unique<Simulation>(1);
    sim->allPorts = true;
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    ASSERT_EQ(parse(*sim, buffer.data()), 0);
    ASSERT_EQ(sim->setup(), 0);
    auto owned = std::make_unique<StepCounter>();
    StepCounter& counter = *owned;
    sim->engine->addHook(std::move(owned));

    ASSERT_TRUE(sim->run());
    EXPECT_EQ(counter.resets, 1) << "one restart between the two excitations";
    EXPECT_EQ(counter.atStepZero, (std::vector<uint32_t>{0, 0})) << "each excitation starts from a reset hook";
}

} // namespace
