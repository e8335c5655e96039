#include "foundation/ZKOneShotObserver.h"

#include <mutex>

namespace {

// Shared by the registration's handler and the registering call. The center
// owns the token; the slot only points at it.
struct OneShotSlot {
  std::mutex mutex;
  Weak<NSObject> token;
  bool fired = false;
};

}  // namespace

void zk_addOneShotObserverForName(const Ref<NSNotificationCenter>& center, std::string_view name, const void* sender,
                                  const Ref<NSOperationQueue>& queue, NSNotificationCenter::Handler block) {
  if (!center || !block) return;
  auto slot = std::make_shared<OneShotSlot>();
  Weak<NSNotificationCenter> weakCenter = center;
  Ref<NSObject> token = center->addObserverForName(
      name, sender, queue, [weakCenter, slot, block = std::move(block)](const Ref<NSNotification>& notification) {
        Ref<NSNotificationCenter> strongCenter = weakCenter.lock();
        if (!strongCenter) return;
        Ref<NSObject> ownToken;
        {
          // The first delivery claims the block; removal comes before the call
          // so that a re-entrant post cannot run it twice.
          std::lock_guard lock(slot->mutex);
          if (slot->fired) return;
          slot->fired = true;
          ownToken = slot->token.lock();
        }
        if (ownToken) strongCenter->removeObserver(ownToken.get());
        block(notification);
      });
  bool firedBeforeStored;
  {
    std::lock_guard lock(slot->mutex);
    slot->token = token;
    firedBeforeStored = slot->fired;
  }
  // A delivery on another thread may have beaten the registration's return.
  if (firedBeforeStored) center->removeObserver(token.get());
}
