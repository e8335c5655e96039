#include "engine/typesetter/PageQueries.h"

#include <algorithm>

#include "engine/base/Fatal.h"
#include "engine/base/Logger.h"
#include "engine/typesetter/BlockImageNode.h"
#include "engine/typesetter/EntityNodes.h"

namespace veltrix::typesetter {

namespace {

using graphics::Point;

bool is_link(const TextRange& range) { return !range.is_absent() && range.length != 0; }

// Children first, in child order, each in its parent's coordinates; then the node.
template <typename Visit>
void walk(const layout::Node& node, Point origin, Visit& visit) {
  const Point own{origin.x + node.frame.x, origin.y + node.frame.y};
  for (size_t i = 0; i < node.child_count(); ++i) walk(node.child(i), own, visit);
  visit(node, origin);
}

void add_image(const layout::Node& node, Point origin, ImageFrames& images) {
  if (is_kind(node, kEntityNodeInlineBlockImage)) {
    const auto& inline_image = static_cast<const EntityNode_InlineBlockImage&>(node);
    if (inline_image.object == nullptr || inline_image.object->source == nullptr) return;
    const auto& source = static_cast<const model::EntityImageNode&>(*inline_image.object->source);
    // Sizes are known when the entity is built, so pages on several threads
    // only read them; a side of 0 stands as 1 pixel, as the layout has it.
    images.push_back({&source, origin.x + node.frame.x, origin.y + node.frame.y + inline_image.padding.bottom,
                      double(std::max<uint64_t>(source.width, 1)), double(std::max<uint64_t>(source.height, 1))});
  } else if (is_kind(node, kEntityNodeBlockImage)) {
    const auto& block = static_cast<const EntityBlockImageNode&>(node);
    if (block.object == nullptr) return;
    const graphics::Rect& frame = block.image_frame;
    images.push_back({block.object->source.get(), origin.x + node.frame.x + frame.x,
                      origin.y + node.frame.y + frame.y, frame.w, frame.h});
  }
}

const RunStyle* run_style_of(const layout::Node& node) {
  if (is_kind(node, kEntityNodeTextualRun)) return &static_cast<const EntityNode_TextualRun&>(node).style;
  if (is_kind(node, kEntityNodeTextualLaTeXImplRun)) {
    return &static_cast<const EntityNode_TextualLaTeXImplRun&>(node).style;
  }
  return nullptr;
}

void add_link(const layout::Node& node, Point origin, LinkRuns& runs) {
  const RunStyle* style = run_style_of(node);
  if (style == nullptr) return;
  uint32_t kind = 0;
  if (!is_link(style->link_ranges[0])) {
    if (!is_link(style->link_ranges[1])) return;
    kind = 1;
  }
  LinkRun run;
  run.kind = kind;
  run.start = style->link_ranges[kind].location;
  run.length = style->link_ranges[kind].length;
  run.x = origin.x + node.frame.x;
  run.y = origin.y + node.frame.y;
  run.width = node.frame.w;
  run.height = node.frame.h;
  for (const layout::Node* n = &node; n != nullptr; n = n->parent()) {
    if (is_kind(*n, kEntityNodeTextualLine)) {
      run.paragraph = static_cast<const EntityNode_TextualLine&>(*n).paragraph_index;
      break;
    }
  }
  runs.push_back(run);
}

// A run that answers a point: a text run showing text (a hyphen or ellipsis
// run shows none, and would name character 0 of the entity) or a formula run.
bool answers(const layout::Node& node) {
  if (is_kind(node, kEntityNodeTextualRun)) {
    const TextRange& range = static_cast<const EntityNode_TextualRun&>(node).text_range;
    return !range.is_absent() && range.length != 0;
  }
  return is_kind(node, kEntityNodeTextualLaTeXImplRun) &&
         !static_cast<const EntityNode_TextualLaTeXImplRun&>(node).formula_range().is_absent();
}

TextRange range_of_run(const layout::Node& node) {
  if (is_kind(node, kEntityNodeTextualRun)) return static_cast<const EntityNode_TextualRun&>(node).text_range;
  return static_cast<const EntityNode_TextualLaTeXImplRun&>(node).formula_range();
}

// The first answering run of a line from its left end (or its right end).
const layout::Node* end_run(const layout::Node& line, bool leftmost) {
  const size_t count = line.child_count();
  for (size_t k = 0; k < count; ++k) {
    const layout::Node& child = line.child(leftmost ? count - 1 - k : k);
    if (answers(child)) return &child;
  }
  return nullptr;
}

bool locate_in_line(const EntityNode_TextualLine& line, Point point, CharacterLocation& location) {
  if (line.child_count() == 0) return false;
  const double px = point.x - line.frame.x;
  uint64_t character = 0;
  bool found = false;
  // Rightmost first: the first run starting at or left of the point holds it.
  for (size_t i = 0; i < line.child_count() && !found; ++i) {
    const layout::Node& child = line.child(i);
    if (!answers(child) || !(child.frame.x <= px)) continue;
    const TextRange range = range_of_run(child);
    found = true;
    if (is_kind(child, kEntityNodeTextualRun) && px <= child.frame.x + child.frame.w) {
      const auto& run = static_cast<const EntityNode_TextualRun&>(child);
      character = range.location + run.offset_of_code_point_index(run.index_at_x(px - child.frame.x));
    } else {
      character = range.end();
    }
  }
  if (!found) {
    const layout::Node* leftmost = end_run(line, true);
    if (leftmost == nullptr) return false;
    character = range_of_run(*leftmost).location;
  }
  location = {line.paragraph_index, character};
  return true;
}

}  // namespace

void collect_image_nodes(const utility::IntrusivePtr<layout::Node>& page, ImageFrames& images) {
  if (page == nullptr) return;
  auto visit = [&](const layout::Node& node, Point origin) { add_image(node, origin, images); };
  walk(*page, {0, 0}, visit);
}

void collect_text_run_nodes(const utility::IntrusivePtr<layout::Node>& page, LinkRuns& runs) {
  if (page == nullptr) return;
  auto visit = [&](const layout::Node& node, Point origin) { add_link(node, origin, runs); };
  walk(*page, {0, 0}, visit);
}

bool locate_character_at_point(const utility::IntrusivePtr<layout::Node>& page, Point point,
                               CharacterLocation& location) {
  utility::Logger& logger = *utility::Logger::default_logger();
  if (page == nullptr || !is_kind(*page, kEntityNodePage)) {
    logger.log(2, "%s", "Page node expected.");
    VELTRIX_FATAL();
  }
  const size_t count = page->child_count();
  for (size_t i = 0; i < count; ++i) {
    if (!is_kind(page->child(i), kEntityNodeTextualLine)) {
      logger.log(2, "%s", "Line node expected.");
      VELTRIX_FATAL();
    }
  }
  if (count == 0) return false;
  auto line_at = [&](size_t i) -> const EntityNode_TextualLine& {
    return static_cast<const EntityNode_TextualLine&>(page->child(i));
  };
  // The page keeps its bottom line first: walk from the top line down.
  for (size_t i = count; i-- > 0;) {
    const EntityNode_TextualLine& line = line_at(i);
    if (point.y < line.frame.y) continue;
    if (point.y > line.frame.y + line.frame.h) {
      if (i + 1 == count) break;  // above the first line
      // In the gap between two lines: the upper one.
      return locate_in_line(line_at(i + 1), point, location);
    }
    return locate_in_line(line, point, location);
  }
  const bool above = point.y >= line_at(count - 1).frame.y;
  // Above the first line: the first text of the page; below the last: its last.
  for (size_t k = 0; k < count; ++k) {
    const EntityNode_TextualLine& line = above ? line_at(count - 1 - k) : line_at(k);
    const layout::Node* run = end_run(line, above);
    if (run == nullptr) continue;
    const TextRange range = range_of_run(*run);
    location = {line.paragraph_index, above ? range.location : range.end()};
    return true;
  }
  return false;
}

}  // namespace veltrix::typesetter
