/*
 * Keeps the set either in the bits of word_ itself or in a heap record whose address word_ holds,
 * with bit 0 telling the two apart. reset() chooses the form from the size and must come first:
 * until then the set has no positions, so set() does nothing and test() answers false.
 */
#include "engine/base/SmallBitVector.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace veltrix::utility {

void SmallBitVector::free_heap() {
  if (is_inline()) return;
  std::free(heap()->words);
  delete heap();
  word_ = 0;
}

void SmallBitVector::reset(size_t units) {
  free_heap();
  // No units and one unit both give an empty set, without wrapping below zero.
  size_t bits = units > 0 ? units - 1 : 0;
  if (bits < 64) {
    word_ = 0;
    inline_bits_ = bits;
    return;
  }
  size_t count = (bits + 31) / 32;
  // 65 units give 64 positions: 2 words in use, 16 allocated and zeroed.
  size_t capacity = (count + 15) & ~size_t{15};
  auto* record = new HeapRecord{static_cast<uint32_t*>(std::calloc(capacity, sizeof(uint32_t))), capacity, count, bits};
  // The record's alignment leaves the address's lowest bit free for the heap mark.
  word_ = reinterpret_cast<uintptr_t>(record) | 1;
  inline_bits_ = 0;
}

size_t SmallBitVector::size() const { return is_inline() ? inline_bits_ : heap()->bits; }

void SmallBitVector::set(size_t position) {
  // Refusing position 0 also protects the inline form's mark in bit 0.
  if (position == 0 || position > size()) return;
  if (is_inline()) {
    word_ |= uintptr_t{1} << position;
    return;
  }
  heap()->words[(position - 1) / 32] |= uint32_t{1} << ((position - 1) % 32);
}

bool SmallBitVector::test(size_t position) const {
  if (position == 0 || position > size()) return false;
  if (is_inline()) return (word_ >> position) & 1;
  return (heap()->words[(position - 1) / 32] >> ((position - 1) % 32)) & 1;
}

size_t SmallBitVector::count() const {
  if (is_inline()) return static_cast<size_t>(std::popcount(static_cast<uint64_t>(word_)));
  size_t total = 0;
  for (size_t i = 0; i < heap()->count; ++i) total += static_cast<size_t>(std::popcount(heap()->words[i]));
  return total;
}

size_t SmallBitVector::find_first() const { return find_next(0); }

size_t SmallBitVector::find_next(size_t position) const {
  if (position >= size()) return npos;
  if (is_inline()) {
    // The check against size() keeps this shift at 63 or less.
    uint64_t rest = static_cast<uint64_t>(word_) >> (position + 1);
    return rest ? position + 1 + static_cast<size_t>(std::countr_zero(rest)) : npos;
  }
  // Position p is bit p − 1, so the search starts at bit `position`.
  const HeapRecord* record = heap();
  size_t bit = position;
  size_t index = bit / 32;
  // Masks off the bits up to `position`: from 33, bit 1 of word 1 is the first one looked at,
  // which is position 34.
  uint32_t word = record->words[index] & (~uint32_t{0} << (bit % 32));
  for (;;) {
    if (word) return index * 32 + static_cast<size_t>(std::countr_zero(word)) + 1;
    if (++index >= record->count) return npos;
    word = record->words[index];
  }
}

}  // namespace veltrix::utility
