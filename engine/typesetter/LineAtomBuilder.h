#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "engine/atoms/ParagraphLineBreakInfo.h"
#include "engine/typesetter/LineNodes.h"
#include "engine/base/Node.h"

namespace veltrix::typesetter {

enum class VerticalItemKind : uint8_t { Box = 0, Glue = 1, Penalty = 2 };

// One entry of the entity's vertical list: a line or spacer box, a glue, or a
// penalty. A list holds two or three entries a line of the whole text, so they
// are kept to 32 bytes: positions in 32 bits, as the atoms the lines are made
// of count them (16-bit fields would silently name the wrong text in a
// paragraph past 65,535 code units); heights in 32 bits and stretch and shrink
// in 16, being whole pixels on pages a few thousand high (the layout file
// keeps all three in 16). A length past its field is held at the field's end
// where the item is made, never wrapped; sums of heights are taken in 64 bits.
struct VerticalItem {
  static constexpr uint32_t kNoLine = ~uint32_t{0};

  VerticalItemKind kind = VerticalItemKind::Box;
  bool flagged = false;
  int32_t value = 0;  // a penalty's: 1000 never break, -1000 forced
  uint32_t paragraph_index = 0;
  uint32_t line_index = kNoLine;  // kNoLine for a spacer box
  uint32_t text_offset = kNoLine;
  uint32_t text_length = 0;
  int32_t height = 0;
  int16_t stretch = 0;
  int16_t shrink = 0;

  // A length as a field of type Field holds it: held at the field's range.
  template <typename Field, typename Length>
  static constexpr Field clamped(Length length) {
    if (std::cmp_less(length, std::numeric_limits<Field>::min())) return std::numeric_limits<Field>::min();
    if (std::cmp_greater(length, std::numeric_limits<Field>::max())) return std::numeric_limits<Field>::max();
    return Field(length);
  }

  static VerticalItem line_box(uint64_t paragraph, uint64_t line, uint64_t offset, uint64_t length, int64_t height) {
    VerticalItem item;
    item.paragraph_index = uint32_t(paragraph);
    item.line_index = uint32_t(line);
    item.text_offset = uint32_t(offset);
    item.text_length = uint32_t(length);
    item.height = clamped<int32_t>(height);
    return item;
  }
  static VerticalItem spacer(uint64_t paragraph, int64_t height) {
    VerticalItem item;
    item.paragraph_index = uint32_t(paragraph);
    item.height = clamped<int32_t>(height);
    return item;
  }
  static VerticalItem glue(int64_t height, int64_t stretch = 0) {
    VerticalItem item;
    item.kind = VerticalItemKind::Glue;
    item.height = clamped<int32_t>(height);
    item.stretch = clamped<int16_t>(stretch);
    return item;
  }
  static VerticalItem penalty(int32_t value) {
    VerticalItem item;
    item.kind = VerticalItemKind::Penalty;
    item.value = value;
    return item;
  }
  bool is_plain_glue() const { return kind == VerticalItemKind::Glue && stretch == 0 && shrink == 0; }
  bool operator==(const VerticalItem&) const = default;
};
static_assert(sizeof(VerticalItem) == 32, "the vertical list holds two or three items a line of the whole text");

// A line's height as page breaking sees it: the box (its ascent, or its whole
// height when it holds a formula) and the leading above it.
struct LineMeasure {
  uint64_t height = 0;
  uint64_t leading = 0;
};

// Writes the vertical list of an entity, paragraph by paragraph: spacing,
// one box per broken line with its leading, and the penalties that keep
// headlines, widows and orphans together.
class LineAtomBuilder {
 public:
  LineAtomBuilder(std::vector<VerticalItem>* items, bool allows_widow, bool allows_orphan)
      : items_(items), allows_widow_(allows_widow), allows_orphan_(allows_orphan) {}

  void append_paragraph(const atoms::ParagraphLineBreakInfo& info, const uint16_t* text, uint64_t paragraph_index);
  // Forces a break at the end of the list; page breaking relies on it.
  void finish() { force_break(); }
  // Builds the line's nodes, lays them out and drops them.
  LineMeasure measure_line(const atoms::ParagraphLineBreakInfo& info, const atoms::BrokenLine& line,
                           const uint16_t* text);

  geometry::Float previous_depth() const { return previousDepth_; }

 private:
  void add_space(int32_t height);
  void forbid_break();
  void force_break();

  std::vector<VerticalItem>* items_;
  bool allows_widow_;
  bool allows_orphan_;
  std::unique_ptr<StyleRunCursor> cursor_;  // of the paragraph being appended
  geometry::Float previousDepth_ = 0;
  uint64_t previousSpaceAfter_ = 0;
};

}  // namespace veltrix::typesetter
