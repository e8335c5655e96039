#include "engine/api/TextSelection.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/api/Stop.h"
#include "engine/base/BreakIterator.h"
#include "engine/base/Logger.h"
#include "engine/base/SmallBuffer.h"
#include "engine/typesetter/PageQueries.h"

namespace veltrix::api {
namespace {

using model::CharacterRange;
using model::kNone;
using typesetter::EntityNode_TextualLine;

constexpr const char* kStaleLocation = "VTLayoutEngine: Text location is out-of-range.";
constexpr const char* kForeignPage = "VTLayoutEngine: Page does not belong to the layout's entity.";

void warn(const char* message) { utility::Logger::default_logger()->log(4, "%s", message); }

bool precedes(VTTextLocation a, VTTextLocation b) {
  if (a.paragraph_index != b.paragraph_index) return a.paragraph_index < b.paragraph_index;
  return a.character_index < b.character_index;
}

// The relative ends (a, b) of the word around entity character k in the span,
// with the thread's word iterator. False when the iterator refuses the text.
bool word_around(const model::Entity& entity, const model::ParagraphSpan& span, uint64_t k, uint64_t* a,
                 uint64_t* b) {
  unicode::WordBreakIterator* words = unicode::WordBreakIterator::current_thread_instance();
  if (span.length > 0) {
    // ICU counts in 32 bits; a longer span has no word boundaries we could ask for.
    if (span.length > uint64_t(std::numeric_limits<int32_t>::max())) return false;
    const auto* units = reinterpret_cast<const uint16_t*>(entity.text().units) + span.location;
    if (!words->set_text(unicode::TextRef::utf16(units, int32_t(span.length)))) return false;
  }
  const auto o = int32_t(k - span.location);
  int32_t e = int32_t(span.length);
  if (k < span.end()) {
    const int32_t following = words->following(o);
    if (following >= 0) e = following;
    const int32_t preceding = words->preceding(o);
    if (preceding >= 0) {
      *a = uint64_t(preceding);
      *b = uint64_t(e);
      return true;
    }
  }
  if (e == 0) {
    *a = *b = 0;
    return true;
  }
  const int32_t preceding = words->preceding(e - 1);
  *a = preceding >= 0 ? uint64_t(preceding) : 0;
  *b = uint64_t(e);
  return true;
}

// The character range of the paragraph, or of the nearest one in the
// direction (-1 before, +1 after) that has characters; absent when none has.
CharacterRange nearest_range(model::Entity& entity, uint64_t index, int direction) {
  const uint64_t count = entity.paragraph_count();
  for (uint64_t q = index; q < count; q += direction) {
    CharacterRange range = entity.character_range_for_paragraph(q);
    if (!range.is_absent()) return range;
    if (direction < 0 && q == 0) break;
  }
  return CharacterRange::absent();
}

// The paragraph's own number of characters (0 without any).
uint64_t own_length(model::Entity& entity, uint64_t index) {
  const CharacterRange range = entity.character_range_for_paragraph(index);
  return range.is_absent() ? 0 : range.length;
}

const EntityNode_TextualLine& line_at(const layout::Node& page, size_t index) {
  const layout::Node& child = page.child(index);
  if (!typesetter::is_kind(child, typesetter::kEntityNodeTextualLine)) stop("VTLayoutEngine: Line node expected.");
  return static_cast<const EntityNode_TextualLine&>(child);
}

// Fails (the page answers nothing) when a line names a paragraph the entity
// does not have: a page of another layout.
bool check_page_lines(model::Entity& entity, const layout::Node& page) {
  const uint64_t count = entity.paragraph_count();
  for (size_t i = 0; i < page.child_count(); ++i) {
    if (line_at(page, i).paragraph_index >= count) {
      warn(kForeignPage);
      return false;
    }
  }
  return true;
}

// Measures the range on the line by the kind and converts it to page points.
bool measure(const EntityNode_TextualLine& line, typesetter::TextRange range, uint32_t kind, double scale,
             graphics::Rect* rect) {
  bool found = false;
  switch (kind) {
    case VTTextSelectionMnemonicUnderline: found = typesetter::range_underline_rect(line, range, rect); break;
    case VTTextSelectionMnemonicBackground: found = typesetter::range_background_rect(line, range, rect); break;
    default: VELTRIX_FATAL();
  }
  if (!found) return false;
  *rect = {std::floor(rect->x + line.frame.x) / scale, std::floor(rect->y + line.frame.y) / scale,
           std::ceil(rect->w) / scale, std::ceil(rect->h) / scale};
  return true;
}

using Rects = utility::SmallBuffer<VTTextSelectionMnemonicRect, 32>;

VTTextSelectionMnemonicInfo* make_info(const Rects& rects, bool includes_start, bool includes_end) {
  if (rects.empty()) return nullptr;
  const size_t size = sizeof(VTTextSelectionMnemonicInfo) + rects.size() * sizeof(VTTextSelectionMnemonicRect);
  auto* info = static_cast<VTTextSelectionMnemonicInfo*>(std::malloc(size));
  if (info == nullptr) return nullptr;
  info->includes_start_rect = includes_start;
  info->includes_end_rect = includes_end;
  info->rect_count = rects.size();
  for (size_t i = 0; i < rects.size(); ++i) info->rects[i] = rects[i];
  return info;
}

VTTextSelectionMnemonicRect entry(const graphics::Rect& rect, typesetter::TextRange range, uint64_t block_id,
                                  const EntityNode_TextualLine& line) {
  return {{rect.x, rect.y, rect.w, rect.h}, range.location, range.length, block_id, line.paragraph_index,
          line.line_index};
}

}  // namespace

bool update_text_selection(model::Entity& entity, SelectionPage page, VTTextSelectionSession& session) {
  const graphics::Point point{session.point.x * page.backing_scale, session.point.y * page.backing_scale};
  typesetter::CharacterLocation found;
  if (!typesetter::locate_character_at_point(page.node, point, found)) return false;
  const uint64_t p = found.paragraph, k = found.character;
  if (p >= entity.paragraph_count()) {
    warn(kForeignPage);
    return false;
  }

  const model::ParagraphSpans spans = entity.paragraph_segments(p);
  const model::ParagraphSpan* span = nullptr;
  for (const auto& candidate : spans) {
    if (candidate.location <= k && k < candidate.end()) {
      span = &candidate;
      break;
    }
  }
  // A point at the very end of a span (right of the paragraph's last character).
  for (size_t i = spans.size(); span == nullptr && i-- > 0;) {
    if (spans[i].location <= k && k <= spans[i].end()) span = &spans[i];
  }
  if (span == nullptr) return false;

  const CharacterRange paragraph = entity.character_range_for_paragraph(p);
  if (paragraph.is_absent() || k < paragraph.location || k > paragraph.end()) return false;
  const uint64_t ps = paragraph.location;

  uint64_t a = 0, b = 0;
  if (session.granularity == VTTextSelectionGranularityWord) {
    if (!word_around(entity, *span, k, &a, &b)) return false;
    a += span->location - ps;
    b += span->location - ps;
  } else if (span->divisible) {
    a = b = k - ps;
  } else {
    // An inline image or formula is selected as a whole.
    a = span->location - ps;
    b = a + span->length;
  }

  switch (session.phase) {
    case VTTextSelectionPhaseBegan:
      if (session.affinity != VTTextSelectionAffinityForward) {
        stop("VTLayoutEngine: Text selection should begin with forward affinity.");
      }
      session.start_location = {p, a};
      session.end_location = {p, b};
      break;
    case VTTextSelectionPhaseChanged:
    case VTTextSelectionPhaseEnded:
      if (session.affinity == VTTextSelectionAffinityForward) {
        session.end_location = {p, b};
      } else if (session.affinity == VTTextSelectionAffinityBackward) {
        session.start_location = {p, a};
      } else {
        VELTRIX_FATAL();
      }
      // While the finger moves only one end follows it; ending puts them in order.
      if (session.phase == VTTextSelectionPhaseEnded && precedes(session.end_location, session.start_location)) {
        std::swap(session.start_location, session.end_location);
      }
      break;
    default: VELTRIX_FATAL();
  }
  return true;
}

VTTextSelectionMnemonicInfo* create_text_selection_mnemonic_info(model::Entity& entity, SelectionPage page,
                                                                 VTTextLocation first, VTTextLocation last,
                                                                 uint32_t kind) {
  if (precedes(last, first)) std::swap(first, last);
  uint64_t fp = first.paragraph_index, fc = first.character_index;
  uint64_t lp = last.paragraph_index, lc = last.character_index;
  const uint64_t count = entity.paragraph_count();
  // Locations come from stored annotations and synced progress: one past the
  // document, or an end past its paragraph, means nothing here any more.
  if (lp >= count || fc > own_length(entity, fp) || lc > own_length(entity, lp)) {
    warn(kStaleLocation);
    return nullptr;
  }

  CharacterRange fr = nearest_range(entity, fp, -1);
  uint64_t ls = nearest_range(entity, lp, +1).location;
  if (fc >= fr.length) {
    // The first location lies at or behind its paragraph's end: start at the next one.
    if (++fp >= count) return nullptr;
    fc = 0;
    fr = nearest_range(entity, fp, -1);
  }
  if (lc == 0) {
    // The last location lies at the start of its paragraph: end with the one before.
    if (lp == 0) return nullptr;
    const CharacterRange lr = nearest_range(entity, --lp, +1);
    ls = lr.location;
    lc = lr.length;
  }
  // Paragraphs without text (images without captions) at the start or the end
  // of the document have no neighbour on the searched side: the range then
  // starts at the first text after them, or ends at the last text before them.
  uint64_t range_start = fr.location + fc, range_end = ls + lc;
  if (fr.is_absent()) range_start = nearest_range(entity, fp, +1).location;
  if (ls == kNone) {
    const CharacterRange before = nearest_range(entity, lp, -1);
    range_end = before.is_absent() ? kNone : before.end();
  }
  // An empty range (a caret) covers no text, though a line would measure the run around it.
  if (range_start == kNone || range_end == kNone || range_end <= range_start) return nullptr;
  const typesetter::TextRange range{range_start, range_end - range_start};

  const layout::Node& node = *page.node;
  if (!check_page_lines(entity, node)) return nullptr;
  Rects rects;
  bool includes_start = false, includes_end = false;
  for (size_t i = node.child_count(); i-- > 0;) {
    const EntityNode_TextualLine& line = line_at(node, i);
    const uint64_t q = line.paragraph_index, o = line.text_offset, n = line.text_length;
    if (q < fp) continue;
    if (q > lp) break;
    if (q == fp) {
      if (o + n <= fc) continue;
      if (o <= fc) includes_start = true;
    }
    if (q == lp) {
      if (o >= lc) break;
      if (o + n >= lc) includes_end = true;
    }
    graphics::Rect rect;
    if (!measure(line, range, kind, page.backing_scale, &rect)) continue;
    rects.push_back(entry(rect, range, entity.block_id_for_paragraph(q), line));
  }
  return make_info(rects, includes_start, includes_end);
}

VTTextSelectionMnemonicInfo* create_first_lines_mnemonic_info(model::Entity& entity, SelectionPage page,
                                                              uint32_t kind) {
  const layout::Node& node = *page.node;
  if (!check_page_lines(entity, node)) return nullptr;
  Rects rects;
  for (size_t i = node.child_count(); i-- > 0;) {
    const EntityNode_TextualLine& line = line_at(node, i);
    const bool top = i + 1 == node.child_count();
    if ((!top && line.line_index != 0) || line.text_range.is_absent()) continue;
    graphics::Rect rect;
    if (!measure(line, line.text_range, kind, page.backing_scale, &rect)) continue;
    rects.push_back(entry(rect, line.text_range, entity.block_id_for_paragraph(line.paragraph_index), line));
  }
  return make_info(rects, true, true);
}

}  // namespace veltrix::api
