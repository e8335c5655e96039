#pragma once

#include <cstddef>

namespace veltrix::utility {

// Scratch memory backed by an unlinked temporary file and mapped shared, for
// text that grows while a document is built and pixels that must survive memory
// pressure. Sizes are whole pages; address() is null while empty.
class TemporaryFileBuffer {
 public:
  // Starts empty and resizes; test address() for the outcome.
  explicit TemporaryFileBuffer(size_t size);
  ~TemporaryFileBuffer();
  TemporaryFileBuffer(const TemporaryFileBuffer&) = delete;
  TemporaryFileBuffer& operator=(const TemporaryFileBuffer&) = delete;

  // Maps the requested size rounded up to whole pages (0: empty, no file). The
  // first min(old, new) bytes survive; the address may change. False after a
  // logged failure: empty again, except after a failed unmap or a growth the
  // disk has no room for, which keep the old mapping.
  bool resize(size_t requested);

  void* address() const { return address_; }
  size_t size() const { return size_; }
  int file_descriptor() const { return fd_; }

 private:
  bool open_backing_file();
  void close_backing_file();

  int fd_ = -1;
  size_t size_ = 0;
  void* address_ = nullptr;
};

}  // namespace veltrix::utility
