#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/atoms/ParagraphLineBreakInfo.h"
#include "engine/model/Style.h"
#include "engine/typesetter/EntityNodes.h"

namespace veltrix::typesetter {

// Finds the style run of each text position of one paragraph, moving forward only.
class StyleRunCursor {
 public:
  explicit StyleRunCursor(const atoms::ParagraphLineBreakInfo& info) : info_(info) {}
  // The run holding the position; stops through the fatal path when none does.
  const atoms::StyleRun& at(uint64_t position);
  // Jumps forward to the run holding a position (by halving), so a line in
  // the middle of a long paragraph is built without walking the runs before it.
  void seek(uint64_t position);
  bool is_for(const atoms::ParagraphLineBreakInfo& info) const { return &info == &info_; }

 private:
  const atoms::ParagraphLineBreakInfo& info_;
  size_t index_ = 0;
};

// One laid-out line node of a broken line: its atoms placed left to right,
// glue stretched or shrunk by the line's ratio when the paragraph is
// justified. `has_block_image` tells whether a block image stands in it.
utility::IntrusivePtr<EntityNode_TextualLine> build_line_node(const atoms::ParagraphLineBreakInfo& info,
                                                              const atoms::BrokenLine& line,
                                                              model::TextAlignment alignment, const uint16_t* text,
                                                              StyleRunCursor& cursor, bool* has_block_image = nullptr);
// The line nodes of every broken line of a paragraph, in order.
std::vector<utility::IntrusivePtr<EntityNode_TextualLine>> build_line_nodes(const atoms::ParagraphLineBreakInfo& info,
                                                                             model::TextAlignment alignment,
                                                                             const uint16_t* text);

// Stops with "LineAtomBuilder: MESSAGE" logged at level 2.
[[noreturn]] void line_builder_failure(const char* message);

}  // namespace veltrix::typesetter
