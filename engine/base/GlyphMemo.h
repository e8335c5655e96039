#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace veltrix::font {

// Every answer a face gave about its glyphs, kept for the face's life behind
// its fixed caches: a text of more glyphs than those hold (a few pages of
// Chinese) would otherwise have FreeType load the same glyphs over and over,
// one thread at a time under FreeType's lock. Many threads read at once
// without a lock (every thread laying text out asks for each glyph); two
// threads asking for a new glyph together may both load it, to the same answer.
template <typename Value>
class GlyphMemo {
 public:
  GlyphMemo() = default;
  GlyphMemo(const GlyphMemo&) = delete;
  GlyphMemo& operator=(const GlyphMemo&) = delete;
  ~GlyphMemo() {
    for (std::atomic<Block*>& blockSlot : blocks_) {
      Block* block = blockSlot.load(std::memory_order_relaxed);
      if (!block) continue;
      for (std::atomic<const Value*>& entry : block->entries) delete entry.load(std::memory_order_relaxed);
      delete block;
    }
  }

  template <typename Load>
  Value get(uint32_t glyph, Load load) {
    if (glyph >= kTableGlyphs) return getBeyondTable(glyph, load);
    std::atomic<const Value*>& entry = block(glyph >> 8).entries[glyph & 255];
    if (const Value* known = entry.load(std::memory_order_acquire)) return *known;
    auto made = std::make_unique<const Value>(load());
    const Value* expected = nullptr;
    if (entry.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
      return *made.release();
    return *expected;
  }

 private:
  // Glyph indices of OpenType faces are 16-bit; larger ones take the map.
  static constexpr uint32_t kTableGlyphs = 1u << 16;
  struct Block {
    std::atomic<const Value*> entries[256] = {};
  };

  Block& block(uint32_t index) {
    std::atomic<Block*>& slot = blocks_[index];
    if (Block* known = slot.load(std::memory_order_acquire)) return *known;
    auto made = std::make_unique<Block>();
    Block* expected = nullptr;
    if (slot.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
      return *made.release();
    return *expected;
  }

  template <typename Load>
  Value getBeyondTable(uint32_t glyph, Load load) {
    {
      std::shared_lock lock(mutex_);
      if (auto found = values_.find(glyph); found != values_.end()) return found->second;
    }
    const Value value = load();
    std::unique_lock lock(mutex_);
    return values_.emplace(glyph, value).first->second;
  }

  std::atomic<Block*> blocks_[kTableGlyphs / 256] = {};
  std::shared_mutex mutex_;
  std::unordered_map<uint32_t, Value> values_;
};

// The same for pairs of glyphs (kerning), read without a lock: an
// open-addressed table of packed pairs. A table half full is copied into one
// twice its size; the old one stays until the memo goes, since readers may
// still be in it. Past kMaximumPairs pairs new answers are not kept.
class GlyphPairMemo {
 public:
  static constexpr size_t kMaximumPairs = size_t{1} << 16;

  GlyphPairMemo() = default;
  GlyphPairMemo(const GlyphPairMemo&) = delete;
  GlyphPairMemo& operator=(const GlyphPairMemo&) = delete;

  template <typename Load>
  double get(uint32_t left, uint32_t right, Load load) {
    const uint64_t key = (uint64_t{left} << 32) | right;
    if (key == kEmpty) return load();
    if (const Table* table = table_.load(std::memory_order_acquire)) {
      for (size_t slot = table->home(key);; slot = (slot + 1) & table->mask) {
        const uint64_t found = table->slots[slot].key.load(std::memory_order_acquire);
        if (found == key) return std::bit_cast<double>(table->slots[slot].value.load(std::memory_order_relaxed));
        if (found == kEmpty) break;
      }
    }
    const double value = load();
    std::lock_guard lock(writing_);
    keep(key, value);
    return value;
  }

 private:
  static constexpr uint64_t kEmpty = ~uint64_t{0};
  struct Slot {
    std::atomic<uint64_t> key{kEmpty};
    std::atomic<uint64_t> value{0};
  };
  struct Table {
    explicit Table(size_t capacity) : mask(capacity - 1), slots(new Slot[capacity]) {}
    size_t home(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask; }
    // Under the writing lock: the value goes in before the key that makes it visible.
    void put(uint64_t key, double value) {
      size_t slot = home(key);
      for (; slots[slot].key.load(std::memory_order_relaxed) != kEmpty; slot = (slot + 1) & mask)
        if (slots[slot].key.load(std::memory_order_relaxed) == key) return;
      slots[slot].value.store(std::bit_cast<uint64_t>(value), std::memory_order_relaxed);
      slots[slot].key.store(key, std::memory_order_release);
      ++used;
    }
    const size_t mask;
    size_t used = 0;
    std::unique_ptr<Slot[]> slots;
  };

  void keep(uint64_t key, double value) {
    Table* table = tables_.empty() ? nullptr : tables_.back().get();
    if (!table || 2 * (table->used + 1) > table->mask + 1) {
      if (table && table->used >= kMaximumPairs) return;
      auto grown = std::make_unique<Table>(table ? 2 * (table->mask + 1) : 64);
      if (table) {
        for (size_t slot = 0; slot <= table->mask; ++slot) {
          const uint64_t kept = table->slots[slot].key.load(std::memory_order_relaxed);
          if (kept != kEmpty)
            grown->put(kept, std::bit_cast<double>(table->slots[slot].value.load(std::memory_order_relaxed)));
        }
      }
      grown->put(key, value);
      table_.store(grown.get(), std::memory_order_release);
      tables_.push_back(std::move(grown));
      return;
    }
    table->put(key, value);
  }

  std::atomic<const Table*> table_{nullptr};
  std::mutex writing_;
  std::vector<std::unique_ptr<Table>> tables_;  // the last is table_
};

}  // namespace veltrix::font
