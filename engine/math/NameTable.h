#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>

namespace veltrix::latex {

// The formula command tables: arrays of entries with a `name`, sorted by the
// bytes of the name, looked up by the exact name.
template <typename Entry, size_t N>
constexpr bool names_are_sorted(const Entry (&table)[N]) {
  return std::adjacent_find(std::begin(table), std::end(table),
                            [](const Entry& a, const Entry& b) { return !(a.name < b.name); }) == std::end(table);
}

template <typename Entry, size_t N>
const Entry* find_name(const Entry (&table)[N], std::string_view name) {
  const Entry* found = std::lower_bound(std::begin(table), std::end(table), name,
                                        [](const Entry& entry, std::string_view wanted) { return entry.name < wanted; });
  return found != std::end(table) && found->name == name ? found : nullptr;
}

}  // namespace veltrix::latex
