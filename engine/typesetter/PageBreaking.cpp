/*
 * Groups a vertical list of boxes, glue and penalties into pages, then evens out page heights by
 * resizing glue. Breaking first measures the segments between legal breakpoints, then fills pages
 * in one greedy sweep that never revisits a break. A page is only a pointer and a count into the
 * item array, so that array must stay in place while the pages are in use. Balancing runs on
 * finished pages and writes through the list's own items, so it takes effect only when the pages
 * were broken from those items.
 */
#include "engine/typesetter/PageBreaking.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/base/Fatal.h"
#include "engine/base/Logger.h"

namespace veltrix::typesetter {

namespace {

void check_kind(const VerticalItem& item) { VELTRIX_CHECK(uint8_t(item.kind) <= uint8_t(VerticalItemKind::Penalty)); }

bool is_glue(const VerticalItem& item) { return item.kind == VerticalItemKind::Glue; }
bool is_box(const VerticalItem& item) { return item.kind == VerticalItemKind::Box; }
bool is_forced(const VerticalItem& item) {
  return item.kind == VerticalItemKind::Penalty && item.value <= atoms::kForcedBreakPenalty;
}
// Glue and penalties that vanish at the top of a page (a forced break stays).
bool is_discardable(const VerticalItem& item) { return !is_box(item) && !is_forced(item); }

// `content` leaves out the discardable items at the segment's start and the glue at its end.
// `discardable` holds that end glue plus any glue leading the next segment, height that counts
// only if the page goes on.
struct Segment {
  uint64_t breakpoint = 0;
  uint64_t content = 0;
  uint64_t discardable = 0;
};

// Negative heights count as 0, which keeps the unsigned sums from wrapping.
uint64_t height_of(const VerticalItem& item) { return item.height > 0 ? uint64_t(item.height) : 0; }

}  // namespace

// Pages close only at breakpoints, so the items must end in a forced break for the tail to get a
// page. True means that a breakpoint existed; the page list can still be empty.
bool break_into_pages(const PageBreakRequest& request, InMemoryPageList& list) {
  list.pages.clear();
  const VerticalItem* items = request.items;
  const uint64_t n = request.count;

  std::vector<uint64_t> breakpoints;
  for (uint64_t i = 0; i < n; ++i) {
    check_kind(items[i]);
    if (i == 0) continue;
    // Glue is a breakpoint only right after a box, so a run of glue offers one break, at its first
    // item.
    if ((is_glue(items[i]) && is_box(items[i - 1])) ||
        (items[i].kind == VerticalItemKind::Penalty && items[i].value < atoms::kNoBreakPenalty)) {
      breakpoints.push_back(i);
    }
  }
  if (breakpoints.empty()) return false;

  std::vector<Segment> segments;
  segments.reserve(breakpoints.size());
  uint64_t start = 0;
  for (const uint64_t b : breakpoints) {
    // Discardable items at the segment's start, up to its breakpoint.
    uint64_t leading = 0;
    while (start + leading <= b && is_discardable(items[start + leading])) ++leading;
    const uint64_t content_start = start + leading;
    // When the whole segment was discardable, `content_start` is b + 1 and this count stays 0, so
    // its glue is not counted twice.
    uint64_t trailing = 0;
    while (b >= content_start + trailing && is_glue(items[b - trailing])) ++trailing;
    if (leading > 0 && !segments.empty()) {
      for (uint64_t i = start; i < content_start; ++i) {
        if (is_glue(items[i])) segments.back().discardable += height_of(items[i]);
      }
    }
    Segment segment{b, 0, 0};
    for (uint64_t i = content_start; i + trailing <= b; ++i) {
      if (items[i].kind != VerticalItemKind::Penalty) segment.content += height_of(items[i]);
    }
    for (uint64_t i = b + 1 - trailing; i <= b && trailing > 0; ++i) segment.discardable += height_of(items[i]);
    segments.push_back(segment);
    start = b + 1;
  }

  const uint64_t page_height = request.page_height;
  uint64_t page_start = 0;
  uint64_t accumulated = 0;
  for (size_t j = 0; j < segments.size(); ++j) {
    const Segment& segment = segments[j];
    const uint64_t b = segment.breakpoint;
    if (is_forced(items[b])) {
      if (accumulated == 0 && segment.content == 0) {
        page_start = b + 1;  // no empty page
        continue;
      }
    } else {
      accumulated += segment.content + segment.discardable;
      const bool full = accumulated >= page_height;
      // Closes early once the page is over half full and the next content would reach the limit.
      // With a height of 100, 60 used and 40 to come, the page ends here; with 50 used it takes
      // the next segment even if that overflows.
      const bool next_overflows = j + 1 < segments.size() && accumulated > page_height / 2 &&
                                  accumulated + segments[j + 1].content >= page_height;
      if (!full && !next_overflows) continue;
    }
    uint64_t first = page_start;
    while (first <= b && is_discardable(items[first])) ++first;
    uint64_t end = b + 1;
    while (end > first && is_glue(items[end - 1])) --end;
    list.pages.push_back({items + first, end - first});
    page_start = b + 1;
    accumulated = 0;
  }
  // Glue alone can make `accumulated` nonzero, after which trimming leaves a page holding just its
  // forced break; such a last page is dropped.
  if (!list.pages.empty()) {
    const PageRecord& last = list.pages.back();
    if (last.count == 1 && is_forced(*last.first)) list.pages.pop_back();
  }
  return true;
}

double balancing_threshold(const model::Style& last_resort) {
  if (!last_resort.font || !last_resort.paragraph_style) {
    utility::Logger::default_logger()->log(2, "%s", "Typesetter: Invalid last resort style.");
    VELTRIX_FATAL();
  }
  const double multiple = last_resort.paragraph_style->min_line_height_multiple;
  const font::SizedFontFace& face = last_resort.font->sized_face(0);
  if (multiple >= 0) return multiple * face.metrics().line_height;
  // A negative multiple is an absolute length scaled to the device: -20 at a backing scale of 2
  // gives 40.
  return -multiple * double(face.backing_scale());
}

void balance_page_heights(uint64_t page_height, const model::Style& last_resort, InMemoryPageList& list) {
  balance_page_heights(page_height, balancing_threshold(last_resort), list);
}

void balance_page_heights(uint64_t page_height, double threshold, InMemoryPageList& list) {
  if (list.pages.empty()) return;
  // Counts of the full pages' heights, and the heights in the order first met,
  // so that equally common heights are decided by page order, not hashing.
  std::unordered_map<uint64_t, uint64_t> counts;
  std::vector<uint64_t> order;
  for (const PageRecord& page : list.pages) {
    uint64_t height = 0;
    for (uint64_t i = 0; i < page.count; ++i) {
      check_kind(page.first[i]);
      if (page.first[i].kind != VerticalItemKind::Penalty) height += uint64_t(page.first[i].height);
    }
    // Only nearly full pages vote for the target: with a height of 800 and a threshold of 20, a
    // page of 785 counts and one of 780 does not. Without votes the target stays the page height.
    if (double(page_height - height) >= threshold) continue;
    if (counts[height]++ == 0) order.push_back(height);
  }
  uint64_t target = page_height;
  uint64_t most = 0;
  for (const uint64_t height : order) {
    if (counts[height] > most) {
      most = counts[height];
      target = height;
    }
  }

  const VerticalItem* const begin = list.items.data();
  const VerticalItem* const end = begin + list.items.size();
  for (const PageRecord& page : list.pages) {
    if (page.count < 2) continue;
    int64_t boxes = 0, glue = 0, stretch = 0, shrink = 0;
    for (uint64_t i = 0; i < page.count; ++i) {
      const VerticalItem& item = page.first[i];
      check_kind(item);
      if (item.kind == VerticalItemKind::Box) boxes += item.height;
      if (item.kind == VerticalItemKind::Glue) {
        glue += item.height;
        stretch += item.stretch;
        shrink += item.shrink;
      }
    }
    // In floating point: a page height near the top of its range, with a
    // threshold as large, must not wrap the difference or the change.
    const double difference = double(target) - double(boxes) - double(glue);
    if (std::fabs(difference) > threshold) continue;
    double ratio = 0;
    bool grow = false;
    // With a target of 800, boxes of 700 and glue of 90, the difference is 10; a total stretch of
    // 40 gives a ratio of 0.25, so glue with stretch 20 grows by 5. When shrinking, the ratio is
    // negative and so is the change.
    if (difference >= 1 && stretch >= 1) {
      ratio = difference / double(stretch);
      grow = true;
    } else if (difference < 0 && shrink >= 1) {
      ratio = difference / double(shrink);
    } else {
      continue;
    }
    // Only the list's own items are changed; records into another list are left alone.
    if (page.first < begin || page.first + page.count > end) continue;
    VerticalItem* item = list.items.data() + (page.first - begin);
    for (uint64_t i = 0; i < page.count; ++i, ++item) {
      if (item->kind != VerticalItemKind::Glue) continue;
      const double change = std::round(ratio * double(grow ? item->stretch : item->shrink));
      // Clamped while still a double, because converting an out-of-range value to int32_t is
      // undefined.
      item->height = int32_t(std::clamp(double(item->height) + change, double(INT32_MIN), double(INT32_MAX)));
    }
  }
}

}  // namespace veltrix::typesetter
