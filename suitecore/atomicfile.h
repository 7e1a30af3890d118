#pragma once
// Replacing an output file so that it never holds a partial write: the data
// goes into a temporary file in the target's folder, which is flushed,
// synced and then renamed over the target. A failure or a kill at any point
// leaves the old file as it was. Depends on nothing but POSIX.
//
// Only a regular file or a missing one is ever renamed over. A symbolic link
// is followed (the file it points to is updated, the link stays); a folder
// is refused; a device or pipe (/dev/null, a FIFO read by another program)
// is written in place at the commit, from a temporary in the system's
// temporary folder ($TMPDIR or /tmp).
//
// Temporaries are named ".NAME.tmp-PID-N" beside NAME. Opening a target
// removes the ones of that target whose process no longer exists, which a
// killed run leaves behind.
#include <cstdio>
#include <string>

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile(); // removes the temporary unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary for target. False with the reason in error.
    bool open(const std::string& target, std::string& error);
    // Stream for the new content; null before open and after commit.
    std::FILE* stream() const { return file_; }
    // Closes the stream without committing, for a program that writes the
    // temporary by itself (it is then reopened by commit to sync it).
    void closeStream();
    // The regular file where the new content is written until commit.
    const std::string& writePath() const { return temporary_; }
    // Flush, sync, rename over the target (or copy into a device or pipe),
    // sync the folder. On failure the temporary is removed and error says
    // why and that the target kept its previous content (or was not created).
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
    bool inPlace_ = false; // a device or pipe, written into at the commit
};

// The whole content in one call, with the semantics of AtomicFile.
bool writeFileAtomically(const std::string& target, const std::string& data, std::string& error);

// Empty when target can be written later (its folder exists and takes a new
// file; an existing target is a writable file, not a folder), else the
// reason. Used before long work whose result would otherwise be lost.
std::string checkCreatable(const std::string& target);

// The folder where the temporary for target goes (its own folder, or the
// system's temporary folder for a device or pipe): where the disk space of
// a large output is needed.
std::string temporaryFolderFor(const std::string& target);

// True when both paths name the same existing file (same device and inode),
// whatever the spelling of the paths.
bool sameFile(const std::string& a, const std::string& b);

// True when writing both paths would end in the same file: the same existing
// file (device and inode, links followed), or for files not yet created the
// same absolute path with links, "." and ".." resolved. A device or pipe
// never collides: outputs are written into it one after another.
bool sameOutput(const std::string& a, const std::string& b);
