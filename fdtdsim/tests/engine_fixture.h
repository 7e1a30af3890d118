#pragma once
// Shared by the engine tests: a simulation parsed and set up from input text,
// and a scratch folder to run in (the time loop looks for "ABORT" and writes
// the result file in the current folder).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "prepare.h"
#include "simulation.h"

inline std::unique_ptr<Simulation> loadSimulation(const std::string& text, unsigned threads)
{
    auto sim = std::make_unique<Simulation>(threads);
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    int code = parse(*sim, buffer.data());
    EXPECT_EQ(code, 0) << "parse";
    if (code == 0) {
        code = sim->setup();
        EXPECT_EQ(code, 0) << "setup";
    }
    return code == 0 ? std::move(sim) : nullptr;
}

// Mesh line of `count` nodes at a fixed step, starting at 0.
inline std::string meshLine(char axis, unsigned count, double step)
{
    std::string s(1, axis);
    s += "Mesh ";
    for (unsigned i = 0; i < count; ++i) {
        if (i)
            s += ',';
        s += std::to_string(i * step);
    }
    return s + "\n";
}

class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        char name[] = "/tmp/fdtdengine_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        std::filesystem::current_path(folder);
    }
    void TearDown() override
    {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path previous, folder;
};
