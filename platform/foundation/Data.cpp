/*
 * Implements byte runs as a pointer and a size next to a shared owner that keeps the storage
 * alive. Copies and sub-ranges share that owner, so the bytes must not change once a Data refers
 * to them.
 */
#include "platform/foundation/Data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/foundation/FileIO.h"

Data::Data(const void* bytes, size_t length) {
  // Empty input allocates nothing and leaves the pointer null.
  if (length == 0) return;
  auto storage = std::make_shared<std::vector<uint8_t>>(static_cast<const uint8_t*>(bytes),
                                                        static_cast<const uint8_t*>(bytes) + length);
  bytes_ = storage->data();
  size_ = length;
  owner_ = std::move(storage);
}

Data::Data(std::vector<uint8_t> bytes) {
  if (bytes.empty()) return;
  auto storage = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
  // The pointer is taken before the owner is moved; it stays valid because the vector itself lives
  // on the heap and is not relocated.
  bytes_ = storage->data();
  size_ = storage->size();
  owner_ = std::move(storage);
}

Data Data::noCopy(const void* bytes, size_t length, std::shared_ptr<const void> owner) {
  Data d;
  d.owner_ = std::move(owner);
  d.bytes_ = static_cast<const uint8_t*>(bytes);
  d.size_ = length;
  return d;
}

Data Data::contentsOfFile(const std::string& path, bool* ok) {
  std::vector<uint8_t> bytes;
  bool read = readWholeFile(path, bytes);
  if (ok) *ok = read;
  return read ? Data(std::move(bytes)) : Data();
}

// With 10 bytes, offset 8 and length 5 give the last 2. Comparing with size_ - offset avoids the
// overflow that offset + length could have. Even a small view keeps the parent's whole storage
// alive.
Data Data::subdata(size_t offset, size_t length) const {
  if (offset > size_) offset = size_;
  if (length > size_ - offset) length = size_ - offset;
  return noCopy(bytes_ + offset, length, owner_);
}

bool Data::writeToFile(const std::string& path, bool atomically) const {
  return atomically ? writeFileAtomically(path, bytes_, size_) : writeWholeFile(path, bytes_, size_);
}

std::string Data::hexString() const {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size_ * 2);
  for (size_t i = 0; i < size_; ++i) {
    out.push_back(kDigits[bytes_[i] >> 4]);
    out.push_back(kDigits[bytes_[i] & 15]);
  }
  return out;
}

// Growth may reallocate, so pointers obtained earlier from bytes() or mutableBytes() must be
// fetched again.
void MutableData::append(const void* bytes, size_t length) {
  auto p = static_cast<const uint8_t*>(bytes);
  bytes_.insert(bytes_.end(), p, p + length);
}
