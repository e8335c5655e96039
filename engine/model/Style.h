#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/base/Font.h"
#include "engine/base/IntrusivePtr.h"

namespace veltrix::model {

enum VerticalAlignment : uint32_t {
  kVerticalAlignmentBaseline = 0,
  kVerticalAlignmentMiddle = 1,
  kVerticalAlignmentTop = 2
};
enum TextAlignment : uint32_t {
  kTextAlignmentLeft = 0,
  kTextAlignmentRight = 1,
  kTextAlignmentCenter = 2,
  kTextAlignmentJustified = 3
};
enum LineBreakMode : uint32_t {
  kLineBreakByWordWrapping = 0,
  kLineBreakByCharWrapping = 1,
  kLineBreakByClipping = 2,
  kLineBreakByTruncatingHead = 3,
  kLineBreakByTruncatingTail = 4,
  kLineBreakByTruncatingMiddle = 5,
};

// Flag bits of a text decoration.
enum TextDecoration : uint8_t {
  kTextDecorationUnderline = 1,
  kTextDecorationOverline = 2,
  kTextDecorationLineThrough = 4
};

// Flag bits of a paragraph style.
enum ParagraphStyleFlag : uint8_t {
  kAllowsHyphenation = 1 << 0,
  kInsertSpacesBetweenCJKAndLatin = 1 << 1,
  kTailorableIdeographicWords = 1 << 2,
  kShouldDetectURL = 1 << 3,
  kShouldDetectEmail = 1 << 4,
};

// Opaque black as a packed colour (alpha, red, green, blue from the top byte down, premultiplied).
inline constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// Four lengths in em: top, right, bottom, left.
struct EdgeInsets {
  double top = 0.0, right = 0.0, bottom = 0.0, left = 0.0;
};

// The paragraph settings of a style, present or absent as a whole. Lengths in em.
struct ParagraphStyle {
  uint32_t text_alignment = kTextAlignmentLeft;
  uint32_t line_break_mode = kLineBreakByWordWrapping;
  float first_line_head_indent = 0.0f;
  float head_indent = 0.0f;
  float tail_indent = 0.0f;
  float min_line_height_multiple = 1.0f;
  float natural_line_height_multiple = 1.0f;
  float paragraph_spacing_before = 0.0f;
  float paragraph_spacing = 0.0f;
  uint8_t flags = kTailorableIdeographicWords | kShouldDetectURL | kShouldDetectEmail;

  bool has_flag(ParagraphStyleFlag flag) const { return (flags & flag) != 0; }
};

// The presentation one style class stands for. Every attribute is optional: an
// absent one (null) leaves the decision to the next class in resolution order.
// Present values are held in their own allocations so that their addresses stay
// fixed while the style lives; resolution hands out those addresses.
class Style {
 public:
  Style() = default;
  Style(const Style&) = delete;
  Style& operator=(const Style&) = delete;

  void retain() const { reference_count_.fetch_add(1, std::memory_order_relaxed); }
  void release() const {
    if (reference_count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  uint64_t reference_count() const { return reference_count_.load(std::memory_order_relaxed); }

  std::unique_ptr<uint32_t> vertical_alignment;
  std::unique_ptr<ParagraphStyle> paragraph_style;
  std::unique_ptr<uint8_t> text_decoration;
  std::unique_ptr<uint32_t> foreground_color;
  std::unique_ptr<uint32_t> background_color;
  std::unique_ptr<double> corner_radius;
  std::unique_ptr<EdgeInsets> inset;  // no setting changes it
  std::unique_ptr<EdgeInsets> padding;
  utility::IntrusivePtr<font::Font> font;

 private:
  mutable std::atomic<uint64_t> reference_count_{1};
};

using StyleRef = utility::IntrusivePtr<Style>;

// A new named style (one reference): transparent background, corner radius 0,
// zero inset and padding; everything else absent.
StyleRef create_style();
// A new last-resort style (one reference): everything create_style sets, plus
// baseline alignment, no decoration, opaque black text and the paragraph
// defaults; no font.
StyleRef create_last_resort_style();

}  // namespace veltrix::model
