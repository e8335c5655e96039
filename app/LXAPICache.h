#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/dispatch/Ref.h"
#include "platform/foundation/Value.h"

class NSTimer;

// The marker for "nothing cached" that a session hands to a cache-only GET; never stored.
class LXAPICacheNull : public NSObject {
 public:
  static Ref<LXAPICacheNull> null();
};

// One entry of the cache. Its expiry time is cacheTime + duration, so an entry
// without lifetime (duration 0) expires at its last use.
struct LXAPICacheItem {
  std::string key;
  Value value;
  double duration = 0;   // seconds; 0 = no lifetime
  double cacheTime = 0;  // seconds since 2001-01-01
  uint64_t sequence = 0; // later stores and reads sort behind earlier ones of equal times
  double expiryTime() const { return cacheTime + duration; }
};

// The in-memory cache of decoded server replies that each API session owns:
// bounded, ordered by expiry, cleaned by a main-run-loop timer and emptied on
// memory warnings. Every operation may come from any thread.
class LXAPICache : public NSObject {
 public:
  static constexpr uint64_t kDefaultCapacity = 50;
  static constexpr double kDefaultAutoCleanInterval = 180;

  // A cache of 50 entries.
  static Ref<LXAPICache> init() { return initWithCapacity(kDefaultCapacity); }
  // Observes memory warnings and starts the 180-second clean timer on the main run loop.
  static Ref<LXAPICache> initWithCapacity(uint64_t capacity);
  LXAPICache();
  ~LXAPICache() override;

  void setObject(Value value, const std::string& key) { setObject(std::move(value), key, 0); }
  // Stores under `key` with a lifetime in seconds; a full cache first drops the
  // entry that expires first. A key already present replaces its entry.
  void setObject(Value value, const std::string& key, double duration);
  std::optional<Value> objectForKey(const std::string& key) { return objectForKey(key, false); }
  // The value, or nullopt when absent or (unless allowed) expired. Reading an entry
  // without lifetime renews it.
  std::optional<Value> objectForKey(const std::string& key, bool allowsExpiredData);
  void removeObjectForKey(const std::string& key);
  // Drops every entry whose expiry time is now or earlier.
  void clean();
  void didReceiveMemoryWarning();

  double autoCleanInterval() const;
  // Restarts the clean timer with the new period; the same period changes nothing.
  void setAutoCleanInterval(double seconds);
  uint64_t capacity() const;
  // Evicts nothing by itself; the next store makes room.
  void setCapacity(uint64_t capacity);
  uint64_t count() const;

 private:
  struct Order {
    bool operator()(const LXAPICacheItem* a, const LXAPICacheItem* b) const;
  };
  using Queue = std::set<LXAPICacheItem*, Order>;

  void lx_promoteItem(LXAPICacheItem* item);
  void lx_recycleForNumberOfSeats(uint64_t seats);
  void removeItem(LXAPICacheItem* item);
  static double now();

  mutable std::recursive_mutex lock_;
  std::map<std::string, std::unique_ptr<LXAPICacheItem>, std::less<>> mapTable_;
  Queue priorityQueue_;
  Ref<NSTimer> autoCleanTimer_;
  uint64_t capacity_ = kDefaultCapacity;
  double autoCleanInterval_ = 0;
  uint64_t nextSequence_ = 0;
};
