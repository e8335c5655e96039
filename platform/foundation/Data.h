#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// An immutable run of bytes, shared between copies. A Data can own its bytes
// or view bytes kept alive by another owner (a file mapping, a parent Data).
class Data {
 public:
  Data() = default;
  Data(const void* bytes, size_t length);
  explicit Data(std::vector<uint8_t> bytes);
  explicit Data(std::string_view text) : Data(text.data(), text.size()) {}
  // Bytes that stay valid while `owner` lives; nothing is copied.
  static Data noCopy(const void* bytes, size_t length, std::shared_ptr<const void> owner);
  // The whole file read into memory, or empty with *ok false when it cannot be read.
  static Data contentsOfFile(const std::string& path, bool* ok = nullptr);

  const uint8_t* bytes() const { return bytes_; }
  size_t size() const { return size_; }
  size_t length() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {reinterpret_cast<const char*>(bytes_), size_}; }
  std::string toString() const { return std::string(view()); }
  const uint8_t* begin() const { return bytes_; }
  const uint8_t* end() const { return bytes_ + size_; }
  uint8_t operator[](size_t i) const { return bytes_[i]; }

  // A view of part of this data sharing its storage; the range is clamped.
  Data subdata(size_t offset, size_t length) const;
  // Writes the bytes to a file (through a temporary name and a rename when atomically).
  bool writeToFile(const std::string& path, bool atomically = true) const;
  // Lowercase hexadecimal text of the bytes.
  std::string hexString() const;

  bool operator==(const Data& other) const { return view() == other.view(); }

 private:
  std::shared_ptr<const void> owner_;
  const uint8_t* bytes_ = nullptr;
  size_t size_ = 0;
};

// A growable byte buffer; freeze it into a Data when it is done.
class MutableData {
 public:
  MutableData() = default;
  explicit MutableData(size_t length) : bytes_(length) {}

  uint8_t* mutableBytes() { return bytes_.data(); }
  const uint8_t* bytes() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  size_t length() const { return bytes_.size(); }
  void resize(size_t length) { bytes_.resize(length); }
  void reserve(size_t capacity) { bytes_.reserve(capacity); }
  void append(const void* bytes, size_t length);
  void append(const Data& data) { append(data.bytes(), data.size()); }
  void append(std::string_view text) { append(text.data(), text.size()); }
  void clear() { bytes_.clear(); }
  std::string_view view() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }

  // A Data of the current bytes (a copy; the buffer stays usable).
  Data copy() const { return Data(bytes_.data(), bytes_.size()); }
  // Moves the bytes into a Data without copying; the buffer is left empty.
  Data freeze() { return Data(std::move(bytes_)); }

 private:
  std::vector<uint8_t> bytes_;
};
