#pragma once

#include <cstdint>

namespace veltrix::model {

// A stretch of an entity's text in UTF-16 code units. A location of all ones
// marks an absent range, whose length is then 0.
struct CharacterRange {
  static constexpr uint64_t kNotFound = ~uint64_t{0};

  uint64_t location = kNotFound;
  uint64_t length = 0;

  static constexpr CharacterRange absent() { return {}; }
  bool is_absent() const { return location == kNotFound; }
  // location + length; callers only ask for the end of a present range.
  uint64_t end() const { return location + length; }

  friend bool operator==(const CharacterRange&, const CharacterRange&) = default;
};

// The all-ones value that stands for "no block id", "no paragraph" and "none".
inline constexpr uint64_t kNone = ~uint64_t{0};

}  // namespace veltrix::model
