/*
 * Keeps the shelf in the database and answers lists of it in one fixed order. Writes go through
 * the database layer, whose row notifications come back to rowsChanged; there the cached list is
 * dropped and the change is posted again under the shelf's own name. The works context cache
 * listens to those second notifications and retires contexts of works that came or went. SQLite
 * must know the ordering function before the first sorted query, so create() runs start() before
 * handing the manager out. Bulk changes wrap a transaction in a notification batch.
 */
#include "data/LXLocalShelfManager.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

#include "app/LXFileRouter.h"
#include "data/LXWorks.h"
#include "foundation/ZKStringComponents.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/dispatch/MainThread.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/NSURL.h"

void LXLocalShelfItem_DATE_MAX(SQLiteFunctionContext& context) {
  // NaN stands for "no date yet": (100.0, NULL, 250.0) gives 250.0, and a row of only NULLs ends
  // with NaN and answers NULL, which SQLite sorts last in descending order.
  double latest = NAN;
  for (int i = 0; i < context.argumentCount(); ++i) {
    switch (context.argumentType(i)) {
      case SQLITE_FLOAT: {
        double value = context.doubleArgument(i);
        // This break leaves the switch, not the loop, so the remaining arguments are still read.
        if (std::isnan(value)) break;
        latest = std::isnan(latest) ? value : std::max(latest, value);
        break;
      }
      case SQLITE_NULL:
        break;
      default:
        // An integer or text argument voids the whole result, even when a valid date came before
        // it.
        context.resultNull();
        return;
    }
  }
  if (std::isnan(latest)) {
    context.resultNull();
  } else {
    context.resultDouble(latest);
  }
}

// --- LXLocalShelfManager -------------------------------------------------------

Ref<LXLocalShelfManager> LXLocalShelfManager::create(DBDatabase& database) {
  auto manager = std::make_shared<LXLocalShelfManager>(database);
  // Kept out of the constructor because rowsChanged passes the manager on as a Ref, which needs an
  // owner to exist already.
  manager->start();
  return manager;
}

LXLocalShelfManager::LXLocalShelfManager(DBDatabase& database) : database_(database) {}

void LXLocalShelfManager::start() {
  database_.inDatabase([](SQLiteConnection* db) {
    // The -1 lets SQLite accept any number of arguments.
    if (db) db->createFunction("LXLocalShelfItem_DATE_MAX", -1, LXLocalShelfItem_DATE_MAX);
  });
  auto center = NSNotificationCenter::defaultCenter();
  // The table's address is the notification object, so rows of other tables don't reach these
  // observers.
  const void* rows = &LXLocalShelfItem::table();
  center->addObserver(
      this, [this](const Ref<NSNotification>& note) { rowsChanged(note, LXLocalShelfManagerDidAddItemsNotification); },
      DBModelRowsInsertedNotification, rows);
  center->addObserver(
      this,
      [this](const Ref<NSNotification>& note) { rowsChanged(note, LXLocalShelfManagerDidRemoveItemsNotification); },
      DBModelRowsDeletedNotification, rows);
  center->addObserver(
      this,
      [this](const Ref<NSNotification>& note) { rowsChanged(note, LXLocalShelfManagerDidUpdateItemsNotification); },
      DBModelRowsUpdatedNotification, rows);
}

// The observer blocks hold a bare this and must not outlive the manager.
LXLocalShelfManager::~LXLocalShelfManager() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void LXLocalShelfManager::rowsChanged(const Ref<NSNotification>& notification, const char* shelfNotification) {
  // The cache goes first, so an observer that calls items() from the notification below loads the
  // new rows.
  dropCachedItems();
  NSNotification::UserObjects objects;
  if (Ref<NSObject> rows = notification->userObject(DBModelRowsUserInfoKey)) {
    objects.emplace(LXLocalShelfManagerItemsSetUserInfoKey, std::move(rows));
  }
  NSNotificationCenter::defaultCenter()->postNotification(
      NSNotification::create(shelfNotification, selfAs<NSObject>(), {}, std::move(objects)));
}

void LXLocalShelfManager::dropCachedItems() {
  // Declared before the lock and therefore destroyed after it: the old list is freed with the
  // mutex already released.
  std::shared_ptr<const Items> dropped;
  std::lock_guard lock(itemsMutex_);
  dropped.swap(cachedItems_);
}

