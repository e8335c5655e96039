#pragma once

#include <compare>
#include <cstdint>
#include <functional>

// A place in a sectioned list: the section and the row (tables) or item
// (collections) in it. A value; orders by section, then row.
struct NSIndexPath {
  int64_t section = 0;
  int64_t item = 0;

  static NSIndexPath indexPathForRow(int64_t row, int64_t section) { return {section, row}; }
  static NSIndexPath indexPathForItem(int64_t item, int64_t section) { return {section, item}; }
  int64_t row() const { return item; }
  auto operator<=>(const NSIndexPath&) const = default;
};

template <>
struct std::hash<NSIndexPath> {
  size_t operator()(const NSIndexPath& p) const noexcept {
    return std::hash<int64_t>()(p.section) * 1'000'003u ^ std::hash<int64_t>()(p.item);
  }
};
