/*
 * Turns a list of items with page counts into one running page numbering and answers lookups in
 * both directions. A reload walks the data source in order, stamps each item with its first page
 * and keeps the ranges for searching by page number. Queries about page numbers reload first if
 * the numbering is stale; item lookups by index go straight to the data source.
 */
#include "reader/screen/LXReaderAssetPageNumberProvider.h"

#include <algorithm>

void LXReaderAssetPageNumberProvider::setDataSource(const Ref<LXReaderAssetPageNumberProviderDataSource>& dataSource) {
  if (dataSource_.lock() == dataSource) return;
  dataSource_ = dataSource;
  // Clearing the data source does not mark the numbering stale, so the last total stays.
  if (dataSource) setNeedsReload();
}

void LXReaderAssetPageNumberProvider::setDelegate(const Ref<LXReaderAssetPageNumberProviderDelegate>& delegate) {
  if (delegate_.lock() == delegate) return;
  delegate_ = delegate;
}

void LXReaderAssetPageNumberProvider::reloadIfNeeded() {
  if (!needsReload_) return;
  reloadData();
  needsReload_ = false;
}

void LXReaderAssetPageNumberProvider::reloadData() {
  if (Ref<LXReaderAssetPageNumberProviderDelegate> d = delegate_.lock()) d->pageNumberProviderWillReloadData(*this);
  uint64_t count = numberOfPageables();
  std::vector<PageRange> ranges;
  ranges.reserve(count);
  uint64_t running = 0;
  for (uint64_t i = 0; i < count; ++i) {
    Ref<LXReaderAssetPageable> item = pageableAtIndex(i);
    uint64_t n = item ? item->numberOfPages() : 0;
    if (item) item->set_lx_readerAssetPageable_pageNumber(running);
    // A null item still gets an empty range, which keeps positions here equal to data source
    // indexes. Items of 3, 0 and 5 pages give {0,3}, {3,0}, {3,5} and a total of 8.
    ranges.push_back({running, n});
    running += n;
  }
  pageableIndexes_ = std::move(ranges);
  numberOfPages_ = running;
  if (Ref<LXReaderAssetPageNumberProviderDelegate> d = delegate_.lock()) d->pageNumberProviderDidReloadData(*this);
}

uint64_t LXReaderAssetPageNumberProvider::numberOfPages() {
  reloadIfNeeded();
  return numberOfPages_;
}

uint64_t LXReaderAssetPageNumberProvider::numberOfPageables() {
  Ref<LXReaderAssetPageNumberProviderDataSource> source = dataSource_.lock();
  return source ? source->numberOfPageablesInPageNumberProvider(*this) : 0;
}

Ref<LXReaderAssetPageable> LXReaderAssetPageNumberProvider::pageableAtIndex(uint64_t index) {
  Ref<LXReaderAssetPageNumberProviderDataSource> source = dataSource_.lock();
  return source ? source->pageableAtIndex(*this, index) : nullptr;
}

uint64_t LXReaderAssetPageNumberProvider::pageNumberForPageable(const LXReaderAssetPageable& pageable) {
  reloadIfNeeded();
  return pageable.lx_readerAssetPageable_pageNumber();
}

LXReaderAssetPageNumberProvider::PageRange LXReaderAssetPageNumberProvider::pageRangeForPageable(
    const LXReaderAssetPageable& pageable) {
  reloadIfNeeded();
  // The start is the stamp from the last reload, while the length is asked of the item now; call
  // setNeedsReload() when an item's page count changes.
  return {pageable.lx_readerAssetPageable_pageNumber(), pageable.numberOfPages()};
}

Ref<LXReaderAssetPageable> LXReaderAssetPageNumberProvider::pageableForPageNumber(uint64_t pageNumber) {
  reloadIfNeeded();
  // The ranges are contiguous and ordered, so the first range ending after the
  // number is the only one that may hold it; an empty range never holds one.
  auto it = std::upper_bound(pageableIndexes_.begin(), pageableIndexes_.end(), pageNumber,
                             [](uint64_t p, const PageRange& r) { return p < r.location + r.length; });
  // With ranges {0,3}, {3,0}, {3,5}, page 3 skips the first two, which end at 3, and finds index
  // 2; page 8 runs off the end.
  if (it == pageableIndexes_.end() || pageNumber < it->location) return nullptr;
  return pageableAtIndex(static_cast<uint64_t>(it - pageableIndexes_.begin()));
}
