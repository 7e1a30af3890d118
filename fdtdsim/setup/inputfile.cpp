#include "inputfile.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

char* loadInputFile(const char* path)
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
    normaliseLineEnds(text, size);
    return text;
}

std::size_t normaliseLineEnds(char* text, std::size_t size)
{
    // Files edited on other platforms carry CR LF; the parser expects LF.
    std::size_t out = 0;
    for (std::size_t in = 0; in < size; ++in) {
        if (text[in] == '\r' && in + 1 < size && text[in + 1] == '\n')
            continue;
        text[out++] = text[in];
    }
    text[out] = 0;
    return out;
}
