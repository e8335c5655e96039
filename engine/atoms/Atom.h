#pragma once

#include <algorithm>
#include <cstdint>

namespace veltrix::atoms {

enum class AtomKind : uint16_t { Box = 0, Glue = 1, Penalty = 2 };

// Width changes that CJK punctuation spacing records on a one-unit box.
enum AtomAdjust : uint32_t {
  kAdjustHalfWidth = 1,    // the width was halved
  kAdjustDoubleWidth = 2,  // the width was doubled; the box counts as wide
  kAdjustLeading = 4,      // the blank half concerned lies before the glyph
};

inline constexpr int16_t kFillStretch = 32767;
inline constexpr int16_t kForcedBreakPenalty = -1000;
inline constexpr int16_t kNoBreakPenalty = 1000;
// No break either: between the pieces of a formula, which line breaking
// opens only for a formula wider than the line.
inline constexpr int16_t kLastResortPenalty = 1001;

// A computed length as a 16-bit atom field. Oversized values are held at the
// field's limits: wrapped, a wide image would turn into a negative width.
// The largest length, in pixels, a style may give before it is clamped to the
// 16-bit fields: converting a larger double to an integer would overflow.
inline constexpr double kLengthLimit = 1e18;

inline int16_t clamp16(int64_t value) { return static_cast<int16_t>(std::clamp<int64_t>(value, -32768, 32767)); }

// One line-breaking item, twelve bytes. The first eight bytes depend on the
// kind: a box holds its text position (or 1-based object position) and a word
// of length (bits 0-28) and adjustment (bits 29-31); glue its stretch and
// shrink; a penalty its value and flagged mark.
struct Atom {
  uint32_t first = 0;
  uint32_t second = 0;
  int16_t width = 0;
  uint16_t kind_bits = 0;

  static Atom box(uint64_t start, uint64_t length, int64_t width) {
    return {static_cast<uint32_t>(start), static_cast<uint32_t>(length) & kLengthMask, clamp16(width),
            static_cast<uint16_t>(AtomKind::Box)};
  }
  static Atom glue(int64_t width, int64_t stretch, int64_t shrink) {
    return {pack(clamp16(stretch), static_cast<uint16_t>(clamp16(shrink))), 0, clamp16(width),
            static_cast<uint16_t>(AtomKind::Glue)};
  }
  static Atom penalty(int64_t value, bool flagged, int64_t width = 0) {
    return {pack(clamp16(value), flagged ? 1 : 0), 0, clamp16(width), static_cast<uint16_t>(AtomKind::Penalty)};
  }

  AtomKind kind() const { return static_cast<AtomKind>(kind_bits); }
  bool is_box() const { return kind() == AtomKind::Box; }
  bool is_glue() const { return kind() == AtomKind::Glue; }
  bool is_penalty() const { return kind() == AtomKind::Penalty; }

  // Box fields.
  uint32_t start() const { return first; }
  uint32_t length() const { return second & kLengthMask; }
  uint32_t adjust() const { return second >> 29; }
  void set_adjust(uint32_t bits) { second = (second & kLengthMask) | (bits << 29); }
  // Glue fields.
  int16_t stretch() const { return static_cast<int16_t>(first & 0xFFFF); }
  int16_t shrink() const { return static_cast<int16_t>(first >> 16); }
  // Penalty fields.
  int16_t value() const { return static_cast<int16_t>(first & 0xFFFF); }
  bool flagged() const { return ((first >> 16) & 0xFF) != 0; }

  friend bool operator==(const Atom&, const Atom&) = default;

 private:
  static constexpr uint32_t kLengthMask = (1u << 29) - 1;
  static uint32_t pack(int16_t low, uint16_t high) { return static_cast<uint16_t>(low) | (uint32_t{high} << 16); }
};

static_assert(sizeof(Atom) == 12, "atoms are twelve bytes");

}  // namespace veltrix::atoms
