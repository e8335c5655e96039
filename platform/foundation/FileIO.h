#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Whole-file reads and writes shared by every part of the platform layer.

// Writes all the bytes to the descriptor, repeating writes that a signal
// interrupted or that wrote only part; false (errno set) on failure.
bool writeAll(int fd, const void* bytes, size_t length);
// Reads the whole file; false (and `out` untouched) when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out);
// Creates or truncates the file and writes the bytes (mode 0644 before umask).
bool writeWholeFile(const std::string& path, const void* bytes, size_t length, int mode = 0644);
// Writes to a unique temporary name beside the file ("<file>.tmp-XXXXXX"),
// flushes it and renames it over the file, so readers see the old or the new
// contents, never a mixture. The first such write into a directory in a
// process removes the temporaries that writers killed mid-write left there.
// Without `flush` the data reaches the disk when the system gets to it (a file
// rewritten very often whose last write may be lost).
bool writeFileAtomically(const std::string& path, const void* bytes, size_t length, int mode = 0644,
                         bool flush = true);
