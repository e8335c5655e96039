/*
 * Keeps searchable entries in a map and logs each index or delete call beside it. One mutex per
 * index guards both, so an entry change and its log record appear together. The availability flag
 * is separate, atomic and shared by the whole process; indexing and deleting go ahead whatever it
 * says.
 */
#include "platform/foundation/CSSearchableIndex.h"

#include <atomic>

namespace {

std::atomic<bool>& availability() {
  static std::atomic<bool> available{true};
  return available;
}

}  // namespace

Ref<CSSearchableIndex> CSSearchableIndex::defaultSearchableIndex() {
  static const Ref<CSSearchableIndex> shared = std::make_shared<CSSearchableIndex>();
  return shared;
}

bool CSSearchableIndex::isIndexingAvailable() { return availability().load(); }

void CSSearchableIndex::setIndexingAvailable(bool available) { availability().store(available); }

void CSSearchableIndex::indexSearchableItems(const std::vector<Ref<CSSearchableItem>>& items,
                                             const Completion& completion) {
  {
    std::lock_guard lock(mutex_);
    Call call{"index", {}};
    call.identifiers.reserve(items.size());
    for (const auto& item : items) {
      // Null items are skipped and leave no trace in the recorded call. An identifier given twice
      // is recorded twice, while the map keeps the later item.
      if (!item) continue;
      call.identifiers.push_back(item->uniqueIdentifier());
      entries_[item->uniqueIdentifier()] = item;
    }
    calls_.push_back(std::move(call));
  }
  // Runs after the lock is released, because the mutex is not recursive and a completion may call
  // back into this index.
  if (completion) completion(nullptr);
}

void CSSearchableIndex::deleteSearchableItemsWithIdentifiers(const std::vector<std::string>& identifiers,
                                                             const Completion& completion) {
  {
    std::lock_guard lock(mutex_);
    // Unknown identifiers are ignored here but still recorded below.
    for (const auto& identifier : identifiers) entries_.erase(identifier);
    calls_.push_back({"delete", identifiers});
  }
  if (completion) completion(nullptr);
}

// Returns a copy of the map, though the items in it are shared with the index.
std::map<std::string, Ref<CSSearchableItem>> CSSearchableIndex::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

Ref<CSSearchableItem> CSSearchableIndex::entryWithIdentifier(const std::string& identifier) const {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(identifier);
  return found == entries_.end() ? nullptr : found->second;
}

std::vector<CSSearchableIndex::Call> CSSearchableIndex::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void CSSearchableIndex::reset() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  calls_.clear();
  // Touches only the atomic flag and takes no lock, so calling it with the mutex held cannot
  // deadlock.
  setIndexingAvailable(true);
}
