/*
 * Replaces files by way of a temporary in the same folder, and checks ahead of long work whether
 * that can succeed. open() chooses between a temporary and, for devices and pipes, a stream
 * straight into the target; the caller then writes through the stream or the path, and commit() or
 * abandon() ends the attempt. temporary_ names a file that still has to be renamed or removed, and
 * discard() is the shared clean-up for the destructor, a new open() and failures. The existence
 * check and the probe use the same helpers as open(), so both resolve links and folders alike.
 */
#include "atomicfile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// stdio can fail without setting errno, and strerror(0) would then report success.
std::string reason(int error)
{
    return error ? std::strerror(error) : "write error";
}

// A link is replaced by the file it points to, as an in-place write did.
std::string resolveLink(const std::string& path)
{
    // lstat looks at the link itself, where stat would follow it. Renaming over the link would
    // replace the link and leave the file behind it unchanged. For a dangling link realpath fails
    // and the path is used as given.
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Examples: "out.h5" gives ".", "/out.h5" gives "/" and "a/out.h5" gives "a".
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file beside path that no one else uses; -1 with errno set when the
// folder takes none.
int createBeside(const std::string& path, std::string& created)
{
    // The process id separates processes and the atomic counter separates files and threads within
    // one. Example: "a/b.h5" in process 42 becomes "a/.b.h5.tmp-42-1". It has to be the same
    // folder because rename cannot cross file systems.
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        created = folder + "." + base + ".tmp-" + std::to_string((long)getpid()) + "-" + std::to_string(++counter);
        // O_EXCL refuses a name that exists, perhaps left by a killed run. Only that error is
        // worth another name; a missing folder or lacking permission would fail each time.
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
    // Failure is ignored here: the rename has already happened, so commit() could no longer say
    // the old file is unchanged.
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

AtomicFile::~AtomicFile()
{
    discard();
}

bool AtomicFile::open(const std::string& target, std::string& error)
{
    discard();
    if (target.empty() || target.back() == '/') {
        error = target.empty() ? "no file name given" : "'" + target + "' names a folder";
        return false;
    }
    target_ = resolveLink(target);
    hadTarget_ = direct_ = false;
    struct stat info;
    if (stat(target_.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            error = "'" + target + "' is a folder";
            return false;
        }
        if (!S_ISREG(info.st_mode)) {
            // Renaming over a device or pipe would replace it; write into it.
            direct_ = true;
            // temporary_ stays empty in this mode, so discard() has nothing to remove and the
            // target itself is never deleted.
            file_ = std::fopen(target_.c_str(), "wb");
            if (!file_)
                error = "cannot open '" + target + "': " + reason(errno);
            return file_ != nullptr;
        }
        hadTarget_ = true;
    }
    const int fd = createBeside(target_, temporary_);
    if (fd < 0) {
        error = "cannot create a file in '" + folderOf(target_) + "': " + reason(errno);
        temporary_.clear();
        return false;
    }
    // The new file keeps the owner and permissions the old one had; only
    // root may hand a file to another owner, so that may fail harmlessly.
    if (hadTarget_) {
        // The owner is changed before the mode because chown may clear the set-user and set-group
        // bits, which fchmod then restores. info still describes the old target here.
        const int owned = fchown(fd, info.st_uid, info.st_gid);
        (void)owned;
        fchmod(fd, info.st_mode & 07777);
    }
    file_ = fdopen(fd, "wb");
    if (!file_) {
        error = "cannot open '" + temporary_ + "': " + reason(errno);
        // The stream did not take over the descriptor, so it must be closed here.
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
    file_ = nullptr;
}

bool AtomicFile::commit(std::string& error)
{
    if (temporary_.empty() && !file_) {
        // A direct write whose stream was closed by closeStream() needs neither sync nor rename.
        if (direct_)
            return true;
        error = "no file open";
        return false;
    }
    int failure = 0;
    bool ok = true;
    if (file_) {
        // Cleared so that a failure which sets no errno is not reported with an older, unrelated
        // error.
        errno = 0;
        ok = std::fflush(file_) == 0 && !std::ferror(file_);
        if (!ok)
            failure = errno;
        // fflush hands the stdio buffer to the kernel and fsync brings it to the disk, so the
        // order matters. Without the sync, a crash after the rename could leave an incomplete file
        // under the target's name.
        if (ok && !direct_ && fsync(fileno(file_)) != 0) {
            ok = false;
            failure = errno;
        }
        errno = 0;
        // Closes the stream even after a failure, but an earlier error is the one kept for the
        // message.
        if (std::fclose(file_) != 0 && ok) {
            ok = false;
            failure = errno;
        }
        file_ = nullptr;
    } else {
        // The stream was closed by closeStream(), so the temporary is reopened by name just to
        // sync what another program wrote.
        const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || fsync(fd) != 0) {
            ok = false;
            failure = errno;
        }
        if (fd >= 0)
            close(fd);
    }
    if (ok && !direct_ && std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        abandon(failure, error);
        return false;
    }
    if (!direct_)
        syncFolder(target_);
    // The name no longer exists after the rename; clearing it keeps discard() from trying to
    // remove it.
    temporary_.clear();
    direct_ = false;
    return true;
}

void AtomicFile::abandon(int failure, std::string& error)
{
    error = "cannot write '" + target_ + "': " + reason(failure);
    // Nothing is promised about a device or pipe, since part of the data may already have gone
    // out.
    if (!direct_)
        error += hadTarget_ ? "; the previous file is unchanged" : "; no file was created";
    discard();
    direct_ = false;
}

void AtomicFile::discard()
{
    // Closed before the removal. With nothing open both steps do nothing, so repeated calls are
    // allowed.
    closeStream();
    if (!temporary_.empty())
        std::remove(temporary_.c_str());
    temporary_.clear();
}

bool writeFileAtomically(const std::string& target, const std::string& data, std::string& error)
{
    AtomicFile file;
    if (!file.open(target, error))
        return false;
    // Empty data writes 0 of 0 bytes, which counts as success and commits an empty file.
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
    const std::string path = resolveLink(target);
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return "'" + target + "' is a folder";
        if (access(path.c_str(), W_OK) != 0)
            return "'" + target + "' cannot be written: " + reason(errno);
        // A device or pipe is written in place, so its folder need not take a new file.
        if (!S_ISREG(info.st_mode))
            return {};
    }
    const std::string folder = folderOf(path);
    if (stat(folder.c_str(), &info) != 0)
        return "the folder '" + folder + "' does not exist";
    if (!S_ISDIR(info.st_mode))
        return "'" + folder + "' is not a folder";
    // Creates and removes a real file, so the answer comes from the same call that open() will
    // make.
    std::string probe;
    const int fd = createBeside(path, probe);
    if (fd < 0)
        return "cannot create a file in '" + folder + "': " + reason(errno);
    close(fd);
    std::remove(probe.c_str());
    return {};
}

// Inode numbers are unique only within one device, so both are compared. Hard links count as the
// same file; a path that does not exist gives false.
bool sameFile(const std::string& a, const std::string& b)
{
    struct stat x, y;
    return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}
