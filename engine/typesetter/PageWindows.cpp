#include "engine/typesetter/PageWindows.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/typesetter/LineAtomBuilder.h"
#include "engine/typesetter/PageList.h"

namespace veltrix::typesetter {

PageWindows::PageWindows(std::vector<uint64_t> lengths, uint64_t window_length, Layout layout)
    : lengths_(std::move(lengths)), window_length_(std::max<uint64_t>(window_length, 1)), layout_(std::move(layout)) {}

uint64_t PageWindows::restart_page(const Typesetter& typesetter, uint64_t paragraphs, uint64_t* paragraph) {
  for (uint64_t page = typesetter.number_of_pages(); page-- > 1;) {
    const PageRecord record = typesetter.page_list->page_at(page);
    if (record.count == 0) continue;
    // Page breaking leaves no glue or penalty at the top of a page, so this is its first line.
    const VerticalItem& first = *record.first;
    if (first.kind != VerticalItemKind::Box || first.line_index != 0) continue;
    if (first.paragraph_index == 0 || first.paragraph_index + 1 >= paragraphs) continue;
    // Nor may a box of its paragraph (the padding above it) end the page before,
    // as it would start the next window's first page.
    const VerticalItem* before = record.first;
    const VerticalItem* const previous_page = typesetter.page_list->page_at(page - 1).first;
    while (before > previous_page && before[-1].kind != VerticalItemKind::Box) --before;
    if (before > previous_page && before[-1].paragraph_index == first.paragraph_index) continue;
    *paragraph = first.paragraph_index;
    return page;
  }
  return 0;
}

bool PageWindows::next(Window* window) {
  *window = {};
  if (done()) return true;
  const uint64_t count = lengths_.size();
  for (uint64_t length = window_length_;;) {
    uint64_t end = next_paragraph_, held = 0;
    while (end < count && (end == next_paragraph_ || held < length)) held += lengths_[end++];
    std::shared_ptr<Typesetter> typesetter = layout_(next_paragraph_, end - next_paragraph_);
    if (typesetter == nullptr) return false;
    uint64_t paragraph = 0, pages = typesetter->number_of_pages();
    if (end < count) {
      pages = restart_page(*typesetter, end - next_paragraph_, &paragraph);
      if (pages == 0) {
        // One paragraph over several windows, say: twice the text laid out,
        // so that growing stays linear in it.
        const uint64_t grown = std::max(length, held);
        length = grown > std::numeric_limits<uint64_t>::max() / 2 ? std::numeric_limits<uint64_t>::max() : 2 * grown;
        continue;
      }
    }
    *window = {std::move(typesetter), pages_, pages};
    next_paragraph_ = end < count ? next_paragraph_ + paragraph : count;
    pages_ += pages;
    return true;
  }
}

}  // namespace veltrix::typesetter
