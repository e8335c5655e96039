#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSObject.h"

class NSOperationQueue;

// Synchronous broadcasting within the process: a post calls every matching
// observer on the posting thread, in registration order, before it returns
// (block observers given another queue are run there instead). Observers
// filter by name and by sender; an empty name or a null sender means any.
// Adding and removing observers is safe from any thread and from inside a
// callback: an observer removed while a post is under way is not called by it
// afterwards.
class NSNotificationCenter : public NSObject {
 public:
  using Handler = std::function<void(const Ref<NSNotification>&)>;

  NSNotificationCenter() = default;
  static Ref<NSNotificationCenter> defaultCenter();

  // Registers `handler` for `observer`, an address used only to remove the
  // registration again (removeObserver); the observer must do so before it goes.
  void addObserver(const void* observer, Handler handler, std::string_view name = {}, const void* sender = nullptr);

  // Registers a block observer and returns its token, which the center keeps
  // until removeObserver(token.get()). Without a queue, or when the post runs
  // on that queue already, the block runs during the post; otherwise it is
  // added to the queue and runs there later (and not at all when removed by then).
  Ref<NSObject> addObserverForName(std::string_view name, const void* sender, const Ref<NSOperationQueue>& queue,
                                   Handler block);

  // Removes every registration of the observer (or token).
  void removeObserver(const void* observer);
  // Removes the observer's registrations that match the name and sender
  // (empty / null match all of that observer's).
  void removeObserver(const void* observer, std::string_view name, const void* sender);

  void postNotification(const Ref<NSNotification>& notification);
  void postNotificationName(std::string name, Ref<NSObject> object = nullptr, Value userInfo = {});
  // Posts with a sender known only by address.
  void postNotificationNameFromSender(std::string name, const void* sender, Value userInfo = {});

 private:
  struct Registration;

  std::mutex mutex_;
  std::vector<Ref<Registration>> registrations_;  // in registration order
};