// The clause becomes SQL text, so values belong in the arguments, matched to its question marks in
// order.
LXLocalShelfManager::Items LXLocalShelfManager::query(std::string_view clause, const Value::Array& arguments) {
  return database_.where<LXLocalShelfItem>(clause, arguments);
}

LXLocalShelfManager::Items LXLocalShelfManager::items() {
  {
    std::lock_guard lock(itemsMutex_);
    if (cachedItems_) return *cachedItems_;
  }
  // Loaded without the mutex, so that other readers and dropCachedItems are not held up by the
  // query.
  auto loaded = std::make_shared<const Items>(database_.all<LXLocalShelfItem>(LXLocalShelfOrder));
  // When another thread installed a list meanwhile, that one is answered.
  std::lock_guard lock(itemsMutex_);
  if (!cachedItems_) cachedItems_ = loaded;
  return *cachedItems_;
}

Ref<LXLocalShelfItem> LXLocalShelfManager::itemWithPublicationID(uint64_t publicationID) {
  // Asks the database rather than the cached list.
  return database_.find<LXLocalShelfItem>(Value(publicationID));
}

LXLocalShelfManager::Items LXLocalShelfManager::itemsWithPublicationIDs(const std::vector<uint64_t>& publicationIDs) {
  if (publicationIDs.empty()) return {};
  // As a set, the input's order and repeats don't matter: {5, 3, 5} gives at most two items, in
  // shelf order.
  std::unordered_set<uint64_t> wanted(publicationIDs.begin(), publicationIDs.end());
  Items out;
  for (auto& item : items()) {
    if (wanted.count(item->publicationID())) out.push_back(item);
  }
  return out;
}

Ref<LXLocalShelfItem> LXLocalShelfManager::addItemWithPublicationID(uint64_t publicationID) {
  auto item = database_.findOrCreate<LXLocalShelfItem>(Value(publicationID));
  if (!item) return nullptr;
  // Only an item without a row is reset; one already on the shelf keeps its state and dates.
  if (!item->isStored()) item->resetAsNew(Date::now());
  DBResult result = database_.save(item);
  // No changes counts as success, since that is the outcome for an item that was already stored
  // and untouched.
  return result == DBResultSucceeded || result == DBResultNoChanges ? item : nullptr;
}

Ref<LXLocalShelfItem> LXLocalShelfManager::removeItemWithPublicationID(uint64_t publicationID) {
  // Fetched before the deletion, so the caller still gets the item once its row is gone.
  auto item = itemWithPublicationID(publicationID);
  if (!item) return nullptr;
  return database_.remove(item) == DBResultSucceeded ? item : nullptr;
}

LXLocalShelfManager::Items LXLocalShelfManager::addItemsWithPublicationIDs(const std::vector<uint64_t>& publicationIDs) {
  Items added;
  if (publicationIDs.empty()) return added;
  std::unordered_set<uint64_t> seen;
  // The batch encloses the transaction, so its notifications go out after the transaction has
  // ended.
  database_.beginBatch();
  // One transaction spares a disk sync per row; each row still succeeds or fails alone.
  database_.inTransaction([&] {
    for (uint64_t id : publicationIDs) {
      // Without this check a repeated id would find the row just added and be listed twice.
      if (!seen.insert(id).second) continue;
      if (auto item = addItemWithPublicationID(id)) added.push_back(std::move(item));
    }
    return true;
  });
  database_.endBatchAndNotify();
  return added;
}

LXLocalShelfManager::Items LXLocalShelfManager::removeItemsWithPublicationIDs(
    const std::vector<uint64_t>& publicationIDs) {
  Items removed;
  if (publicationIDs.empty()) return removed;
  database_.beginBatch();
  database_.inTransaction([&] {
    for (uint64_t id : publicationIDs) {
      // A repeated id needs no check here: the second time the row is gone and nullptr comes back.
      if (auto item = removeItemWithPublicationID(id)) removed.push_back(std::move(item));
    }
    return true;
  });
  database_.endBatchAndNotify();
  return removed;
}

