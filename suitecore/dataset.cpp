/*
 * Converts a Dataset to and from its binary form, with numbers stored lowest byte first. The
 * layout is a 16-byte header (magic, version, size of the entry block), one entry per variable
 * with flags, count and texts, then the values of all variables in entry order, then a checksum
 * record. encodeDataset writes this in one pass and patches the block size in. parseDataset checks
 * every size against the buffer before it builds values, and readDataset loads a file into memory
 * for it. Errors come back as text, and an empty string means success.
 */
#include "dataset.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "crc32.h"

namespace {

constexpr char magic[8] = {'Z', 'a', 'r', 'n', 'D', 'a', 't', 'a'};
constexpr uint32_t version = 0x03020000u;
constexpr uint32_t flagPresent = 1u, flagDependency = 2u, flagReal = 4u;
constexpr char checksumTag[4] = {'Z', 'C', 'R', 'C'};

// Does no bounds check: the caller must know that four bytes exist from at on. The casts come
// before the shifts so that a high byte is not shifted into the sign of an int.
uint32_t u32At(const std::vector<unsigned char>& b, std::size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

double f64At(const std::vector<unsigned char>& b, std::size_t at)
{
    uint64_t bits = 0;
    // Starts with the last byte, which holds the highest bits, so the result does not depend on
    // the byte order of the machine: 1.0 is stored as six zero bytes, then F0 3F.
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | b[at + i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Reads a zero-terminated text that must end before `end`.
bool textAt(const std::vector<unsigned char>& b, std::size_t& at, std::size_t end, std::string& s)
{
    s.clear();
    while (at < end && b[at] != 0)
        s.push_back(char(b[at++]));
    // The end was reached without a zero byte. On success at moves past the zero, to the next
    // field.
    if (at >= end)
        return false;
    ++at;
    return true;
}

void putU32(std::vector<unsigned char>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void putDouble(std::vector<unsigned char>& b, double d)
{
    uint64_t v;
    std::memcpy(&v, &d, sizeof v);
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void putText(std::vector<unsigned char>& b, const std::string& s)
{
    // The text must hold no zero byte itself, since textAt would stop there and take the rest for
    // the next field.
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

// Holds the count apart from the still empty values until all sizes are checked.
struct Entry {
    uint32_t count;
    DatasetVariable var;
};

} // namespace

const DatasetVariable* Dataset::find(const std::string& name) const
{
    // With duplicate names the first one wins. The pointer refers to the element inside variables,
    // so it lasts only as long as that element stays in place.
    for (const auto& v : variables)
        if (v.name == name)
            return &v;
    return nullptr;
}

std::vector<unsigned char> encodeDataset(const Dataset& d)
{
    std::vector<unsigned char> b(magic, magic + sizeof magic);
    putU32(b, version);
    putU32(b, 0); // entry block size, patched below
    for (const auto& v : d.variables) {
        // A real variable with a dependency gets 1 + 2 + 4 = 7. The dependency text is written
        // only with its flag, or the reader would lose its place.
        putU32(b, flagPresent | (v.dependency.empty() ? 0u : flagDependency) | (v.real ? flagReal : 0u));
        putU32(b, uint32_t(v.values.size()));
        putText(b, v.name);
        if (!v.dependency.empty())
            putText(b, v.dependency);
    }
    // Excludes the 16 header bytes. One real variable "f" with two values has an entry of 4 + 4 +
    // 2 = 10 bytes, so its values start at 26 and end at 42, and the checksum record brings the
    // file to 50.
    const uint32_t entryBytes = uint32_t(b.size() - 16);
    for (int i = 0; i < 4; ++i)
        b[12 + i] = static_cast<unsigned char>(entryBytes >> (8 * i));
    for (const auto& v : d.variables)
        for (const auto& c : v.values) {
            putDouble(b, c.real());
            if (!v.real)
                putDouble(b, c.imag());
        }
    // Taken before the tag is appended, so it covers exactly the bytes in front of the record, as
    // the parser expects.
    const uint32_t crc = checksumCrc32(0, b.data(), b.size());
    b.insert(b.end(), checksumTag, checksumTag + sizeof checksumTag);
    putU32(b, crc);
    return b;
}

std::string parseDataset(const std::vector<unsigned char>& b, Dataset& out)
{
    // The 16 bytes also make the header reads at 8 and 12 valid.
    if (b.size() < 16 || std::memcmp(b.data(), magic, sizeof magic) != 0)
        return "not a dataset file (no \"ZarnData\" header)";
    if (u32At(b, 8) != version)
        return "unsupported dataset version";
    // The checksum record after the values ("ZCRC", then the CRC-32 of every
    // byte before it) is checked where present; older files have none.
    std::size_t end = b.size();
    // 24 is the header plus the 8-byte record, so the record can never overlap the header.
    if (b.size() >= 24 && std::memcmp(b.data() + b.size() - 8, checksumTag, sizeof checksumTag) == 0) {
        if (checksumCrc32(0, b.data(), b.size() - 8) != u32At(b, b.size() - 4))
            return "damaged dataset (its checksum does not match its content)";
        end = b.size() - 8;
    }
    // 64 bits wide, because 16 plus a large stored size would wrap in 32 bits and pass the test
    // below.
    const uint64_t headerEnd = 16 + uint64_t(u32At(b, 12));
    if (headerEnd > end)
        return "truncated dataset (entry block runs past the end of the file)";

    std::vector<Entry> entries;
    std::size_t at = 16;
    while (at < headerEnd) {
        // Flags and count need 8 bytes inside the block; since headerEnd is at most end, these
        // reads also stay inside the buffer.
        if (at + 8 > headerEnd)
            return "corrupt dataset entry block";
        Entry e;
        const uint32_t flags = u32At(b, at);
        e.count = u32At(b, at + 4);
        at += 8;
        if (!(flags & flagPresent))
            return "corrupt dataset entry block";
        e.var.real = flags & flagReal;
        if (!textAt(b, at, headerEnd, e.var.name))
            return "corrupt dataset entry block";
        if ((flags & flagDependency) && !textAt(b, at, headerEnd, e.var.dependency))
            return "corrupt dataset entry block";
        entries.push_back(std::move(e));
    }

    // Summed in 64 bits before anything is allocated: a damaged count of 4 billion fails here
    // instead of reserving gigabytes.
    uint64_t valueBytes = 0;
    for (const auto& e : entries)
        valueBytes += uint64_t(e.count) * (e.var.real ? 8 : 16);
    if (headerEnd + valueBytes > end)
        return "truncated dataset (values missing)";
    // Nothing writes bytes after the values but the checksum record, so
    // others mean a damaged file (or a damaged record).
    if (headerEnd + valueBytes < end)
        return "damaged dataset (unexpected bytes after the values)";

    Dataset d;
    std::size_t pos = std::size_t(headerEnd);
    // No bounds checks are needed in this loop, as the values were just shown to fill the space up
    // to end exactly.
    for (auto& e : entries) {
        e.var.values.reserve(e.count);
        for (uint32_t i = 0; i < e.count; ++i) {
            if (e.var.real) {
                e.var.values.emplace_back(f64At(b, pos), 0.0);
                pos += 8;
            } else {
                e.var.values.emplace_back(f64At(b, pos), f64At(b, pos + 8));
                pos += 16;
            }
        }
        d.variables.push_back(std::move(e.var));
    }
    // The only write to out, so a failed parse leaves the caller's dataset as it was.
    out = std::move(d);
    return {};
}

std::string readDataset(const std::string& path, Dataset& out)
{
    // Only a regular file of bounded size: a folder or a device such as
    // /dev/zero would otherwise be read until the memory runs out.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "cannot open '" + path + "': " + std::strerror(errno);
    struct stat info;
    std::string err;
    // Asks the open descriptor, not the path, so the file checked is the file read even if the
    // name is changed meanwhile.
    if (fstat(fd, &info) != 0)
        err = "cannot read '" + path + "': " + std::strerror(errno);
    else if (S_ISDIR(info.st_mode))
        err = "a folder, not a dataset file";
    else if (!S_ISREG(info.st_mode))
        err = "not a regular file";
    else if ((uint64_t)info.st_size > kMaxDatasetBytes)
        err = "larger than " + std::to_string(kMaxDatasetBytes >> 20) + " MiB, too large for a dataset";
    std::vector<unsigned char> bytes;
    if (err.empty()) {
        bytes.resize((std::size_t)info.st_size);
        std::size_t done = 0;
        // read may deliver less than asked for, so it is repeated until the buffer is full. An
        // empty file skips the loop and is refused by the parser for its missing header.
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            // Zero means the file became shorter after fstat; errno says nothing then, so the
            // message leaves it out.
            if (n <= 0) {
                err = "cannot read '" + path + "'" + (n < 0 ? std::string(": ") + std::strerror(errno) : "");
                break;
            }
            done += (std::size_t)n;
        }
    }
    ::close(fd);
    if (!err.empty())
        return err;
    return parseDataset(bytes, out);
}
