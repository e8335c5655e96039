#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/dispatch/Ref.h"

// Something that spans pages: a chapter of the paging view. The provider stamps
// each item with the number of its first page; all-ones means never numbered.
class LXReaderAssetPageable {
 public:
  static constexpr uint64_t kNoPageNumber = std::numeric_limits<uint64_t>::max();

  virtual ~LXReaderAssetPageable() = default;
  virtual uint64_t numberOfPages() const = 0;

  uint64_t lx_readerAssetPageable_pageNumber() const { return pageNumber_; }
  void set_lx_readerAssetPageable_pageNumber(uint64_t pageNumber) { pageNumber_ = pageNumber; }

 private:
  uint64_t pageNumber_ = kNoPageNumber;
};

class LXReaderAssetPageNumberProvider;

class LXReaderAssetPageNumberProviderDataSource {
 public:
  virtual ~LXReaderAssetPageNumberProviderDataSource() = default;
  virtual uint64_t numberOfPageablesInPageNumberProvider(LXReaderAssetPageNumberProvider& provider) = 0;
  virtual Ref<LXReaderAssetPageable> pageableAtIndex(LXReaderAssetPageNumberProvider& provider, uint64_t index) = 0;
};

class LXReaderAssetPageNumberProviderDelegate {
 public:
  virtual ~LXReaderAssetPageNumberProviderDelegate() = default;
  virtual void pageNumberProviderWillReloadData(LXReaderAssetPageNumberProvider& /*provider*/) {}
  virtual void pageNumberProviderDidReloadData(LXReaderAssetPageNumberProvider& /*provider*/) {}
};

// Numbers the pages of an ordered list of items continuously from 0, lazily:
// the numbering is computed by the first query after it was marked stale.
// Main thread only, like its users.
class LXReaderAssetPageNumberProvider {
 public:
  // A run of page numbers: from `location`, `length` of them.
  struct PageRange {
    uint64_t location = 0;
    uint64_t length = 0;
    bool operator==(const PageRange&) const = default;
  };

  LXReaderAssetPageNumberProvider() = default;
  LXReaderAssetPageNumberProvider(const LXReaderAssetPageNumberProvider&) = delete;
  LXReaderAssetPageNumberProvider& operator=(const LXReaderAssetPageNumberProvider&) = delete;

  LXReaderAssetPageNumberProviderDataSource* dataSource() const { return dataSource_.lock().get(); }
  // A new data source marks the numbering stale.
  void setDataSource(const Ref<LXReaderAssetPageNumberProviderDataSource>& dataSource);
  LXReaderAssetPageNumberProviderDelegate* delegate() const { return delegate_.lock().get(); }
  void setDelegate(const Ref<LXReaderAssetPageNumberProviderDelegate>& delegate);

  void setNeedsReload() { needsReload_ = true; }
  void reloadIfNeeded();
  // Asks the data source for every item and stamps each with its first page number.
  void reloadData();

  uint64_t numberOfPages();
  // Straight to the data source, without reloading.
  uint64_t numberOfPageables();
  Ref<LXReaderAssetPageable> pageableAtIndex(uint64_t index);

  uint64_t pageNumberForPageable(const LXReaderAssetPageable& pageable);
  PageRange pageRangeForPageable(const LXReaderAssetPageable& pageable);
  // The item holding the page number; nullptr at or past the total.
  Ref<LXReaderAssetPageable> pageableForPageNumber(uint64_t pageNumber);

  const std::vector<PageRange>& pageableIndexes() const { return pageableIndexes_; }

 private:
  std::vector<PageRange> pageableIndexes_;
  uint64_t numberOfPages_ = 0;
  bool needsReload_ = false;
  Weak<LXReaderAssetPageNumberProviderDataSource> dataSource_;
  Weak<LXReaderAssetPageNumberProviderDelegate> delegate_;
};