// Changes the item in memory only; the caller saves it with updateItem.
void LXLocalShelfManager::describeItemWithWorks(LXLocalShelfItem& item, LXWorks& works) {
  item.setTitle(works.title());
  // Stays empty when the works has no cover or its text doesn't parse, which clears any earlier
  // cover.
  std::optional<std::string> cover;
  if (std::optional<std::string> text = works.coverURL())
    if (Ref<NSURL> url = NSURL::URLWithString(*text)) cover = url->absoluteString();
  item.setCoverURL(cover);
  // A composite works is never marked as a sample, whatever isFullVersion says.
  item.setSample(works.isComposite() ? false : !works.isFullVersion());
  item.setDescriptiveIndexingText(works.descriptiveIndexingText());
}

LXLocalShelfManager::Items LXLocalShelfManager::restoreItemsOfInstalledWorks(const LXFileRouter& router) {
  Items restored;
  std::optional<std::string> root = router.rootPathForWorks();
  if (!root) return restored;
  static const std::string kPrefix = "works_";
  std::vector<uint64_t> installed;
  for (const std::string& name : NSFileManager::defaultManager()->contentsOfDirectoryAtPath(*root)) {
    // Accepts "works_12" but not "works_" or "works_12.tmp". The whole tail is checked because
    // strtoull would stop at the dot and answer 12; an empty tail needs its own test because the
    // digit search finds nothing wrong in it.
    if (!name.starts_with(kPrefix) || name.size() == kPrefix.size() ||
        name.find_first_not_of("0123456789", kPrefix.size()) != std::string::npos)
      continue;
    uint64_t id = std::strtoull(name.c_str() + kPrefix.size(), nullptr, 10);
    if (id == 0 || itemWithPublicationID(id)) continue;
    if (LXWorks::worksWithID(id)->status() & LXWorksStatusInstalled) installed.push_back(id);
  }
  // A directory listing comes in no promised order; sorting makes the order of insertion
  // predictable.
  std::sort(installed.begin(), installed.end());
  database_.beginBatch();
  database_.inTransaction([&] {
    for (uint64_t id : installed) {
      Ref<LXLocalShelfItem> item = addItemWithPublicationID(id);
      if (!item) continue;
      // addItemWithPublicationID has just stored the row as pending, so the state and description
      // need the second save below.
      item->setState(LXLocalShelfItemStateDownloaded);
      describeItemWithWorks(*item, *LXWorks::worksWithID(id));
      if (updateItem(item)) restored.push_back(std::move(item));
    }
    return true;
  });
  database_.endBatchAndNotify();
  return restored;
}

bool LXLocalShelfManager::updateItem(const Ref<LXLocalShelfItem>& item) {
  DBResult result = database_.save(item);
  return result == DBResultSucceeded || result == DBResultNoChanges;
}

uint64_t LXLocalShelfManager::updateItems(const Items& items) {
  if (items.empty()) return 0;
  uint64_t saved = 0;
  database_.beginBatch();
  database_.inTransaction([&] {
    for (const auto& item : items) saved += updateItem(item) ? 1 : 0;
    return true;
  });
  database_.endBatchAndNotify();
  return saved;
}

std::optional<std::string> LXLocalShelfManager::likePatternForSearchText(std::string_view text) {
  std::string_view trimmed = zk_stringByTrimmingWhitespaceAndNewlines(text);
  if (trimmed.empty()) return std::nullopt;
  // "ab c" becomes "%a%b%c%", which matches "a big cat": the characters must appear in this order,
  // with anything between them.
  std::string pattern = "%";
  for (const std::string& sequence : zk_composedCharacterSequences(trimmed)) {
    std::string_view kept = zk_stringByTrimmingWhitespaceAndNewlines(sequence);
    if (kept.empty()) continue;
    pattern += kept;
    pattern += '%';
  }
  return pattern;
}

void LXLocalShelfManager::findItemsWithPattern(const std::string& pattern,
                                               std::function<void(std::optional<Items>)> completion) {
  std::optional<std::string> like = likePatternForSearchText(pattern);
  if (!like) {
    // Even this immediate answer is queued, so the completion never runs before
    // findItemsWithPattern has returned.
    DispatchQueue::main()->async([completion = std::move(completion)] { completion(std::nullopt); });
    return;
  }
  // A waiting search doesn't keep the manager alive; if it is gone by then, the completion gets an
  // empty list, not nullopt.
  Weak<LXLocalShelfManager> weakSelf = weakSelfAs<LXLocalShelfManager>();
  DispatchQueue::global(QualityOfService::Default)
      ->async([weakSelf, like = std::move(*like), completion = std::move(completion)]() mutable {
        Items found;
        if (auto self = weakSelf.lock()) {
          found = self->query(std::string("descriptiveIndexingText LIKE ? ORDER BY ") + LXLocalShelfOrder,
                              {Value(like)});
        }
        DispatchQueue::main()->async([completion = std::move(completion), found = std::move(found)]() mutable {
          completion(std::move(found));
        });
      });
}

