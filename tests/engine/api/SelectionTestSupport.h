#pragma once

// Where to touch a typeset page to hit a given character.

#include <gtest/gtest.h>

#include "engine/model/Entity.h"
#include "engine/typesetter/EntityNodes.h"

namespace selection_test {

using namespace veltrix;

inline const typesetter::EntityNode_TextualLine& lineOf(const layout::Node& page, size_t i) {
  return static_cast<const typesetter::EntityNode_TextualLine&>(page.child(i));
}

// A point (in pixels) a quarter into the character at a paragraph-relative
// index, on the page line that shows it.
inline graphics::Point pointAt(model::Entity& entity, const layout::Node& page, uint64_t paragraph, uint64_t relative) {
  const uint64_t k = entity.character_range_for_paragraph(paragraph).location + relative;
  for (size_t i = 0; i < page.child_count(); ++i) {
    const auto& line = lineOf(page, i);
    if (line.paragraph_index != paragraph) continue;
    for (size_t r = 0; r < line.child_count(); ++r) {
      const auto& run = static_cast<const typesetter::EntityNode_TextualRun&>(line.child(r));
      if (!typesetter::is_kind(run, typesetter::kEntityNodeTextualRun)) continue;
      if (k < run.text_range.location || k >= run.text_range.end()) continue;
      const double left = typesetter::get_x_of_character_at_index(run, k);
      const double right = typesetter::get_x_of_character_at_index(run, k + 1);
      return {line.frame.x + left + (right - left) / 4, line.frame.y + line.frame.h / 2};
    }
  }
  // A character no run shows (a space between two runs): just right of the run that ends before it.
  for (size_t i = 0; i < page.child_count(); ++i) {
    const auto& line = lineOf(page, i);
    if (line.paragraph_index != paragraph) continue;
    for (size_t r = 0; r < line.child_count(); ++r) {
      const auto& run = static_cast<const typesetter::EntityNode_TextualRun&>(line.child(r));
      if (typesetter::is_kind(run, typesetter::kEntityNodeTextualRun) && run.text_range.end() == k) {
        return {line.frame.x + run.frame.x + run.frame.w + 1, line.frame.y + line.frame.h / 2};
      }
    }
  }
  ADD_FAILURE() << "no line shows paragraph " << paragraph << " character " << relative;
  return {};
}

}  // namespace selection_test
