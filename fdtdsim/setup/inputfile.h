#pragma once
#include <cstddef>

// Loads a whole input file into one writable, NUL-terminated buffer.
// Null when the file cannot be sized, opened, allocated or fully read. CR LF
// line ends become LF. Release the buffer with std::free.
char* loadInputFile(const char* path);

// Turns CR LF into LF in place in text[0..size) and NUL-terminates the
// result; returns the new length. text must hold size + 1 bytes.
std::size_t normaliseLineEnds(char* text, std::size_t size);