LXLocalShelfManager::Items LXLocalShelfManager::itemsWithState(uint64_t state) {
  return query(std::string("state = ? ORDER BY ") + LXLocalShelfOrder, {Value(state)});
}

LXLocalShelfManager::Items LXLocalShelfManager::itemsWithStates(const std::set<uint64_t>& states) {
  if (states.empty()) return {};
  std::string clause;
  Value::Array arguments;
  // Adds one placeholder and one argument per state, in step: {1, 2} gives "state = ? OR state =
  // ?" with 1 and 2 bound.
  for (uint64_t state : states) {
    if (!clause.empty()) clause += " OR ";
    clause += "state = ?";
    arguments.emplace_back(state);
  }
  return query(clause + " ORDER BY " + LXLocalShelfOrder, arguments);
}

Ref<LXLocalWorksContext> LXLocalShelfManager::worksContextWithWorksID(uint64_t worksID) {
  // Built on first use, and once even when several threads ask together. The cache keeps a bare
  // pointer to the manager, which owns it.
  std::call_once(contextsOnce_, [this] { contexts_ = std::make_unique<LXLocalShelfWorksContextCache>(this); });
  return contexts_->worksContextWithWorksID(worksID);
}

// --- LXLocalShelfWorksContextCache ------------------------------------------------

LXLocalShelfWorksContextCache::LXLocalShelfWorksContextCache(LXLocalShelfManager* shelf) : shelf_(shelf) {
  // Shared by additions and removals: a context handed out before either change belongs to an
  // earlier stay on the shelf. Row updates leave contexts alone.
  auto retireAll = [this](const Ref<NSNotification>& note) {
    auto rows = std::static_pointer_cast<DBRowSet>(note->userObject(LXLocalShelfManagerItemsSetUserInfoKey));
    if (!rows) return;
    for (const auto& item : rows->rowsAs<LXLocalShelfItem>()) retire(item->publicationID());
  };
  auto center = NSNotificationCenter::defaultCenter();
  center->addObserver(this, retireAll, LXLocalShelfManagerDidAddItemsNotification, shelf_);
  center->addObserver(this, retireAll, LXLocalShelfManagerDidRemoveItemsNotification, shelf_);
}

LXLocalShelfWorksContextCache::~LXLocalShelfWorksContextCache() {
  NSNotificationCenter::defaultCenter()->removeObserver(this);
}

// Answers nullptr both for an unknown id and for a context that nobody holds any more.
Ref<LXLocalWorksContext> LXLocalShelfWorksContextCache::lookUp(uint64_t worksID) {
  std::shared_lock lock(mutex_);
  auto found = contexts_.find(worksID);
  return found == contexts_.end() ? nullptr : found->second.lock();
}

void LXLocalShelfWorksContextCache::retire(uint64_t worksID) {
  Ref<LXLocalWorksContext> context = lookUp(worksID);
  // Runs with no lock held, as lookUp has released its own; mutex_ is not recursive, so holding it
  // across lookUp could deadlock.
  if (context) context->setObsoleted(true);
  std::unique_lock lock(mutex_);
  contexts_.erase(worksID);
}

Ref<LXLocalWorksContext> LXLocalShelfWorksContextCache::worksContextWithWorksID(uint64_t worksID) {
  Ref<LXLocalWorksContext> context = lookUp(worksID);
  // The shelf is asked even when a context was found, since a living context doesn't prove that
  // the row still exists.
  if (!shelf_->itemWithPublicationID(worksID)) {
    if (context) retire(worksID);
    return nullptr;
  }
  if (context) return context;
  std::unique_lock lock(mutex_);
  // A second look under the write lock keeps two racing callers to one context.
  auto& slot = contexts_[worksID];
  context = slot.lock();
  if (!context) {
    context = LXWorksContextProvider::makeContext(worksID);
    // Only a weak reference is kept; the context lives as long as the caller holds the returned
    // one.
    slot = context;
  }
  return context;
}
