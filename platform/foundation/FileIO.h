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
// Whether the path names an existing file that is neither a regular file, a
// directory nor a link (a device, a pipe, a socket): one to write in place,
// and never to remove or to rename over.
bool isSpecialFile(const std::string& path);
// Writes to a unique temporary name beside the file ("<file>.tmp-XXXXXX"),
// flushes it and renames it over the file, so readers see the old or the new
// contents, never a mixture. A path that names a device or a pipe is written
// in place, never replaced (a renamed file over /dev/full would end that
// device for every program on the machine). The first such write into a directory in a
// process removes the temporaries that writers killed mid-write left there.
// Without `flush` the data reaches the disk when the system gets to it (a file
// rewritten very often whose last write may be lost).
bool writeFileAtomically(const std::string& path, const void* bytes, size_t length, int mode = 0644,
                         bool flush = true);

// An advisory lock on "<file>.lock" beside a file that is only ever replaced
// whole, so that processes sharing the file never lose one another's changes:
// shared for reads, exclusive for a read, change and write back. A read needs
// no write access: the lock file is opened for reading, and where there is none
// no change was ever made (each makes it first).
class FileLock {
 public:
  FileLock(const std::string& filePath, bool exclusive);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // False when the lock could not be taken (errno set): an exclusive lock on a
  // storage that takes no writes, for one.
  bool held() const { return fd_ >= 0 || unlocked_; }

 private:
  int fd_ = -1;
  // A read without a lock file to take.
  bool unlocked_ = false;
};

// Moves a file that cannot be read as what it should hold to
// "<file>.damaged-<seconds since 1970>", so that nothing of it is lost and a
// sound one can take its place: the new path, or "" when it could not be moved.
std::string keepDamagedFileAside(const std::string& path);
