/*
 * Builds new output under a temporary name and moves it to the target in one step.
 * AtomicFile::open resolves links, clears leftovers, creates the temporary and wraps it in a
 * stream; the caller writes, then commit flushes, syncs and renames, or copies when the target is
 * a device or pipe. A non-empty temporary_ marks an open transaction: discard, abandon and a
 * finished commit empty it, so the destructor has nothing left to remove. The free functions at
 * the end answer questions about paths with the same link and folder rules, so that their answers
 * match what open will do.
 */
#include "atomicfile.h"
#include "tempregistry.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An error of 0 becomes "write error": a stream can carry the failure of an earlier write while
// errno no longer tells the cause.
std::string reason(int error)
{
    return error ? std::strerror(error) : "write error";
}

// "a/b" gives "a", "/b" gives "/" and "b" gives ".", so the result can always be opened as a
// folder.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path a write through path ends in: symbolic links followed, also a
// dangling one (the file it names is created, as an in-place write would).
std::string followLinks(const std::string& path)
{
    std::string p = path;
    // The bound ends a circle of links, which would otherwise be followed for ever.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info;
        if (lstat(p.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return p;
        char to[PATH_MAX];
        const ssize_t n = readlink(p.c_str(), to, sizeof to - 1);
        if (n <= 0)
            return p;
        // readlink adds no terminating zero, so the text is built from the returned length.
        const std::string next(to, std::size_t(n));
        const std::size_t slash = p.find_last_of('/');
        // A relative link counts from the folder of the link, not from the working directory:
        // "out/a" pointing to "b" becomes "out/b", while "/x/b" replaces the whole path.
        p = next[0] == '/' || slash == std::string::npos ? next : p.substr(0, slash + 1) + next;
    }
    return p; // a loop: the open fails on it with a reason
}

std::string systemTemporaryFolder()
{
    const char* dir = std::getenv("TMPDIR");
    struct stat info;
    if (dir && *dir && stat(dir, &info) == 0 && S_ISDIR(info.st_mode))
        return dir;
    return "/tmp";
}

// Folders are left out because callers treat them apart: they are refused, not written into.
bool isSpecial(const struct stat& info)
{
    return !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

// ".BASE.tmp-PID-N": the pid, or 0 when name is no temporary of base.
long temporaryOwner(const std::string& name, const std::string& base)
{
    const std::string prefix = "." + base + ".tmp-";
    if (name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    // The first digit is tested by hand since strtol would also take blanks, a sign or leading
    // zeros. For base "out.txt", ".out.txt.tmp-1234-7" gives 1234, and ".out.txt.tmp-1234-" gives
    // 0 for want of a number at the end.
    const char* p = name.c_str() + prefix.size();
    if (*p < '1' || *p > '9')
        return 0;
    char* end;
    const long pid = std::strtol(p, &end, 10);
    if (*end != '-' || end[1] < '0' || end[1] > '9')
        return 0;
    for (p = end + 1; *p; ++p)
        if (*p < '0' || *p > '9')
            return 0;
    return pid;
}

// What an earlier run that died (a kill, a crash, a power cut) left of the
// temporaries of this target; a live process's ones stay.
void removeStaleTemporaries(const std::string& folder, const std::string& base)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    const long self = (long)getpid();
    while (const dirent* entry = readdir(dir)) {
        const long pid = temporaryOwner(entry->d_name, base);
        // kill gives zero and negative numbers a meaning as process groups, so only a plain pid
        // may get that far. The upper bound also drops the LONG_MAX that strtol returns on
        // overflow and keeps the cast to pid_t from cutting the number.
        if (pid <= 0 || pid == self || pid > INT_MAX)
            continue;
        // Signal 0 delivers nothing and only asks whether the process exists. Only ESRCH proves it
        // gone; EPERM, for one, means it lives under another user, so its file stays.
        if (kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat info;
        // lstat does not follow links, so a symbolic link or folder that happens to bear such a
        // name is left alone.
        if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            unlink(path.c_str());
    }
    closedir(dir);
}

// A new file ".BASE.tmp-PID-N" in folder that no one else uses; -1 with
// errno set when the folder takes none.
int createTemporary(const std::string& folder, const std::string& base, std::string& created)
{
    // Shared by all threads of the process: the pid separates processes, the counter separates the
    // files within one.
    static std::atomic<unsigned> counter{0};
    // For "." the prefix is empty and for "/" no second slash is added, so target "x" gives
    // ".x.tmp-PID-1" on the first call.
    const std::string prefix = folder == "." ? std::string() : folder == "/" ? folder : folder + "/";
    for (int attempt = 0; attempt < 100; ++attempt) {
        created = prefix + "." + base + ".tmp-" + std::to_string((long)getpid()) + "-" + std::to_string(++counter);
        // O_EXCL makes the open fail on a name already taken, even by a dangling link, instead of
        // reusing it. Only that case tries the next number; another error would come back each
        // time and is returned at once. created holds the last name tried even on failure.
        const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

void syncFolder(const std::string& path)
{
    // Makes the rename itself durable; not every file system allows it.
    const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The outcome is ignored because the rename has already happened and the new content is in
    // place.
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// The content of from written into the device or pipe to; 0 or errno.
int copyInto(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    // Neither O_CREAT nor O_TRUNC, as the target exists and is no regular file. O_NOCTTY keeps a
    // terminal from becoming the controlling one of this process.
    const int out = ::open(to.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (out < 0) {
        // Saved first, because close may change errno.
        const int failure = errno;
        close(in);
        return failure;
    }
    int failure = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failure = n < 0 ? errno : 0;
            break;
        }
        // A pipe may take only part of the buffer, so writing goes on from done: of 65536 bytes
        // with 4096 taken, the next call offers 61440.
        for (ssize_t done = 0; done < n && !failure;) {
            const ssize_t w = write(out, buffer + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                failure = w < 0 ? errno : EIO;
            else
                done += w;
        }
        if (failure)
            break;
    }
    // close can report a write error that was delayed until then; it counts unless an earlier
    // failure is already recorded.
    if (close(out) != 0 && !failure)
        failure = errno;
    close(in);
    return failure;
}

} // namespace

AtomicFile::~AtomicFile()
{
    discard();
}

bool AtomicFile::open(const std::string& target, std::string& error)
{
    // Lets one object serve several targets in turn: an uncommitted temporary of the previous one
    // is dropped first.
    discard();
    if (target.empty() || target.back() == '/') {
        error = target.empty() ? "no file name given" : "'" + target + "' names a folder";
        return false;
    }
    // From here on target_ is the end of the link chain, so the rename replaces the file and not
    // the link. Messages in this method about the target keep the spelling the caller gave.
    target_ = followLinks(target);
    hadTarget_ = inPlace_ = false;
    std::string folder = folderOf(target_);
    struct stat info;
    if (stat(target_.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            error = "'" + target + "' is a folder";
            return false;
        }
        if (!S_ISREG(info.st_mode)) {
            // Renaming over a device or pipe would replace it; it is written
            // into, and its folder (/dev) may take no file of ours.
            if (access(target_.c_str(), W_OK) != 0) {
                error = "cannot open '" + target + "': " + reason(errno);
                return false;
            }
            inPlace_ = true;
            folder = systemTemporaryFolder();
        } else {
            hadTarget_ = true;
        }
    }
    const std::string base = baseOf(target_);
    removeStaleTemporaries(folder, base);
    const int fd = createTemporary(folder, base, temporary_);
    if (fd < 0) {
        error = "cannot create a file in '" + folder + "': " + reason(errno);
        temporary_.clear();
        return false;
    }
    registerTemporary(temporary_.c_str());
    // The new file keeps the owner and permissions the old one had; only
    // root may hand a file to another owner, so that may fail harmlessly.
    if (hadTarget_) {
        // Owner first, then mode: a change of owner may clear the set-user-ID and set-group-ID
        // bits, which fchmod then puts back. info still holds the old file's data here, since
        // hadTarget_ is set only after a successful stat.
        const int owned = fchown(fd, info.st_uid, info.st_gid);
        (void)owned;
        fchmod(fd, info.st_mode & 07777);
    }
    file_ = fdopen(fd, "wb");
    if (!file_) {
        error = "cannot open '" + temporary_ + "': " + reason(errno);
        // Without a stream the descriptor still belongs to this method, and discard cannot close
        // it.
        close(fd);
        discard();
        return false;
    }
    return true;
}

void AtomicFile::closeStream()
{
    if (file_)
        std::fclose(file_);
    // The null pointer prevents a second fclose and sends commit into the branch that reopens the
    // temporary by name.
    file_ = nullptr;
}

bool AtomicFile::commit(std::string& error)
{
    if (temporary_.empty()) {
        error = "no file open";
        return false;
    }
    int failure = 0;
    bool ok = true;
    if (file_) {
        // Cleared so that a stale errno is not reported as the cause: if only ferror is set,
        // failure stays 0 and the text is "write error".
        errno = 0;
        ok = std::fflush(file_) == 0 && !std::ferror(file_);
        if (!ok)
            failure = errno;
        // The data must reach the disk before the rename; otherwise a power cut could leave the
        // target's name on a file with missing content. A copy into a device gains nothing from
        // it.
        if (ok && !inPlace_ && fsync(fileno(file_)) != 0) {
            ok = false;
            failure = errno;
        }
        errno = 0;
        // The stream is closed even after a failure, but only the first error is kept.
        if (std::fclose(file_) != 0 && ok) {
            ok = false;
            failure = errno;
        }
        file_ = nullptr;
    } else if (!inPlace_) {
        // fsync works on the file, not on the writes of one descriptor, so a read-only one also
        // covers what another program wrote.
        const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || fsync(fd) != 0) {
            ok = false;
            failure = errno;
        }
        if (fd >= 0)
            close(fd);
    }
    // Looked at again: during a long run the target may have become a
    // device, a pipe or a folder, none of which a rename may replace.
    struct stat info;
    if (ok && stat(target_.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            ok = false;
            failure = EISDIR;
        } else if (!S_ISREG(info.st_mode)) {
            inPlace_ = true;
        }
    }
    // inPlace_ may have been set just above, so this choice rests on what the target is now, not
    // on what it was in open.
    if (ok && inPlace_) {
        failure = copyInto(temporary_, target_);
        ok = failure == 0;
    } else if (ok && std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        abandon(failure, error);
        return false;
    }
    if (inPlace_)
        std::remove(temporary_.c_str());
    else
        syncFolder(target_);
    unregisterTemporary(temporary_.c_str());
    temporary_.clear();
    inPlace_ = false;
    return true;
}

void AtomicFile::abandon(int failure, std::string& error)
{
    error = "cannot write '" + target_ + "': " + reason(failure);
    // A device or pipe may already have received part of the data, so no promise about its content
    // is added.
    if (!inPlace_)
        error += hadTarget_ ? "; the previous file is unchanged" : "; no file was created";
    discard();
    inPlace_ = false;
}

void AtomicFile::discard()
{
    // Safe to repeat: a null stream is not closed and an empty name is not removed, which the
    // destructor relies on after commit or abandon.
    closeStream();
    if (!temporary_.empty())
        std::remove(temporary_.c_str());
    unregisterTemporary(temporary_.c_str());
    temporary_.clear();
}

bool writeFileAtomically(const std::string& target, const std::string& data, std::string& error)
{
    // On each early return the destructor clears up. Empty data is valid and yields an empty file.
    AtomicFile file;
    if (!file.open(target, error))
        return false;
    if (std::fwrite(data.data(), 1, data.size(), file.stream()) != data.size()) {
        file.abandon(errno, error);
        return false;
    }
    return file.commit(error);
}

std::string checkCreatable(const std::string& target)
{
    if (target.empty())
        return "no file name given";
    if (target.back() == '/')
        return "'" + target + "' names a folder";
    const std::string path = followLinks(target);
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return "'" + target + "' is a folder";
        // Asked of existing files and devices alike; a device then passes without the folder test,
        // because its temporary goes elsewhere.
        if (access(path.c_str(), W_OK) != 0)
            return "'" + target + "' cannot be written: " + reason(errno);
        if (!S_ISREG(info.st_mode))
            return {};
    }
    const std::string folder = folderOf(path);
    if (stat(folder.c_str(), &info) != 0)
        return "the folder '" + folder + "' does not exist";
    if (!S_ISDIR(info.st_mode))
        return "'" + folder + "' is not a folder";
    // Creates and removes a real file, the very step open will need, rather than judging by
    // permission bits.
    std::string probe;
    const int fd = createTemporary(folder, baseOf(path), probe);
    if (fd < 0)
        return "cannot create a file in '" + folder + "': " + reason(errno);
    close(fd);
    std::remove(probe.c_str());
    return {};
}

std::string temporaryFolderFor(const std::string& target)
{
    const std::string path = followLinks(target);
    struct stat info;
    // Same choice as in open; a target that does not exist yet counts as a regular file.
    if (stat(path.c_str(), &info) == 0 && isSpecial(info))
        return systemTemporaryFolder();
    return folderOf(path);
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat x, y;
    // stat follows links, so a link and its file compare equal, as do two hard links.
    return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

namespace {

// Where a file not yet created would appear: its folder resolved where it
// exists, else the path made absolute and normalised.
std::string resolvedPath(const std::string& path)
{
    const std::string folder = folderOf(path);
    char resolved[PATH_MAX];
    // Only the folder is resolved, since realpath fails on a file that does not exist. With an
    // existing folder "out", both "out/../a.txt" and "a.txt" end as "a.txt" in the working
    // directory.
    if (realpath(folder.c_str(), resolved))
        return std::string(resolved) + "/" + baseOf(path);
    std::error_code ignored;
    return std::filesystem::absolute(path, ignored).lexically_normal().string();
}

} // namespace

bool sameOutput(const std::string& a, const std::string& b)
{
    const std::string pa = followLinks(a), pb = followLinks(b);
    struct stat x, y;
    const bool hasA = stat(pa.c_str(), &x) == 0, hasB = stat(pb.c_str(), &y) == 0;
    if (hasA && hasB)
        return x.st_dev == y.st_dev && x.st_ino == y.st_ino && !isSpecial(x);
    // One exists and the other does not, so they cannot be the same file.
    if (hasA || hasB)
        return false;
    return resolvedPath(pa) == resolvedPath(pb);
}
