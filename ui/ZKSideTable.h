#pragma once

#include <functional>
#include <mutex>
#include <unordered_map>

#include "platform/foundation/NSObject.h"

// Values the kit keeps with platform objects it does not own, keyed by the
// object's address and dropped when the object is destroyed, so a later object
// at the same address starts empty. Entries are released outside the lock:
// releasing one may destroy objects that have entries of their own.
template <class Entry>
class ZKSideTable {
 public:
  // Runs `use` on the object's entry, made (empty) on first use.
  template <class F>
  auto with(NSObject& object, F&& use) {
    std::unique_lock lock(mutex_);
    auto [it, made] = entries_.try_emplace(&object);
    if (made) {
      const NSObject* key = &object;
      lock.unlock();
      object.addDeallocationHandler([this, key] { drop(key); });
      lock.lock();
      it = entries_.find(&object);
    }
    return use(it->second);
  }
  // Runs `read` on the entry when there is one; `fallback` otherwise.
  template <class R, class F>
  R read(const NSObject& object, R fallback, F&& read) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(&object);
    return it == entries_.end() ? fallback : read(it->second);
  }

 private:
  void drop(const NSObject* key) {
    [[maybe_unused]] Entry gone;  // released after the lock
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return;
    gone = std::move(it->second);
    entries_.erase(it);
  }

  std::mutex mutex_;
  std::unordered_map<const NSObject*, Entry> entries_;
};
