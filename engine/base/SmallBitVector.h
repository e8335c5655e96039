#pragma once

#include <cstddef>
#include <cstdint>

namespace veltrix::utility {

// A set of positions 1 to n, n fixed by reset(): up to 63 positions live in
// one word, more in 32-bit words on the heap. Carries hyphenation points, where
// position k means a break after the first k code units of a word.
class SmallBitVector {
 public:
  static constexpr size_t npos = ~size_t{0};

  SmallBitVector() = default;
  SmallBitVector(const SmallBitVector&) = delete;
  SmallBitVector& operator=(const SmallBitVector&) = delete;
  ~SmallBitVector() { free_heap(); }

  // Sizes the set for a word of `units` code units: units − 1 clear positions.
  void reset(size_t units);
  void set(size_t position);
  bool test(size_t position) const;
  // Positions the set can hold.
  size_t size() const;
  // Positions set.
  size_t count() const;
  // The lowest position set, or npos.
  size_t find_first() const;
  // The lowest position set above `position`, or npos (also when `position` is
  // not below size()).
  size_t find_next(size_t position) const;
  bool is_inline() const { return (word_ & 1) == 0; }

 private:
  struct HeapRecord {
    uint32_t* words;
    size_t capacity;  // words, a multiple of 16
    size_t count;     // words in use
    size_t bits;
  };
  HeapRecord* heap() const { return reinterpret_cast<HeapRecord*>(word_ & ~uintptr_t{1}); }
  void free_heap();

  // Inline: bit p holds position p (bit 0 clear marks the inline form).
  // Heap: a HeapRecord pointer with bit 0 set; position p is bit p − 1 of its words.
  uintptr_t word_ = 0;
  size_t inline_bits_ = 0;
};

}  // namespace veltrix::utility
