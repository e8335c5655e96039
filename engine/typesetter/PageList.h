#pragma once

#include <cstdint>
#include <vector>

#include "engine/typesetter/LineAtomBuilder.h"

namespace veltrix::typesetter {

// One page: its first item inside the vertical list and how many follow.
struct PageRecord {
  const VerticalItem* first = nullptr;
  uint64_t count = 0;
};

// The pages of a layout, however they are stored.
class PageList {
 public:
  virtual ~PageList() = default;
  virtual uint64_t number_of_pages() const = 0;
  // No bounds check: callers pass an index below the page count.
  virtual PageRecord page_at(uint64_t index) const = 0;
};

// The page list a layout makes: the entity's vertical list and the records
// that cut it into pages. The records point into `items`, so `items` must not
// change once pages exist.
class InMemoryPageList final : public PageList {
 public:
  uint64_t number_of_pages() const override { return pages.size(); }
  PageRecord page_at(uint64_t index) const override { return pages[index]; }

  std::vector<VerticalItem> items;
  std::vector<PageRecord> pages;
};

}  // namespace veltrix::typesetter
