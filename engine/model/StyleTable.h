#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/Style.h"

namespace veltrix::model {

// The named styles of a style sheet: an open-addressing hash table from name
// (bytes, case-sensitive) to style, probed at offsets 0, 1, 3, 6, 10, … from the
// home slot and kept below three quarters full, so every search ends.
class StyleTable {
 public:
  StyleTable() = default;
  StyleTable(const StyleTable&) = delete;
  StyleTable& operator=(const StyleTable&) = delete;

  // Stores the style under the name, replacing (and releasing) a style stored
  // under the same name.
  void insert(std::string_view name, StyleRef style);
  // The stored style, or null.
  Style* find(std::string_view name) const;

  uint64_t capacity() const { return slots_.size(); }
  uint64_t count() const { return count_; }

 private:
  struct Entry {
    StyleRef style;
    std::string name;
  };
  // The slot that holds the name, or the empty slot where it would go.
  size_t probe(const std::vector<std::unique_ptr<Entry>>& slots, std::string_view name) const;

  std::vector<std::unique_ptr<Entry>> slots_;
  uint64_t count_ = 0;
};

}  // namespace veltrix::model
