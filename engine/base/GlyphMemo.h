#pragma once

#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace veltrix::font {

// Every answer a face gave about its glyphs, kept for the face's life behind
// its fixed caches: a text of more glyphs than those hold (a few pages of
// Chinese) would otherwise have FreeType load the same glyphs over and over,
// one thread at a time under FreeType's lock. Many threads read at once; two
// threads asking for a new glyph together may both load it, to the same answer.
template <typename Value>
class GlyphMemo {
 public:
  template <typename Load>
  Value get(uint32_t glyph, Load load) {
    {
      std::shared_lock lock(mutex_);
      if (auto found = values_.find(glyph); found != values_.end()) return found->second;
    }
    const Value value = load();
    std::unique_lock lock(mutex_);
    return values_.emplace(glyph, value).first->second;
  }

 private:
  std::shared_mutex mutex_;
  std::unordered_map<uint32_t, Value> values_;
};

}  // namespace veltrix::font
