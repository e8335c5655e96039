/*
 * Keeps a main-thread table of pending delayed blocks, keyed by target address and selector.
 * Scheduling starts a main run loop timer and files it under a serial number. A firing timer
 * removes its own entry by that serial, while cancelling takes the whole list for the key and
 * invalidates its timers.
 */
#include "platform/foundation/NSObjectPerform.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/dispatch/NSTimer.h"
#include "platform/dispatch/RunLoop.h"

namespace {

using PerformKey = std::pair<const void*, std::string>;

struct PendingPerform {
  uint64_t serial = 0;
  Ref<NSTimer> timer;
};

// Main thread only, so no lock.
std::map<PerformKey, std::vector<PendingPerform>>& pendingPerforms() {
  static auto* pending = new std::map<PerformKey, std::vector<PendingPerform>>();
  return *pending;
}

void forgetPerform(const PerformKey& key, uint64_t serial) {
  auto& pending = pendingPerforms();
  auto found = pending.find(key);
  if (found == pending.end()) return;
  // With serials 4 and 5 pending under one key, the firing of 4 leaves 5 cancellable.
  std::erase_if(found->second, [serial](const PendingPerform& perform) { return perform.serial == serial; });
  if (found->second.empty()) pending.erase(found);
}

}  // namespace

void NSObjectPerformSelectorAfterDelay(const Ref<NSObject>& target, const std::string& selector, double delaySeconds,
                                       std::function<void()> block) {
  static uint64_t nextSerial = 0;
  const uint64_t serial = ++nextSerial;
  PerformKey key{target.get(), selector};
  Ref<NSTimer> timer = RunLoop::main()->performAfterDelay(delaySeconds, [key, serial, target, block] {
    // Forgotten before the block runs, so the block does not count itself as pending and may
    // schedule the same selector again.
    forgetPerform(key, serial);
    block();
  });
  pendingPerforms()[key].push_back({serial, timer});
}

void NSObjectCancelPreviousPerformRequests(const NSObject* target, const std::string& selector) {
  auto& pending = pendingPerforms();
  auto found = pending.find({target, selector});
  if (found == pending.end()) return;
  std::vector<PendingPerform> cancelled = std::move(found->second);
  // The entry goes first, so code run by invalidation finds the table already up to date.
  pending.erase(found);
  for (const auto& perform : cancelled) perform.timer->invalidate();
}

size_t NSObjectNumberOfPendingPerformRequests(const NSObject* target, const std::string& selector) {
  auto& pending = pendingPerforms();
  auto found = pending.find({target, selector});
  return found == pending.end() ? 0 : found->second.size();
}
