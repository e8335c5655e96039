#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"
#include "store/categories/LXStoreCategory.h"

// Posted on the main queue, object the manager, after `categories` was replaced.
inline constexpr const char* LXStoreCategoryListManagerDidUpdateCategoriesNotification =
    "LXStoreCategoryListManagerDidUpdateCategoriesNotification";
// Posted on the main queue, object the manager, after a reload failed.
inline constexpr const char* LXStoreCategoryListManagerDidFailToUpdateCategoriesNotification =
    "LXStoreCategoryListManagerDidFailToUpdateCategoriesNotification";

using LXStoreCategoryTree = std::vector<Ref<LXStoreRootCategory>>;

// The store's shared two-level category tree, fetched from "works/kinds" and
// kept in memory only. `categories` (observable as "categories") is nullopt
// until the first successful reload and never empty afterwards; a failed
// reload keeps the tree. Readers and callbacks are on the main thread.
class LXStoreCategoryListManager : public NSObject {
 public:
  // The new tree on success, nullopt on failure.
  using CompletionHandler = std::function<void(const std::optional<LXStoreCategoryTree>& categories)>;

  static Ref<LXStoreCategoryListManager> sharedManager();
  // A manager of its own (tests); the app uses the shared one.
  static Ref<LXStoreCategoryListManager> init() { return std::make_shared<LXStoreCategoryListManager>(); }

  void updateCategories() { updateCategoriesWithCompletionHandler(nullptr); }
  // Starts a reload of its own; the handler runs once on the main queue. Of
  // reloads answered out of order only the one started last applies; an older
  // reply that ends after it leaves the tree and hands the handler the tree in place.
  void updateCategoriesWithCompletionHandler(CompletionHandler handler);

  const std::optional<LXStoreCategoryTree>& categories() const { return categories_; }

  // The first category with the id in the walk: each first-level category,
  // then its subcategories, before the next; nullptr when none.
  Ref<LXStoreCategory> categoryWithID(uint64_t categoryID) const;
  // The first-level category of categoryWithID (itself for a first-level id).
  Ref<LXStoreCategory> superiorCategoryWithID(uint64_t categoryID) const;

  // The tree of a "works/kinds" reply, or nullopt when nothing could be built.
  // Linear in the reply's size, whatever its shape.
  static std::optional<LXStoreCategoryTree> categoriesWithReply(const Value& reply);

 private:
  void applyReload(uint64_t reload, std::optional<LXStoreCategoryTree> tree, const CompletionHandler& handler);

  std::optional<LXStoreCategoryTree> categories_;
  uint64_t reloadsStarted_ = 0;
  uint64_t newestReloadApplied_ = 0;
};
