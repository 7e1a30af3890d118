/*
 * Reads a whole file into one malloc'd buffer and squeezes CR LF to LF inside it, so the reported
 * length can be smaller than the size on disk. The NUL search takes that length because strlen
 * would stop at the very byte it looks for.
 */
#include "inputfile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

char* loadInputFile(const char* path, std::size_t* length)
{
    struct stat info;
    if (stat(path, &info) != 0)
        return nullptr;
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return nullptr;
    const std::size_t size = (std::size_t)info.st_size;
    char* text = (char*)std::malloc(size + 1);
    if (!text) {
        std::fclose(file);
        return nullptr;
    }
    if (std::fread(text, 1, size, file) != size) {
        std::free(text);
        std::fclose(file);
        return nullptr;
    }
    std::fclose(file);
    const std::size_t used = normaliseLineEnds(text, size);
    if (length)
        *length = used;
    return text;
}

std::size_t nulByteLine(const char* text, std::size_t length)
{
    const char* nul = (const char*)std::memchr(text, 0, length);
    return nul ? 1 + (std::size_t)std::count(text, nul, '\n') : 0;
}

std::size_t normaliseLineEnds(char* text, std::size_t size)
{
    // Files edited on other platforms carry CR LF; the parser expects LF.
    std::size_t out = 0;
    for (std::size_t in = 0; in < size; ++in) {
        // Only a CR directly before an LF is dropped; a lone CR stays. out never overtakes in, so
        // no unread byte is overwritten.
        if (text[in] == '\r' && in + 1 < size && text[in + 1] == '\n')
            continue;
        text[out++] = text[in];
    }
    text[out] = 0;
    return out;
}
