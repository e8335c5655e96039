/*
 * Keeps one hash map per thread, reached through a single pthread key, that maps an address to a
 * counted object. The map is created by the thread's first store; lookups and erasures do without
 * one. Each entry owns one reference, dropped on replacement, erasure or thread exit. Dropping it
 * may run a deleter that calls back into the same map, so the map is brought into a consistent
 * state before each release.
 */
#include "engine/base/ThreadLocalStorage.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/base/Fatal.h"

namespace veltrix::utility {

namespace {

constexpr uintptr_t kNeverUsed = 0;
constexpr uintptr_t kErased = ~uintptr_t{0};

struct Entry {
  uintptr_t key;  // kNeverUsed, kErased or a live key
  RefCountedObject* object;
};

// One thread's open-addressing table from key to object; only its thread touches it.
struct ThreadLocalMap {
  Entry* buckets = nullptr;
  size_t bucket_count = 0;  // a power of two once there are buckets
  size_t live = 0;
  size_t tombstones = 0;

  ~ThreadLocalMap() { std::free(buckets); }

  static uint64_t hash(uintptr_t key) {
    const uint64_t k = 0x9ddfea08eb382d69ULL;
    uint64_t a = static_cast<uint64_t>(key) & 0xffffffffULL;
    uint64_t b = static_cast<uint64_t>(key) >> 32;
    uint64_t u = a * 8 + 0xff51afd7ed558ccdULL;
    uint64_t x = (u ^ b) * k;
    x ^= x >> 47;
    uint64_t y = (b ^ x) * k;
    y ^= y >> 47;
    return y * k;
  }

  // The bucket of the key, or null. Tombstones are passed over.
  Entry* find(uintptr_t key) {
    // Also covers a map without buckets, for which the mask below would be meaningless.
    if (live == 0) return nullptr;
    size_t mask = bucket_count - 1;
    size_t index = hash(key) & mask;
    for (size_t probe = 1;; ++probe) {
      Entry& entry = buckets[index];
      if (entry.key == key) return &entry;
      if (entry.key == kNeverUsed) return nullptr;
      // The step grows by one each time, giving offsets 1, 3, 6, 10 and so on, which reach every
      // bucket when the count is a power of two. The search ends because growth always leaves some
      // never-used buckets.
      index = (index + probe) & mask;
    }
  }

  // Makes room for one more entry before a store. With 16 buckets and no tombstones, the twelfth
  // entry triggers doubling, as 12 * 4 reaches 16 * 3. Tombstones count too, since a failed lookup
  // stops only at a never-used bucket.
  void grow_if_needed() {
    if (!buckets) {
      rebuild(16);
      return;
    }
    size_t count = bucket_count;
    while ((live + 1) * 4 >= count * 3 || count - (live + 1) - tombstones <= count / 8) count *= 2;
    if (count != bucket_count) rebuild(count);
  }

  void rebuild(size_t count) {
    Entry* old = buckets;
    size_t old_count = bucket_count;
    // Zeroed memory marks every bucket as kNeverUsed. Tombstones are not carried over, and
    // insert_new counts the live entries again.
    buckets = static_cast<Entry*>(std::calloc(count, sizeof(Entry)));
    bucket_count = count;
    live = 0;
    tombstones = 0;
    for (size_t i = 0; i < old_count; ++i)
      if (old[i].key != kNeverUsed && old[i].key != kErased) insert_new(old[i].key, old[i].object);
    std::free(old);
  }

  // Stores an entry whose key is known to be absent.
  void insert_new(uintptr_t key, RefCountedObject* object) {
    size_t mask = bucket_count - 1;
    size_t index = hash(key) & mask;
    for (size_t probe = 1; buckets[index].key != kNeverUsed && buckets[index].key != kErased; ++probe)
      index = (index + probe) & mask;
    if (buckets[index].key == kErased) --tombstones;
    buckets[index] = {key, object};
    ++live;
  }

