#pragma once
// For the tests of every writer: what a folder holds, a FIFO read as the
// program at its other end would, and device nodes of the test's own (never
// the system's /dev).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace targets {

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

using Names = std::vector<std::string>;

// Sorted names in a folder, to show that no temporary is left behind.
inline Names listing(const std::filesystem::path& folder)
{
    Names names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A character device node (1,3 the null device, 1,7 the full one). Empty
// when made, else why not (mknod needs root): the caller skips with it.
inline std::string makeCharDevice(const std::string& path, unsigned minor)
{
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0)
        return {};
    return std::string("cannot make a device node (") + std::strerror(errno) +
           (geteuid() == 0 ? ")" : "; the test needs root)");
}

inline bool isCharDevice(const std::string& path, unsigned minor)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == makedev(1, minor);
}

inline bool isFifo(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// The pid of a process that has ended, for temporaries left by a killed
// run (the pid may be reused later, which would only keep such a file);
// -1 when no child could be started.
inline pid_t endedProcess()
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return pid;
}

// Reads a FIFO as the program at its other end does, without hanging when
// no writer ever comes: opened before the writer, read until finish() is
// called and the writer has gone.
class PipeReader {
public:
    explicit PipeReader(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        if (fd >= 0)
            thread = std::thread([this] { loop(); });
    }
    ~PipeReader() { finish(); }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;
    std::string finish()
    {
        done = true;
        if (thread.joinable())
            thread.join();
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        return got;
    }

private:
    void loop()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, std::size_t(n));
            else if (n == 0 && done)
                break; // no writer, and the run is over
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    int fd;
    std::atomic<bool> done{false};
    std::string got;
    std::thread thread;
};

} // namespace targets
