#include "engine/model/EntityTextStorage.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <sstream>

#include "engine/base/Fatal.h"
#include "engine/base/Logger.h"
#include "engine/base/TemporaryFileBuffer.h"

namespace veltrix::model {

CharacterRange InMemoryTextStorage::append(const char16_t* units, uint64_t count) {
  CharacterRange range{units_.size(), count};
  if (count == 0) return range;
  // Growing by half the capacity at least keeps a long text from being copied
  // once per appended run.
  units_.append(units, count);
  return range;
}

void InMemoryTextStorage::reserve(uint64_t units) {
  // Past this the block's size in bytes would overflow; no allocator gives so much anyway.
  if (units > std::numeric_limits<ptrdiff_t>::max() / sizeof(char16_t) / 2) return;
  units_.reserve(size_t(units));
}

TemporaryFileTextStorage::TemporaryFileTextStorage() : buffer_(std::make_unique<utility::TemporaryFileBuffer>(0)) {}

TemporaryFileTextStorage::~TemporaryFileTextStorage() = default;

CharacterRange TemporaryFileTextStorage::append(const char16_t* units, uint64_t count) {
  if (heap_) return heap_->append(units, count);
  CharacterRange range{length_, count};
  if (count == 0) return range;
  uint64_t needed = length_ + count;
  if (needed > buffer_->size() / 2 && !buffer_->resize(needed * 2)) {
    // Building has no failure result, and a full disk is no reason to stop:
    // the text so far moves to the heap and the building goes on there.
    std::ostringstream message;
    message << "TemporaryFileTextStorage: Failed to grow the text to " << needed << " units; keeping it in memory";
    utility::Logger::default_logger()->log(4, "%s", message.str().c_str());
    auto heap = std::make_unique<InMemoryTextStorage>();
    heap->reserve(needed);
    if (length_ > 0) heap->append(static_cast<const char16_t*>(buffer_->address()), length_);
    buffer_->resize(0);
    heap_ = std::move(heap);
    return heap_->append(units, count);
  }
  std::memcpy(static_cast<char16_t*>(buffer_->address()) + length_, units, count * sizeof(char16_t));
  length_ = needed;
  return range;
}

EntityTextStorage::Contents TemporaryFileTextStorage::contents() const {
  if (heap_) return heap_->contents();
  if (length_ == 0) return {};
  return {static_cast<const char16_t*>(buffer_->address()), length_};
}

}  // namespace veltrix::model
