#pragma once

#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/foundation/NSObject.h"

// Values the reader keeps beside platform and kit objects it does not own
// (pages, selections, layers), one `Tags` record per live object. A record
// goes with its object, so a later object at the same address starts empty.
template <class Tags>
class LXReaderObjectTags {
 public:
  // A copy of the object's record; a default one when nothing was set.
  static Tags get(const NSObject& object) {
    LXReaderObjectTags& table = shared();
    std::lock_guard lock(table.mutex_);
    auto it = table.tags_.find(&object);
    return it == table.tags_.end() ? Tags{} : it->second;
  }

  // Runs `change` on the object's record (made on first use) under the table's lock.
  template <class F>
  static void update(NSObject& object, F&& change) {
    LXReaderObjectTags& table = shared();
    bool first;
    {
      std::lock_guard lock(table.mutex_);
      auto [it, inserted] = table.tags_.try_emplace(&object);
      first = inserted;
      std::forward<F>(change)(it->second);
    }
    if (!first) return;
    const NSObject* key = &object;
    object.addDeallocationHandler([key] {
      LXReaderObjectTags& t = shared();
      Tags gone;
      {
        std::lock_guard lock(t.mutex_);
        auto it = t.tags_.find(key);
        if (it == t.tags_.end()) return;
        gone = std::move(it->second);
        t.tags_.erase(it);
      }
      // `gone` may hold the last references to other objects: released outside the lock.
    });
  }

 private:
  static LXReaderObjectTags& shared() {
    static auto* table = new LXReaderObjectTags;  // never destroyed: objects may die during exit
    return *table;
  }

  std::mutex mutex_;
  std::unordered_map<const NSObject*, Tags> tags_;
};