  // Takes over a reference the caller has already added. Growth comes first because a rebuild
  // moves the buckets that the probe points into.
  void store(uintptr_t key, RefCountedObject* object) {
    grow_if_needed();
    size_t mask = bucket_count - 1;
    size_t index = hash(key) & mask;
    Entry* tombstone = nullptr;
    for (size_t probe = 1;; ++probe) {
      Entry& entry = buckets[index];
      if (entry.key == key) {
        RefCountedObject* previous = entry.object;
        entry.object = object;
        // Released only after the new object is in place; the entry must not be touched
        // afterwards, as a deleter may store and rebuild the table.
        previous->release();
        return;
      }
      // Remembered but not used yet: the key may still follow further along the chain, and writing
      // here at once could leave it in the table twice.
      if (entry.key == kErased && !tombstone) tombstone = &entry;
      if (entry.key == kNeverUsed) {
        if (tombstone) {
          --tombstones;
          *tombstone = {key, object};
        } else {
          entry = {key, object};
        }
        ++live;
        return;
      }
      index = (index + probe) & mask;
    }
  }

  void erase(uintptr_t key) {
    Entry* entry = find(key);
    if (!entry) return;
    RefCountedObject* object = entry->object;
    // Marked erased rather than never used, so that probes for other keys still pass over this
    // bucket.
    entry->key = kErased;
    entry->object = nullptr;
    --live;
    ++tombstones;
    object->release();
  }
};

pthread_key_t map_key;

void thread_exit(void* cell) {
  auto* map = static_cast<ThreadLocalMap*>(cell);
  // Keep the map reachable while objects go: a deleter may log, and logging looks
  // up (and may store) this thread's label. Whatever such a deleter stores is
  // released in the next round.
  pthread_setspecific(map_key, map);
  // The objects are collected first because a release can rebuild the buckets during the walk. The
  // bound keeps deleters that store again each time from holding up the thread's exit forever.
  for (int round = 0; round < 8 && map->live > 0; ++round) {
    std::vector<RefCountedObject*> objects;
    for (size_t i = 0; i < map->bucket_count; ++i) {
      Entry& entry = map->buckets[i];
      if (entry.key == kNeverUsed || entry.key == kErased) continue;
      objects.push_back(entry.object);
      entry = {kErased, nullptr};
    }
    map->tombstones += map->live;
    map->live = 0;
    for (RefCountedObject* object : objects) object->release();
  }
  // Without this, pthread would find a value under the key and call thread_exit again with the
  // deleted map.
  pthread_setspecific(map_key, nullptr);
  delete map;
}

pthread_key_t storage_key() {
  static std::once_flag once;
  std::call_once(once, [] { pthread_key_create(&map_key, thread_exit); });
  return map_key;
}

ThreadLocalMap* current_map(bool create) {
  pthread_key_t key = storage_key();
  auto* map = static_cast<ThreadLocalMap*>(pthread_getspecific(key));
  if (!map && create) {
    map = new ThreadLocalMap;
    pthread_setspecific(key, map);
  }
  return map;
}

}  // namespace

IntrusivePtr<RefCountedObject> ThreadLocalStorage::get(const void* key) {
  VELTRIX_CHECK(key != nullptr);
  ThreadLocalMap* map = current_map(false);
  if (!map) return nullptr;
  Entry* entry = map->find(reinterpret_cast<uintptr_t>(key));
  return entry ? IntrusivePtr<RefCountedObject>(entry->object) : nullptr;
}

void ThreadLocalStorage::set(const void* key, RefCountedObject* object) {
  VELTRIX_CHECK(key != nullptr);
  if (!object) {
    if (ThreadLocalMap* map = current_map(false)) map->erase(reinterpret_cast<uintptr_t>(key));
    return;
  }
  // Retained before the store, so that setting the object already held for this key cannot drop
  // its last reference.
  object->retain();
  current_map(true)->store(reinterpret_cast<uintptr_t>(key), object);
}

size_t ThreadLocalStorage::live_count() {
  ThreadLocalMap* map = current_map(false);
  return map ? map->live : 0;
}

size_t ThreadLocalStorage::bucket_count() {
  ThreadLocalMap* map = current_map(false);
  return map ? map->bucket_count : 0;
}

}  // namespace veltrix::utility
