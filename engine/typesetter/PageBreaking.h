#pragma once

#include <cstdint>

#include "engine/model/Style.h"
#include "engine/typesetter/PageList.h"

namespace veltrix::typesetter {

// The typesetter's page height in gallery mode: everything between forced
// breaks lands on one page.
inline constexpr uint64_t kGalleryPageHeight = 4000000;

struct PageBreakRequest {
  const VerticalItem* items = nullptr;
  uint64_t count = 0;
  uint64_t page_height = 0;
};

// Cuts the vertical list into pages and fills `pages` (replacing what it
// held); the records point into `request.items`, normally `pages.items`.
// False when the list offers no breakpoint (fewer than two items).
bool break_into_pages(const PageBreakRequest& request, InMemoryPageList& pages);

// The height of one line of the last-resort style's minimum line height,
// the most a page's glue is moved by balancing. Fatal (after "Typesetter:
// Invalid last resort style.") when the style has no font or paragraph style.
double balancing_threshold(const model::Style& last_resort);

// Evens out the bottoms of nearly full pages: every page within `threshold`
// of the most common full page height has its glue stretched or shrunk to it.
void balance_page_heights(uint64_t page_height, double threshold, InMemoryPageList& pages);
// The same with the threshold of the typesetter's last-resort style.
void balance_page_heights(uint64_t page_height, const model::Style& last_resort, InMemoryPageList& pages);

}  // namespace veltrix::typesetter
