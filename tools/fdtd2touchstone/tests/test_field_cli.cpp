// fdtd2touchstone --field as a user runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "h5dump.h"

// POSIX leaves it to the program to declare this variable. posix_spawn gets it below, so the child
// sees the same environment as the test.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// No shell takes part, so an argument with a space such as "two GHz" arrives as one. The child's
// stderr goes to a temporary file that is read only after waitpid, when it is complete. The result
// is the exit code, or -1 when the start failed or a signal ended the child.
int run(std::vector<std::string> args, std::string& err)
{
    args.insert(args.begin(), FDTD2TOUCHSTONE);
    // These pointers lead into the strings of args, so args must not change after this point; the
    // program name is therefore inserted first.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    char log[] = "/tmp/fieldcli_XXXXXX";
    const int fd = mkstemp(log);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 2);
    pid_t pid;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fd);
    int status = -1;
    if (rc == 0)
        waitpid(pid, &status, 0);
    std::ifstream in(log);
    err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    unlink(log);
    return rc == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The length of z decides the shape: one value gives a plane of 3 x 2 nodes, two values give a
// box. A failed ASSERT leaves only this helper, not the calling test.
void writeDump(const std::string& path, std::vector<double> z)
{
    DumpLayout l;
    l.quantity = "E";
    l.frequencyDomain = true;
    l.coords[0] = {0.0, 1e-3, 2e-3};
    l.coords[1] = {0.0, 1e-3};
    l.coords[2] = std::move(z);
    std::vector<std::complex<float>> v(3 * l.nodes(), {1.0f, 0.5f});
    H5DumpFile f;
    ASSERT_EQ(f.create(path, l), "");
    ASSERT_EQ(f.writeFrequency(1e9, v.data()), "");
    ASSERT_EQ(f.writeFrequency(2e9, v.data()), "");
    ASSERT_EQ(f.close(), "");
}

TEST(FieldCli, DrawsAPlaneAndRefusesWhatIsNone)
{
    char name[] = "/tmp/fieldcli_dir_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const fs::path dir = name;
    writeDump((dir / "plane.h5").string(), {5e-4});
    writeDump((dir / "box.h5").string(), {0.0, 1e-3});
    std::string err;
    // Only the drawing needs gnuplot; the refusals below are checked on every machine.
    if (access("/usr/bin/gnuplot", X_OK) == 0) {
        EXPECT_EQ(run({"--field", (dir / "plane.h5").string(), (dir / "plane.png").string(), "2e9"}, err), 0) << err;
        EXPECT_GT(fs::file_size(dir / "plane.png"), 1000u);
    }
    EXPECT_EQ(run({"--field", (dir / "box.h5").string(), (dir / "box.png").string()}, err), 1);
    EXPECT_NE(err.find("ERROR: "), std::string::npos) << err;
    EXPECT_NE(err.find("is not a plane"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir / "box.png"));
    // Exit code 2 stands for arguments that cannot be used, 1 above for a dump that cannot be
    // drawn, and 3 below for an output path equal to the input.
    EXPECT_EQ(run({"--field", (dir / "plane.h5").string(), (dir / "x.png"), "two GHz"}, err), 2);
    EXPECT_EQ(run({"--field", (dir / "plane.h5").string()}, err), 2) << "no PNG named";
    EXPECT_EQ(run({"--field", (dir / "plane.h5").string(), (dir / "plane.h5").string()}, err), 3)
        << "the output would replace the input";
    fs::remove_all(dir);
}

} // namespace
