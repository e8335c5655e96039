/*
 * Keeps a list of registrations under one mutex and delivers each posted notification to those
 * that match. A post copies the matching registrations while locked and calls the handlers
 * unlocked, so a handler may add or remove observers or post again. Removal takes a registration
 * off the list and also sets its flag, which is how posts and queued blocks that already hold it
 * learn to skip it.
 */
#include "platform/foundation/NSNotificationCenter.h"

#include <atomic>
#include <utility>

#include "platform/foundation/NSOperationQueue.h"

// Shared by the list, by posts under way and by queued blocks, so the handler outlives its removal
// from the list for as long as one of them holds it.
struct NSNotificationCenter::Registration {
  const void* observer;
  std::string name;
  const void* sender;
  Handler handler;
  Ref<NSOperationQueue> queue;
  Ref<NSObject> token;  // block observers only
  // Atomic because posts and queued blocks read it without the mutex.
  std::atomic<bool> removed{false};

  bool matches(const NSNotification& notification) const {
    return (name.empty() || name == notification.name()) && (!sender || sender == notification.sender());
  }
};

Ref<NSNotificationCenter> NSNotificationCenter::defaultCenter() {
  // Never destroyed: objects destroyed at exit still remove themselves from it.
  static const auto* center = new Ref<NSNotificationCenter>(std::make_shared<NSNotificationCenter>());
  return *center;
}

void NSNotificationCenter::addObserver(const void* observer, Handler handler, std::string_view name,
                                       const void* sender) {
  if (!observer || !handler) return;
  auto registration = std::make_shared<Registration>();
  registration->observer = observer;
  registration->name = std::string(name);
  registration->sender = sender;
  registration->handler = std::move(handler);
  std::lock_guard lock(mutex_);
  registrations_.push_back(std::move(registration));
}

Ref<NSObject> NSNotificationCenter::addObserverForName(std::string_view name, const void* sender,
                                                       const Ref<NSOperationQueue>& queue, Handler block) {
  auto token = std::make_shared<NSObject>();
  if (!block) return token;
  auto registration = std::make_shared<Registration>();
  // The token's address stands in for the observer; holding the token in the registration keeps
  // that address from being reused while registered.
  registration->observer = token.get();
  registration->name = std::string(name);
  registration->sender = sender;
  registration->handler = std::move(block);
  registration->queue = queue;
  registration->token = token;
  std::lock_guard lock(mutex_);
  registrations_.push_back(std::move(registration));
  return token;
}

void NSNotificationCenter::removeObserver(const void* observer) { removeObserver(observer, {}, nullptr); }

// The name and sender are compared with the filters given at registration, not with what those
// would match: removing with name "A" leaves the same observer's registration for any name in
// place.
void NSNotificationCenter::removeObserver(const void* observer, std::string_view name, const void* sender) {
  // Released after the lock: a token or a handler's captures may own objects
  // whose destructors use the center.
  std::vector<Ref<Registration>> removed;
  // Must stay declared after the vector: locals are destroyed in reverse order, so the mutex is
  // unlocked before the registrations are released.
  std::lock_guard lock(mutex_);
  std::erase_if(registrations_, [&](Ref<Registration>& r) {
    if (r->observer != observer) return false;
    if (!name.empty() && r->name != name) return false;
    if (sender && r->sender != sender) return false;
    r->removed.store(true);
    removed.push_back(std::move(r));
    return true;
  });
}

void NSNotificationCenter::postNotification(const Ref<NSNotification>& notification) {
  if (!notification) return;
  // A snapshot, so an observer added by a handler during this post is not called by it.
  std::vector<Ref<Registration>> matching;
  {
    std::lock_guard lock(mutex_);
    for (const Ref<Registration>& r : registrations_) {
      if (r->matches(*notification)) matching.push_back(r);
    }
  }
  for (const Ref<Registration>& r : matching) {
    if (r->removed.load()) continue;
    // On another queue the block runs later, unless removed by then; the post
    // does not wait for it, so a poster holding what that queue needs cannot
    // deadlock.
    if (r->queue && r->queue != NSOperationQueue::currentQueue()) {
      // The block holds the registration and the notification until it runs, and checks the flag
      // again because removal may come while it waits.
      r->queue->addOperationWithBlock([r, notification] {
        if (!r->removed.load()) r->handler(notification);
      });
      continue;
    }
    r->handler(notification);
  }
}

void NSNotificationCenter::postNotificationName(std::string name, Ref<NSObject> object, Value userInfo) {
  postNotification(NSNotification::create(std::move(name), std::move(object), std::move(userInfo)));
}

void NSNotificationCenter::postNotificationNameFromSender(std::string name, const void* sender, Value userInfo) {
  postNotification(NSNotification::withSender(std::move(name), sender, std::move(userInfo)));
}
