/*
 * Maps a whole file and closes the descriptor at once, since the mapping outlives it. address_
 * stays null on each failure, and the other methods test it before they touch the mapping.
 */
#include "engine/base/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace veltrix::utility {

MappedFile::MappedFile(const char* path, bool writable) {
  if (!path) return;
  int fd = ::open(path, (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return;
  off_t length = ::lseek(fd, 0, SEEK_END);
  // lseek gives -1 where it cannot seek, and mmap refuses a length of 0, so both leave the object
  // empty.
  if (length <= 0) {
    ::close(fd);
    return;
  }
  // Glyphs and paragraphs are read here and there, never front to back.
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  void* address = ::mmap(nullptr, static_cast<size_t>(length), PROT_READ | (writable ? PROT_WRITE : 0), MAP_SHARED, fd, 0);
  ::close(fd);
  if (address == MAP_FAILED) return;
  ::madvise(address, static_cast<size_t>(length), MADV_RANDOM);
  address_ = address;
  length_ = static_cast<size_t>(length);
}

void MappedFile::release_pages() const {
  if (address_) ::madvise(address_, length_, MADV_DONTNEED);
}

MappedFile::~MappedFile() {
  if (address_) ::munmap(address_, length_);
}

}  // namespace veltrix::utility
