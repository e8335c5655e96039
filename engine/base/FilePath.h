#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "engine/base/SmallBuffer.h"

namespace veltrix::utility {

// A file-system path as a plain byte string (UTF-8 in practice), never
// normalised. Up to 1,023 bytes live inside the object, so ordinary paths are
// built and handed to the system without touching the heap; a longer path moves
// to a heap block of the needed size rounded up to 16. A NUL always follows the
// last byte, so c_str() can go to the system as it is.
class FilePath {
 public:
  FilePath() { bytes_.push_back('\0'); }
  FilePath(std::string_view text) : FilePath() { append(text); }
  FilePath(const char* text) : FilePath(std::string_view(text ? text : "")) {}
  FilePath(const FilePath&) = default;
  FilePath& operator=(const FilePath&) = default;
  // A heap block is handed over; the source is left empty and inline.
  FilePath(FilePath&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.push_back('\0'); }
  FilePath& operator=(FilePath&& other) noexcept {
    if (this != &other) {
      bytes_ = std::move(other.bytes_);
      other.bytes_.push_back('\0');
    }
    return *this;
  }

  const char* c_str() const { return bytes_.data(); }
  const char* data() const { return bytes_.data(); }
  char* data() { return bytes_.data(); }
  size_t size() const { return bytes_.size() - 1; }
  bool empty() const { return size() == 0; }
  std::string_view view() const { return std::string_view(data(), size()); }
  bool is_inline() const { return bytes_.is_inline(); }
  // Bytes of storage, the NUL's included.
  size_t capacity() const { return bytes_.capacity(); }

  // Appends bytes as they are (no separator; see append_path).
  void append(std::string_view text) {
    bytes_.reserve(bytes_.size() + text.size());
    bytes_.pop_back();
    bytes_.append(text.data(), text.size());
    bytes_.push_back('\0');
  }
  // Drops bytes from the end.
  void truncate(size_t length) {
    if (length >= size()) return;
    bytes_.truncate(length);
    bytes_.push_back('\0');
  }

  friend bool operator==(const FilePath& a, const FilePath& b) { return a.view() == b.view(); }
  friend bool operator==(const FilePath& a, std::string_view b) { return a.view() == b; }

 private:
  SmallBuffer<char, 1024> bytes_;
};

}  // namespace veltrix::utility
