#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/LXFileManager.h"
#include "data/LXLocalShelfManager.h"
#include "data/LXWorks.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/CSSearchableIndex.h"
#include "platform/foundation/NSNotification.h"
#include "platform/uikit/UIImage.h"

// A shelf item's identifier in the device's search index is this followed by
// its publication id in decimal.
inline constexpr const char* LXLocalShelfItemSearchableIdentifierPrefix = "LXLocalShelfItem#";
// The index's domain of the shelf: the bundle identifier followed by this.
inline constexpr const char* LXLocalShelfIndexDomainSuffix = ".local-shelf-index";
// How long one entry waits for its cover before it goes without a thumbnail.
inline constexpr double LXShelfSearchIndexCoverTimeout = 30;

// Keeps the device's search index in step with one shelf at a time: the
// downloaded books of the shelf it follows are indexed, those of a shelf it
// leaves are removed, and the shelf's additions, updates and removals follow.
// The bookkeeping runs on the main thread; the index work, one entry at a
// time, on one serial background queue.
class LXShelfSearchIndexer : public NSObject {
 public:
  // Answers with a cover or nothing, on any thread, possibly more than once.
  using CoverLoader = std::function<void(const Ref<LXWorks>& works, std::function<void(Ref<UIImage>)> completion)>;
  // A shelf row as it was when the change was announced.
  struct Entry {
    uint64_t publicationID = 0;
    uint64_t state = 0;
    std::optional<std::string> title;
  };

  LXShelfSearchIndexer();
  ~LXShelfSearchIndexer() override;

  static std::string domainIdentifier();
  static std::string searchableIdentifier(uint64_t publicationID);
  static const Ref<DispatchQueue>& indexingQueue();
  // 9.0 on, with an index that takes entries; asked anew before each dispatch.
  static bool isIndexAvailable();
  // The description lines present among the works' subtitle, author and
  // translator, the first two, joined by a line feed.
  static std::string contentDescription(const std::optional<std::string>& subtitle,
                                        const std::optional<std::string>& author,
                                        const std::optional<std::string>& translator);

  // Leaves the previous shelf (its entries removed, its notifications no
  // longer followed) and takes up the current one. Main thread.
  void follow(const Ref<LXLocalShelfManager>& previous, const Ref<LXLocalShelfManager>& current);
  // The covers' source; lx_loadCoverImageForWorks unless replaced.
  void setCoverLoader(CoverLoader loader) { coverLoader_ = std::move(loader); }

  // On the indexing queue: the entry's searchable item, or nothing for a row
  // that is not downloaded. Waits for the cover's first reply, at most
  // LXShelfSearchIndexCoverTimeout seconds of the clock.
  static Ref<CSSearchableItem> searchableItemForEntry(const Entry& entry, const Ref<LXFileManager>& fileManager,
                                                      const CoverLoader& coverLoader);

 private:
  void itemsDidChange(const Ref<NSNotification>& notification, bool removed);
  void dispatchIndexing(std::vector<Entry> entries);
  static void dispatchRemoval(std::vector<uint64_t> publicationIDs);
  static std::vector<Entry> entriesOf(const LXLocalShelfManager::Items& items);

  CoverLoader coverLoader_;
  // The books of the shelf followed, kept from its notifications: when the
  // shelf is left its database may already be another user's.
  std::set<uint64_t> followedIDs_;
};
