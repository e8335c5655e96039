#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "data/LXLocalShelfItem.h"
#include "data/LXWorksContextProvider.h"
#include "platform/foundation/NSNotification.h"
#include "platform/sqlite/DBDatabase.h"

class LXFileRouter;
class LXWorks;

// Posted on the main thread with the shelf manager as object and a DBRowSet of
// the affected items under LXLocalShelfManagerItemsSetUserInfoKey.
inline constexpr const char* LXLocalShelfManagerDidAddItemsNotification = "LXLocalShelfManagerDidAddItemsNotification";
inline constexpr const char* LXLocalShelfManagerDidRemoveItemsNotification =
    "LXLocalShelfManagerDidRemoveItemsNotification";
inline constexpr const char* LXLocalShelfManagerDidUpdateItemsNotification =
    "LXLocalShelfManagerDidUpdateItemsNotification";
inline constexpr const char* LXLocalShelfManagerItemsSetUserInfoKey = "LXLocalShelfManagerItemsSetUserInfoKey";

// The shelf order: most recent of the three dates first, then smaller works id.
inline constexpr const char* LXLocalShelfOrder =
    "LXLocalShelfItem_DATE_MAX(creationDate, modificationDate, accessDate) DESC, publicationID ASC";

// The latest of its REAL arguments (NULL and NaN skipped); NULL without
// arguments, when none is left, or when any argument is of another type.
void LXLocalShelfItem_DATE_MAX(SQLiteFunctionContext& context);

class LXLocalShelfWorksContextCache;

// The user's shelf: its items in shelf order, additions and removals, text
// search, and one works context per works on the shelf. Every change of a shelf
// row, made here or anywhere else, is announced as one of the three shelf
// notifications. Any thread; the database work runs on the layer's queue.
class LXLocalShelfManager : public NSObject {
 public:
  using Items = std::vector<Ref<LXLocalShelfItem>>;

  // Registers LXLocalShelfItem_DATE_MAX on the open database and starts
  // following the shelf rows' notifications.
  static Ref<LXLocalShelfManager> create(DBDatabase& database = DBDatabase::shared());
  ~LXLocalShelfManager() override;

  // Every item in shelf order (cached until a shelf row changes).
  Items items();
  // The stored item, or nullptr; never makes a row.
  Ref<LXLocalShelfItem> itemWithPublicationID(uint64_t publicationID);
  // The cached items of those works, in shelf order.
  Items itemsWithPublicationIDs(const std::vector<uint64_t>& publicationIDs);

  // Puts the works on the shelf (pending, created now) or answers its item as
  // it is; nullptr when the save failed.
  Ref<LXLocalShelfItem> addItemWithPublicationID(uint64_t publicationID);
  // The removed item; nullptr when the works was not on the shelf or the
  // deletion failed.
  Ref<LXLocalShelfItem> removeItemWithPublicationID(uint64_t publicationID);
  // The batch forms post one notification per kind; empty input opens no batch.
  Items addItemsWithPublicationIDs(const std::vector<uint64_t>& publicationIDs);
  Items removeItemsWithPublicationIDs(const std::vector<uint64_t>& publicationIDs);
  // Puts every works installed under the router's home back on the shelf, as
  // downloaded and described by its manifest: the shelf of a database made
  // anew after a damaged one went aside. Works on the shelf already are left.
  Items restoreItemsOfInstalledWorks(const LXFileRouter& router);
  // The item's title, cover, sample flag and search text, from the works' manifest.
  static void describeItemWithWorks(LXLocalShelfItem& item, LXWorks& works);
  // Saves the item; true when saved or unchanged.
  bool updateItem(const Ref<LXLocalShelfItem>& item);
  // The number of items updateItem answered true for.
  uint64_t updateItems(const Items& items);

  // Items whose indexing text holds the pattern's characters in order (blanks
  // ignored; "%" and "_" keep their LIKE meaning). The completion runs on the
  // main queue: nullopt for a blank pattern, else the matches in shelf order.
  void findItemsWithPattern(const std::string& pattern, std::function<void(std::optional<Items>)> completion);
  // The LIKE pattern of a search text: "%" then each composed character
  // sequence that is not blank followed by "%"; nullopt when the text is blank.
  static std::optional<std::string> likePatternForSearchText(std::string_view text);

  Items itemsWithState(uint64_t state);
  // Items in any of the states; an empty set answers none.
  Items itemsWithStates(const std::set<uint64_t>& states);

  // The works context of a works on the shelf (one while someone holds it);
  // nullptr for a works not on the shelf.
  Ref<LXLocalWorksContext> worksContextWithWorksID(uint64_t worksID);

  DBDatabase& database() const { return database_; }

  explicit LXLocalShelfManager(DBDatabase& database);

 private:
  void start();
  void rowsChanged(const Ref<NSNotification>& notification, const char* shelfNotification);
  void dropCachedItems();
  Items query(std::string_view clause, const Value::Array& arguments);

  DBDatabase& database_;
  std::mutex itemsMutex_;
  std::shared_ptr<const Items> cachedItems_;
  std::once_flag contextsOnce_;
  std::unique_ptr<LXLocalShelfWorksContextCache> contexts_;
};

// The shelf's map of works contexts: keys held strongly, contexts weakly (a
// context stays only while someone holds it), under a read-write lock. It
// retires the context of every works added to or removed from the shelf.
class LXLocalShelfWorksContextCache {
 public:
  explicit LXLocalShelfWorksContextCache(LXLocalShelfManager* shelf);
  ~LXLocalShelfWorksContextCache();
  LXLocalShelfWorksContextCache(const LXLocalShelfWorksContextCache&) = delete;
  LXLocalShelfWorksContextCache& operator=(const LXLocalShelfWorksContextCache&) = delete;

  Ref<LXLocalWorksContext> worksContextWithWorksID(uint64_t worksID);

 private:
  Ref<LXLocalWorksContext> lookUp(uint64_t worksID);
  void retire(uint64_t worksID);

  LXLocalShelfManager* shelf_;
  std::shared_mutex mutex_;
  std::unordered_map<uint64_t, Weak<LXLocalWorksContext>> contexts_;
};
