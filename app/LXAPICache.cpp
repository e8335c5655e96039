/*
 * Holds each entry in two structures at once: a map that owns it by key, and a set of raw pointers
 * sorted by expiry time. Lookups go through the map, while eviction and cleaning take entries from
 * the front of the set. The two must hold the same entries, so changes to them run under the one
 * lock. Use starts at initWithCapacity, which adds the memory-warning observer and the timer that
 * a bare constructor leaves out.
 */
#include "app/LXAPICache.h"

#include <algorithm>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/NSTimer.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/NSNotificationCenter.h"

Ref<LXAPICacheNull> LXAPICacheNull::null() {
  static const Ref<LXAPICacheNull> shared = std::make_shared<LXAPICacheNull>();
  return shared;
}

// The sequence number breaks ties, so two different entries never compare equal. Without it the
// set would refuse the second of two entries with the same expiry and cache times, and eviction
// could not reach it.
bool LXAPICache::Order::operator()(const LXAPICacheItem* a, const LXAPICacheItem* b) const {
  double ea = a->expiryTime(), eb = b->expiryTime();
  if (ea != eb) return ea < eb;
  if (a->cacheTime != b->cacheTime) return a->cacheTime < b->cacheTime;
  return a->sequence < b->sequence;
}

LXAPICache::LXAPICache() = default;

Ref<LXAPICache> LXAPICache::initWithCapacity(uint64_t capacity) {
  auto cache = std::make_shared<LXAPICache>();
  cache->capacity_ = capacity;
  // The observer and the timer hold the cache weakly, so neither keeps it alive.
  Weak<LXAPICache> weak = cache;
  NSNotificationCenter::defaultCenter()->addObserver(
      cache.get(),
      [weak](const Ref<NSNotification>&) {
        if (auto strong = weak.lock()) strong->didReceiveMemoryWarning();
      },
      UIApplicationDidReceiveMemoryWarningNotification);
  cache->setAutoCleanInterval(kDefaultAutoCleanInterval);
  return cache;
}

LXAPICache::~LXAPICache() {
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  if (autoCleanTimer_) autoCleanTimer_->invalidate();
}

double LXAPICache::now() { return Clock::currentTime() - Date::kReferenceDateOffset; }

void LXAPICache::setObject(Value value, const std::string& key, double duration) {
  std::lock_guard guard(lock_);
  // The old entry goes before the capacity check, so replacing a key in a full cache evicts no
  // other entry.
  if (auto found = mapTable_.find(key); found != mapTable_.end()) removeItem(found->second.get());
  if (priorityQueue_.size() >= capacity_) lx_recycleForNumberOfSeats(1);
  auto item = std::make_unique<LXAPICacheItem>();
  item->key = key;
  item->value = std::move(value);
  item->duration = duration;
  item->cacheTime = now();
  item->sequence = nextSequence_++;
  lx_promoteItem(item.get());
  mapTable_[key] = std::move(item);
}

std::optional<Value> LXAPICache::objectForKey(const std::string& key, bool allowsExpiredData) {
  std::lock_guard guard(lock_);
  auto found = mapTable_.find(key);
  if (found == mapTable_.end()) return std::nullopt;
  LXAPICacheItem* item = found->second.get();
  if (item->duration == 0) {
    // The set finds entries by their times, so this one must leave it before they change.
    priorityQueue_.erase(item);
    item->cacheTime = now();
    item->sequence = nextSequence_++;
    lx_promoteItem(item);
    return item->value;
  }
  if (!allowsExpiredData && item->expiryTime() < now()) return std::nullopt;
  return item->value;
}

void LXAPICache::removeObjectForKey(const std::string& key) {
  std::lock_guard guard(lock_);
  if (auto found = mapTable_.find(key); found != mapTable_.end()) removeItem(found->second.get());
}

void LXAPICache::clean() {
  std::lock_guard guard(lock_);
  double limit = now();
  // The front expires first, so the loop stops at the first live entry. Entries without lifetime
  // go too, however recently they were read.
  while (!priorityQueue_.empty() && (*priorityQueue_.begin())->expiryTime() <= limit) {
    removeItem(*priorityQueue_.begin());
  }
}

void LXAPICache::didReceiveMemoryWarning() {
  std::lock_guard guard(lock_);
  priorityQueue_.clear();
  mapTable_.clear();
}

double LXAPICache::autoCleanInterval() const {
  std::lock_guard guard(lock_);
  return autoCleanInterval_;
}

void LXAPICache::setAutoCleanInterval(double seconds) {
  std::lock_guard guard(lock_);
  // The field starts at 0, so the first call with 180 gets past this test and starts the timer.
  if (seconds == autoCleanInterval_) return;
  autoCleanInterval_ = seconds;
  if (autoCleanTimer_) autoCleanTimer_->invalidate();
  autoCleanTimer_ = nullptr;
  // A zero or negative period would fire on every run-loop turn; such a cache is cleaned by hand.
  if (seconds <= 0) return;
  Weak<LXAPICache> weak = selfAs<LXAPICache>();
  autoCleanTimer_ = NSTimer::create(seconds, true, [weak](const Ref<NSTimer>&) {
    if (auto strong = weak.lock()) strong->clean();
  });
  RunLoop::main()->addTimer(autoCleanTimer_);
}

uint64_t LXAPICache::capacity() const {
  std::lock_guard guard(lock_);
  return capacity_;
}

void LXAPICache::setCapacity(uint64_t capacity) {
  std::lock_guard guard(lock_);
  capacity_ = capacity;
}

uint64_t LXAPICache::count() const {
  std::lock_guard guard(lock_);
  return priorityQueue_.size();
}

void LXAPICache::lx_promoteItem(LXAPICacheItem* item) {
  priorityQueue_.erase(item);
  priorityQueue_.insert(item);
}

void LXAPICache::lx_recycleForNumberOfSeats(uint64_t seats) {
  // With capacity 50, 50 entries and 1 seat, one entry goes. After the capacity is lowered to 10,
  // 50 + 1 - 10 = 41 go, and the new entry becomes the tenth.
  uint64_t m = std::min(capacity_, seats);
  uint64_t count = priorityQueue_.size();
  if (count <= capacity_ - m) return;
  uint64_t excess = count + m - capacity_;
  while (excess-- > 0 && !priorityQueue_.empty()) removeItem(*priorityQueue_.begin());
}

void LXAPICache::removeItem(LXAPICacheItem* item) {
  // The map owns the item, and the set reads its times to find it, so the set must let go first.
  priorityQueue_.erase(item);
  mapTable_.erase(item->key);
}
