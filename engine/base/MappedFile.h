#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace veltrix::utility {

// A whole file mapped into memory (shared), so font and entity bytes are read
// without copying them into the heap. Empty (address null, length 0) when the
// file cannot be opened or mapped, or is empty. Counted: the count starts at 0
// and the sharers' IntrusivePtrs destroy it with the last reference.
class MappedFile {
 public:
  MappedFile(const char* path, bool writable);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  void* address() const { return address_; }
  size_t length() const { return length_; }
  const uint8_t* bytes() const { return static_cast<const uint8_t*>(address_); }
  bool empty() const { return address_ == nullptr; }
  // Gives back the pages read so far, which leave this process's resident
  // memory; the bytes stay as they are and are read again from the file's
  // cache when next touched.
  void release_pages() const;

  void retain() const { count_.fetch_add(1, std::memory_order_relaxed); }
  void release() const {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

 private:
  mutable std::atomic<uint64_t> count_{0};
  void* address_ = nullptr;
  size_t length_ = 0;
};

}  // namespace veltrix::utility
