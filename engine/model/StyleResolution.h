#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "engine/model/CharacterRange.h"
#include "engine/model/EntityContentNode.h"
#include "engine/model/Style.h"
#include "engine/model/StyleTable.h"

namespace veltrix::model {

// Flag bits of a resolved style, raised by class names alone.
enum ResolvedStyleFlag : uint8_t { kIsCode = 1 << 0, kIsHeadline = 1 << 1, kIsHeadline1 = 1 << 2 };

// The presentation in force for one node: the winning value of each style
// attribute, pointing into the style that supplied it (so values of one style
// compare equal by address), the counted font, the link the run lies in, and
// the code and headline flags. Valid while the style sheet keeps its styles.
struct ResolvedStyle {
  ResolvedStyle() = default;
  ResolvedStyle(const ResolvedStyle&) = default;
  ResolvedStyle& operator=(const ResolvedStyle&) = default;

  const uint32_t* vertical_alignment = nullptr;
  const ParagraphStyle* paragraph_style = nullptr;
  const uint8_t* text_decoration = nullptr;
  const uint32_t* foreground_color = nullptr;
  const uint32_t* background_color = nullptr;
  const double* corner_radius = nullptr;
  const EdgeInsets* inset = nullptr;
  const EdgeInsets* padding = nullptr;
  utility::IntrusivePtr<font::Font> font;
  CharacterRange url_link;
  CharacterRange email_link;
  uint8_t flags = 0;

  bool is_code() const { return flags & kIsCode; }
  bool is_headline() const { return flags & kIsHeadline; }
  bool is_headline1() const { return flags & kIsHeadline1; }
};

// The class lists of the styled containers around a node, outermost first.
using ClassStack = std::span<const ClassList>;

// Resolves a node's style: each attribute from the first style that has it, in
// the order own names first to last, then the stack from the innermost list to
// the outermost, each first to last; what no class gives comes from the last
// resort. `table` is the place where the style sheet keeps its table (it may be
// made later, or never). Unknown and empty names are passed over with a warning.
void compute_style(const std::unique_ptr<StyleTable>* table, ClassStack class_stack, ClassList own,
                   const Style* last_resort, ResolvedStyle& result);

}  // namespace veltrix::model
