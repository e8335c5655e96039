#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "foundation/ZKHandoffLock.h"
#include "platform/sqlite/DBDatabase.h"

// The class-level map of a per-works store class: one store per database and
// works while someone holds it (values weak). A store whose database has since
// been closed or reopened (`isCurrent()` false) is replaced, never handed out.
template <class Store>
class LXSharedStores {
 public:
  // The live store of the works, or a new one made with (worksID, database).
  Ref<Store> storeWithWorksID(uint64_t worksID, DBDatabase& database) {
    ZKHandoffLockGuard guard(lock_);
    Weak<Store>& slot = map_[{&database, worksID}];
    if (Ref<Store> live = slot.lock(); live && live->isCurrent()) return live;
    auto store = std::make_shared<Store>(worksID, database);
    slot = store;
    if (map_.size() > 64) std::erase_if(map_, [](const auto& entry) { return entry.second.expired(); });
    return store;
  }

  // Forgets every store; stores held elsewhere live on but are no longer handed out.
  void flush() {
    Map dropped;  // released outside the lock
    ZKHandoffLockGuard guard(lock_);
    dropped.swap(map_);
  }

 private:
  using Map = std::map<std::pair<const DBDatabase*, uint64_t>, Weak<Store>>;
  ZKHandoffLock lock_{0};
  Map map_;
};
