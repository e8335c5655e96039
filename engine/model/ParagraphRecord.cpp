/*
 * Reduces a paragraph's node tree to the single range it covers and an ordered list of disjoint
 * spans. Both walks go down through containers and into image captions: one only widens a range,
 * the other hands its pieces to add_span, which keeps the order, merges and refuses overlaps. A
 * refusal travels back up as false, and only make_paragraph_record turns it into a stop of the
 * process.
 */
#include "engine/model/ParagraphRecord.h"

#include <algorithm>

#include "engine/base/Fatal.h"

namespace veltrix::model {

namespace {

// An absent range has no location to compare, so it is replaced rather than widened. Otherwise the
// result also covers any gap between the two: {2, 3} widened by {10, 4} gives {2, 12}.
void widen(CharacterRange& range, const CharacterRange& other) {
  if (range.is_absent()) {
    range = other;
    return;
  }
  uint64_t location = std::min(range.location, other.location);
  uint64_t end = std::max(range.end(), other.end());
  range = {location, end - location};
}

// Each caption becomes one indivisible span over its whole range, whatever leaves it holds, and a
// caption without text adds nothing.
bool add_caption_spans(const EntityImageNode& image, ParagraphSpans& spans) {
  for (const auto& caption : image.captions) {
    CharacterRange range = paragraph_character_range(*caption);
    if (range.is_absent() || range.length == 0) continue;
    if (!add_span(spans, {range.location, range.length, 0})) return false;
  }
  return true;
}

bool collect_spans(const NodeList& children, ParagraphSpans& spans) {
  for (const auto& child : children) {
    switch (child->kind()) {
      case EntityContentKind::Concatenation:
      case EntityContentKind::StyledContainer:
        if (!collect_spans(*children_of(*child), spans)) return false;
        break;
      case EntityContentKind::Text:
      case EntityContentKind::LaTeX: {
        const CharacterRange& range = *range_of(*child);
        if (!add_span(spans, {range.location, range.length, child->kind() == EntityContentKind::Text})) return false;
        break;
      }
      case EntityContentKind::Image:
        if (!add_caption_spans(static_cast<const EntityImageNode&>(*child), spans)) return false;
        break;
      default:
        VELTRIX_FATAL();
    }
  }
  return true;
}

}  // namespace

void extend_character_range(CharacterRange& range, const EntityContentNode& node) {
  switch (node.kind()) {
    case EntityContentKind::Concatenation:
    case EntityContentKind::StyledContainer:
      for (const auto& child : *children_of(node)) extend_character_range(range, *child);
      return;
    case EntityContentKind::Text:
    case EntityContentKind::LaTeX:
      widen(range, *range_of(node));
      return;
    case EntityContentKind::Image:
      for (const auto& caption : static_cast<const EntityImageNode&>(node).captions)
        extend_character_range(range, *caption);
      return;
  }
  VELTRIX_FATAL();
}

CharacterRange paragraph_character_range(const EntityContentNode& paragraph) {
  CharacterRange range;
  extend_character_range(range, paragraph);
  return range;
}

// The list stays sorted and disjoint, so once the place is found only the direct neighbours can
// collide with the new span.
bool add_span(ParagraphSpans& spans, ParagraphSpan span) {
  if (spans.empty()) {
    spans.push_back(span);
    return true;
  }
  // The last span that ends at or before the new one starts.
  size_t index = spans.size();
  while (index > 0 && spans[index - 1].end() > span.location) --index;
  if (index > 0) {
    ParagraphSpan& before = spans[index - 1];
    // Ending exactly where the next span starts is allowed. With {0, 5} and {8, 2} present, {6, 2}
    // fits between them, while {6, 3} would reach 9 and is refused.
    bool touches_next = index < spans.size() && span.end() > spans[index].location;
    if (touches_next) return false;
    if (before.end() == span.location && before.divisible == span.divisible) {
      before.length += span.length;
      return true;
    }
    // `before` must not be used after this push, since a growing buffer may move its elements.
    spans.push_back(span);
    // Moves the appended span from the back to `index` and shifts the later ones up by one.
    std::rotate(spans.begin() + index, spans.end() - 1, spans.end());
    return true;
  }
  // Every span present ends after the new one starts, so the new one either goes in front of them
  // all or overlaps.
  ParagraphSpan& first = spans[0];
  if (span.end() == first.location && span.divisible == first.divisible) {
    first.location = span.location;
    first.length += span.length;
    return true;
  }
  if (span.end() > first.location) return false;
  spans.push_back(span);
  std::rotate(spans.begin(), spans.end() - 1, spans.end());
  return true;
}

bool collect_paragraph_spans(const EntityContentNode& paragraph, ParagraphSpans& spans) {
  switch (paragraph.kind()) {
    case EntityContentKind::Concatenation:
    case EntityContentKind::StyledContainer:
      return collect_spans(*children_of(paragraph), spans);
    case EntityContentKind::Text:
      return add_span(spans, {range_of(paragraph)->location, range_of(paragraph)->length, 1});
    case EntityContentKind::LaTeX:
      return add_span(spans, {range_of(paragraph)->location, range_of(paragraph)->length, 0});
    case EntityContentKind::Image:
      return add_caption_spans(static_cast<const EntityImageNode&>(paragraph), spans);
  }
  VELTRIX_FATAL();
}

ParagraphRecord make_paragraph_record(const EntityParagraph& paragraph) {
  ParagraphRecord record;
  if (!paragraph) return record;
  record.block_id = paragraph->block_id;
  record.range = paragraph_character_range(*paragraph);
  record.root_kind = static_cast<uint8_t>(paragraph->kind());
  if (!collect_paragraph_spans(*paragraph, record.spans)) VELTRIX_FATAL();
  return record;
}

}  // namespace veltrix::model
