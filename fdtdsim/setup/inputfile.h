#pragma once
#include <cstddef>

// Loads a whole input file into one writable, NUL-terminated buffer.
// Null when the file cannot be sized, opened, allocated or fully read. CR LF
// line ends become LF. Release the buffer with std::free. With length given,
// it receives the number of bytes before the terminating NUL.
char* loadInputFile(const char* path, std::size_t* length = nullptr);

// Line number (from 1) of the first NUL byte in text[0..length), 0 when
// there is none. The parser would take such a byte for the end of the file.
std::size_t nulByteLine(const char* text, std::size_t length);

// Turns CR LF into LF in place in text[0..size) and NUL-terminates the
// result; returns the new length. text must hold size + 1 bytes.
std::size_t normaliseLineEnds(char* text, std::size_t size);
