#pragma once
// Replacing a result file so that it never holds a partial write: the data
// goes into a temporary file in the target's folder, which is flushed,
// synced and then renamed over the target. A failure or a kill at any point
// leaves the old file as it was. Depends on nothing but POSIX.
#include <cstdio>
#include <string>

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile(); // removes the temporary unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary beside target (a symbolic link is followed, so
    // the file it points to is replaced). An existing target that is a
    // device or pipe (/dev/null, /dev/stdout) cannot be replaced and is
    // written directly. False with the reason in error.
    bool open(const std::string& target, std::string& error);
    // Stream for the new content; null before open and after commit.
    std::FILE* stream() const { return file_; }
    // Closes the stream without committing, for a program that writes the
    // temporary by itself (it is then reopened by commit to sync it).
    void closeStream();
    // Where the new content is written until commit (the target itself for
    // a device or pipe).
    const std::string& writePath() const { return direct_ ? target_ : temporary_; }
    // Flush, sync, rename over the target, sync the folder. On failure the
    // temporary is removed and error says why and that the target kept its
    // previous content (or was not created).
    bool commit(std::string& error);
    // Gives up after a failed step of the caller (failure: its errno value):
    // drops the temporary and words error as a failed commit does.
    void abandon(int failure, std::string& error);
    // Drops the temporary; the target stays as it was.
    void discard();

private:
    std::string target_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    bool hadTarget_ = false;
    bool direct_ = false; // a device or pipe, written in place
};

// The whole content in one call, with the semantics of AtomicFile.
bool writeFileAtomically(const std::string& target, const std::string& data, std::string& error);

// Empty when target can be written later (its folder exists and takes a new
// file; an existing target is a writable file, not a folder), else the
// reason. Used before long work whose result would otherwise be lost.
std::string checkCreatable(const std::string& target);

// True when both paths name the same existing file (same device and inode),
// whatever the spelling of the paths.
bool sameFile(const std::string& a, const std::string& b);
