/*
 * Keeps a tracking dictionary for each screen in one process-wide table behind a mutex, without
 * keeping the screen alive. Each lookup goes by address and then compares the entry's weak
 * reference with the screen; a mismatch counts as no entry. Updating merges into the entry, while
 * setting erases it first and then updates.
 */
#include "app/LXScreenTracking.h"

#include <map>
#include <mutex>

namespace {

// Side table keyed by address; the weak reference tells a live screen from a
// new one that reuses a dead one's address.
struct Entry {
  Weak<NSObject> screen;
  Value trackingInfo;
};

struct Table {
  std::mutex mutex;
  std::map<const void*, Entry> entries;
  size_t pruneAt = 64;

  void pruneIfLarge() {
    if (entries.size() < pruneAt) return;
    std::erase_if(entries, [](const auto& item) { return item.second.screen.expired(); });
    // The next sweep waits until the survivors have doubled, but never comes below 64 entries: 50
    // left gives 100, 10 left gives 64.
    pruneAt = std::max<size_t>(64, entries.size() * 2);
  }
};

Table& table() {
  // Never deleted, so screens that are used while the process exits still find the table.
  static Table* shared = new Table();
  return *shared;
}

}  // namespace

Value lx_trackingInfo(const UIViewController& screen) {
  auto& shared = table();
  std::lock_guard lock(shared.mutex);
  auto found = shared.entries.find(&screen);
  if (found == shared.entries.end()) return Value();
  auto owner = found->second.screen.lock();
  if (owner.get() != static_cast<const NSObject*>(&screen)) return Value();
  return found->second.trackingInfo;
}

void lx_updateTrackingInfo(UIViewController& screen, const Value& trackingInfo) {
  const Value::Dictionary* entries = trackingInfo.dictionaryIf();
  if (!entries) return;
  Weak<NSObject> weak = screen.weak_from_this();
  auto& shared = table();
  std::lock_guard lock(shared.mutex);
  auto [found, inserted] = shared.entries.try_emplace(&screen);
  Entry& entry = found->second;
  if (inserted || entry.screen.lock().get() != static_cast<const NSObject*>(&screen)) {
    entry.screen = weak;
    entry.trackingInfo = Value(Value::Dictionary{});
  }
  for (const auto& [key, value] : *entries) entry.trackingInfo.set(key, value);
  if (inserted) shared.pruneIfLarge();
}

void lx_setTrackingInfo(UIViewController& screen, const Value& trackingInfo) {
  auto& shared = table();
  {
    // The lock ends with this block because lx_updateTrackingInfo takes the same mutex, which is
    // not recursive.
    std::lock_guard lock(shared.mutex);
    shared.entries.erase(&screen);
  }
  lx_updateTrackingInfo(screen, trackingInfo);
}
