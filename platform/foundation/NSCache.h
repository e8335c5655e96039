#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/foundation/NSObject.h"

// A thread-safe memory cache from keys to shared objects. It keeps at most
// countLimit objects and at most totalCostLimit of their summed costs (0 means
// no limit) and evicts the least recently used objects first. Like any cache it
// may drop an object at any time: callers must be able to make it again.
template <class Key, class T, class Hash = std::hash<Key>>
class NSCache : public NSObject {
 public:
  NSCache() = default;

  // The object under `key` (and marks it recently used), or nullptr.
  Ref<T> objectForKey(const Key& key) {
    std::lock_guard lock(mutex_);
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    entries_.splice(entries_.begin(), entries_, it->second);
    return it->second->object;
  }

  // Stores `object` (replacing what was under `key`) and evicts as the limits
  // demand; a null object removes the key.
  void setObject(Ref<T> object, const Key& key, uint64_t cost = 0) {
    if (!object) {
      removeObjectForKey(key);
      return;
    }
    std::list<Entry> evicted;
    std::lock_guard lock(mutex_);
    if (auto it = index_.find(key); it != index_.end()) unlink(it->second, evicted);
    entries_.push_front(Entry{key, std::move(object), cost});
    index_.emplace(key, entries_.begin());
    totalCost_ += cost;
    trim(evicted);
  }

  void removeObjectForKey(const Key& key) {
    std::list<Entry> removed;
    std::lock_guard lock(mutex_);
    if (auto it = index_.find(key); it != index_.end()) unlink(it->second, removed);
  }

  void removeAllObjects() {
    std::list<Entry> removed;
    std::lock_guard lock(mutex_);
    removed.swap(entries_);
    index_.clear();
    totalCost_ = 0;
  }

  std::string name() const {
    std::lock_guard lock(mutex_);
    return name_;
  }
  void setName(std::string name) {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
  }

  uint64_t countLimit() const {
    std::lock_guard lock(mutex_);
    return countLimit_;
  }
  void setCountLimit(uint64_t limit) { setLimit(&NSCache::countLimit_, limit); }

  uint64_t totalCostLimit() const {
    std::lock_guard lock(mutex_);
    return totalCostLimit_;
  }
  void setTotalCostLimit(uint64_t limit) { setLimit(&NSCache::totalCostLimit_, limit); }

  // Objects held now and the sum of their costs.
  size_t count() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }
  uint64_t totalCost() const {
    std::lock_guard lock(mutex_);
    return totalCost_;
  }

 private:
  struct Entry {
    Key key;
    Ref<T> object;
    uint64_t cost;
  };
  using Position = typename std::list<Entry>::iterator;

  // Evicted and removed entries are moved into `out` and released by the caller
  // after the lock, since an object's destructor may use the cache again.
  void unlink(Position position, std::list<Entry>& out) {
    totalCost_ -= position->cost;
    index_.erase(position->key);
    out.splice(out.end(), entries_, position);
  }

  // Lowering a limit evicts at once.
  void setLimit(uint64_t NSCache::*which, uint64_t limit) {
    std::list<Entry> evicted;
    std::lock_guard lock(mutex_);
    this->*which = limit;
    trim(evicted);
  }

  void trim(std::list<Entry>& evicted) {
    // The newest entry stays even when its cost alone exceeds the limit: it was
    // just asked for, and the next store evicts it first.
    while (entries_.size() > 1 && ((countLimit_ && entries_.size() > countLimit_) ||
                                   (totalCostLimit_ && totalCost_ > totalCostLimit_))) {
      unlink(std::prev(entries_.end()), evicted);
    }
  }

  mutable std::mutex mutex_;
  std::string name_;
  uint64_t countLimit_ = 0;
  uint64_t totalCostLimit_ = 0;
  // Most recently used first.
  std::list<Entry> entries_;
  std::unordered_map<Key, Position, Hash> index_;
  uint64_t totalCost_ = 0;
};
