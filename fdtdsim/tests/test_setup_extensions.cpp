// The extension registry: which kinds a model asks for and in which order
// their hooks run; and a material that brings its own per-step work.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "extensions.h"
#include "materials.h"
#include "parser.h"
#include "setup_support.h"
#include "setupstate.h"
#include "mur.h"
#include "softsource.h"

namespace {

std::string names(const std::vector<std::unique_ptr<SetupExtension>>& extensions)
{
    std::string out;
    for (const auto& x : extensions)
        out += std::string(out.empty() ? "" : ",") + x->name();
    return out;
}

const std::string kMesh = uniformMesh(8, 1e-3);
const char* kPort = "Electric 1 6 50 x 3e-3,3e-3,2e-3 3e-3,3e-3,4e-3\n";

TEST(Extensions, FaceCodesAndLinesPickTheKindsInHookOrder)
{
    struct Case {
        const char* boundary;
        const char* kinds;
    } cases[] = {
        {"0 0 0 0 0 0", "medium,soft source"},
        {"0 1 0 0 1 0", "medium,soft source"},  // walls live in the factors
        {"2 0 0 0 0 0", "Mur,medium,soft source"},
        // The PML corrects E before the Mur faces read their neighbours.
        {"2 3 0 0 2 0", "PML,Mur,medium,soft source"},
        {"3 3 3 3 3 3", "PML,medium,soft source"},
    };
    for (const Case& c : cases) {
        std::string text = fileHead(kMesh, kMesh, kMesh, c.boundary) + kPort;
        Model m;
        testing::internal::CaptureStderr();
        ASSERT_EQ(parse(m, text.data()), 0) << c.boundary;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(names(createExtensions(m)), c.kinds) << c.boundary;

        // The engine gets their hooks in that order, the source last.
        Parsed p = parseText(fileHead(kMesh, kMesh, kMesh, c.boundary) + kPort);
        ASSERT_EQ(p.code, 0);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        ASSERT_EQ(p.sim->setup(), 0) << c.boundary;
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        std::vector<const StepHook*> installed;
        for (const auto& x : p.state().extensions)
            if (x->hook)
                installed.push_back(x->hook);
        std::vector<const StepHook*> hooks;
        for (const auto& h : p.engine().hooks())
            hooks.push_back(h.get());
        EXPECT_EQ(hooks, installed) << c.boundary;
        ASSERT_FALSE(hooks.empty());
        EXPECT_NE(dynamic_cast<const SoftSource*>(hooks.back()), nullptr) << c.boundary;
    }
}

// A medium with per-step work: its extension corrects one factor and adds
// a hook that counts its calls and resets.
std::size_t mediumBytes = 4096;

struct CountingHook : StepHook {
    int calls = 0, resets = 0;
    void afterE(FdtdEngine&, const Slab&) override { ++calls; }
    void reset() override { ++resets; }
    std::size_t stateBytes() const override { return mediumBytes; }
    bool rankSafe() const override { return true; }
};

CountingHook* lastCounter = nullptr;

struct CountingExtension : SetupExtension {
    const char* name() const override { return "counting medium"; }
    int install(EngineSetup& setup, std::unique_ptr<StepHook>& hook) override
    {
        const FdtdEngine& e = setup.e;
        setup.state.factors.Ca()[e.index(3, 3, 3, 0)] = 0.5f;
        auto counter = std::make_unique<CountingHook>();
        lastCounter = counter.get();
        hook = std::move(counter);
        return 0;
    }
};

struct DispersiveDielectric : MatDielectric {
    std::unique_ptr<SetupExtension> createExtension() const override { return std::make_unique<CountingExtension>(); }
};

TEST(Extensions, AMaterialsOwnExtensionCorrectsFactorsAndStepsBeforeTheSource)
{
    Parsed p = parseText(fileHead(kMesh, kMesh, kMesh, "2 2 2 2 2 2") + kPort);
    ASSERT_EQ(p.code, 0);
    p.sim->geometry.materials.push_back(new DispersiveDielectric);
    lastCounter = nullptr;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(p.sim->setup(), 0);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    FdtdEngine& e = p.engine();
    ASSERT_NE(lastCounter, nullptr);

    // The correction reached the compressed tables.
    const std::size_t q = ((std::size_t)3 * e.nodes(1) + 3) * e.groups() + 3 % e.groups();
    EXPECT_EQ(e.factors().Ca()[(std::size_t(e.factors().indexA[q]) + 0) * 4 + 3 / e.groups()], 0.5f);
    // Its hook runs every step after the Mur faces and before the source,
    // counts in the memory report and is reset by a restart.
    const auto& hooks = e.hooks();
    ASSERT_EQ(hooks.size(), 3u);
    EXPECT_NE(murFace(e, 0), nullptr);
    EXPECT_NE(dynamic_cast<const SoftSource*>(hooks[2].get()), nullptr);
    EXPECT_GE(hooks[1]->stateBytes(), 4096u);
    EXPECT_GE(e.hookStateBytes(), hooks[0]->stateBytes() + 4096u);
    e.runSteps(5);
    EXPECT_EQ(lastCounter->calls, 5 * int(e.slabs().size()));
    e.restart();
    EXPECT_EQ(lastCounter->resets, 1);
}

// The quiet-mode memory figure of a set-up, with or without the medium.
int quietMegabytes(bool withMedium)
{
    Parsed p = parseText(fileHead(kMesh, kMesh, kMesh, "2 2 2 2 2 2") + kPort);
    EXPECT_EQ(p.code, 0);
    if (withMedium)
        p.sim->geometry.materials.push_back(new DispersiveDielectric);
    VerboseLevel quiet(-1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(p.sim->setup(), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    int nx = 0, ny = 0, nz = 0, mb = -1;
    EXPECT_EQ(std::sscanf(out.c_str(), "%dx%dx%d, %d MBytes", &nx, &ny, &nz, &mb), 4) << out;
    return mb;
}

TEST(Extensions, TheMemoryReportCountsEveryHooksState)
{
    mediumBytes = std::size_t(8) << 20;
    const int without = quietMegabytes(false), with = quietMegabytes(true);
    mediumBytes = 4096;
    EXPECT_EQ(with - without, 8);
}

} // namespace
