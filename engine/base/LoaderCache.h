#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "engine/base/SpinLock.h"

namespace veltrix::utility {

// A left and a right glyph index, the key of kerning caches.
struct GlyphPair {
  uint32_t left = 0;
  uint32_t right = 0;
  bool operator==(const GlyphPair&) const = default;
};

// A fixed 256-slot cache in front of a loader function. A lookup probes at
// most four slots; use counters age by halving, with extra pseudo-random
// ageing from a shift register, so cold entries fall to zero and make room.
// Its slots are taken at the first value kept (a font's fallback faces are
// sized for every text, and most never answer for a glyph); after that it
// never grows nor allocates: a value that finds no free or cold slot is
// returned without being kept. Negative answers are
// kept like any other. Thread-safe; the loader runs outside the cache's lock,
// so a slow load (a glyph's coverage mask) never holds up hits on other
// threads, and two threads missing the same key at once may both load it.
template <typename Key, typename Value>
class LoaderCache {
 public:
  static constexpr size_t kSlotCount = 256;
  static constexpr unsigned kProbeCount = 4;
  using Loader = std::function<Value(Key)>;

  explicit LoaderCache(Loader loader) : loader_(std::move(loader)) {}
  LoaderCache(const LoaderCache&) = delete;
  LoaderCache& operator=(const LoaderCache&) = delete;

  // The cached value of the key, loading and keeping it on a miss.
  Value lookup(Key key);

  static uint64_t hash(Key key);
  // The slot probed by the i-th probe (0 to 3) of a key.
  static size_t probe_slot(Key key, unsigned probe);

  // Inspection, for diagnostics and tests.
  bool is_occupied(size_t slot) const;
  uint8_t use_count(size_t slot) const;
  Key key_at(size_t slot) const;

 private:
  struct Slot {
    Key key{};
    Value value{};
    uint64_t hash = 0;
  };

  static uint64_t first_word(uint32_t key) { return key; }
  static uint64_t second_word(uint32_t) { return 0; }
  static uint64_t probe_step_extra(uint32_t) { return 7; }
  static uint64_t first_word(GlyphPair key) { return key.left; }
  static uint64_t second_word(GlyphPair key) { return key.right; }
  static uint64_t probe_step_extra(GlyphPair) { return 11; }

  // The key's slot when kept, else -1 with `target` set to the first free
  // slot of its probes or, failing one, the first cold slot passed (-1 if
  // none). Hot slots passed before a target is found are aged when `age` is.
  int find(Key key, uint64_t h, bool age, int& target);
  bool occupied(size_t slot) const { return (occupancy_[slot >> 5] >> (slot & 31)) & 1; }
  void age_random_slot() {
    const bool low = shiftRegister_ & 1;
    shiftRegister_ = (shiftRegister_ >> 1) ^ (low ? 0x80200003u : 0u);
    useCounts_[shiftRegister_ & 255] >>= 1;
  }

  Loader loader_;
  std::unique_ptr<std::array<Slot, kSlotCount>> slots_;  // made at the first store
  uint32_t occupancy_[kSlotCount / 32] = {};
  uint8_t useCounts_[kSlotCount] = {};
  uint64_t shiftRegister_ = 1;
  // Counts the values kept, so a load can tell whether its chosen slot may
  // have been taken while it ran unlocked.
  uint64_t stores_ = 0;
  mutable SpinLock lock_;
};

template <typename Key, typename Value>
uint64_t LoaderCache<Key, Value>::hash(Key key) {
  constexpr uint64_t K = 0x9DDFEA08EB382D69ull;
  const uint64_t u = 0xFF51AFD7ED558CCDull + 8 * first_word(key);
  const uint64_t v = second_word(key);
  uint64_t a = (u ^ v) * K;
  a ^= a >> 47;
  uint64_t b = (v ^ a) * K;
  b ^= b >> 47;
  return b * K;
}

template <typename Key, typename Value>
size_t LoaderCache<Key, Value>::probe_slot(Key key, unsigned probe) {
  const uint64_t h = hash(key);
  return size_t((h + uint64_t(probe) * (h + probe_step_extra(key))) & 255);
}

template <typename Key, typename Value>
int LoaderCache<Key, Value>::find(Key key, uint64_t h, bool age, int& target) {
  const uint64_t step = h + probe_step_extra(key);
  uint64_t position = h;
  target = -1;
  for (unsigned probe = 0; probe < kProbeCount; ++probe, position += step) {
    const size_t slot = position & 255;
    if (!occupied(slot)) {
      // A free slot beats any cold victim found earlier.
      target = int(slot);
      return -1;
    }
    const Slot& entry = (*slots_)[slot];
    if (entry.hash == h && entry.key == key) return int(slot);
    if (target >= 0) continue;
    if (useCounts_[slot] == 0) {
      target = int(slot);
    } else if (age) {
      useCounts_[slot] >>= 1;
      age_random_slot();
      age_random_slot();
    }
  }
  return -1;
}

template <typename Key, typename Value>
Value LoaderCache<Key, Value>::lookup(Key key) {
  const uint64_t h = hash(key);
  int target;
  uint64_t storesSeen;
  {
    std::lock_guard guard(lock_);
    if (const int slot = find(key, h, true, target); slot >= 0) {
      if (useCounts_[slot] != 255) ++useCounts_[slot];
      return (*slots_)[size_t(slot)].value;
    }
    storesSeen = stores_;
  }
  Value value = loader_(key);
  std::lock_guard guard(lock_);
  // Another thread kept something meanwhile: it may be this key, or it may
  // have taken the slot chosen above. Probe again, ageing nothing.
  if (stores_ != storesSeen) {
    if (const int slot = find(key, h, false, target); slot >= 0) return (*slots_)[size_t(slot)].value;
  }
  if (target >= 0) {
    if (!slots_) slots_ = std::make_unique<std::array<Slot, kSlotCount>>();
    Slot& entry = (*slots_)[size_t(target)];
    entry.key = key;
    entry.value = value;
    entry.hash = h;
    occupancy_[size_t(target) >> 5] |= 1u << (size_t(target) & 31);
    ++stores_;
  }
  return value;
}

template <typename Key, typename Value>
bool LoaderCache<Key, Value>::is_occupied(size_t slot) const {
  std::lock_guard guard(lock_);
  return occupied(slot);
}

template <typename Key, typename Value>
uint8_t LoaderCache<Key, Value>::use_count(size_t slot) const {
  std::lock_guard guard(lock_);
  return useCounts_[slot];
}

template <typename Key, typename Value>
Key LoaderCache<Key, Value>::key_at(size_t slot) const {
  std::lock_guard guard(lock_);
  return slots_ ? (*slots_)[slot].key : Key{};
}

}  // namespace veltrix::utility
