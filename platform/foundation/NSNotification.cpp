/*
 * Builds notifications that pair an owning object reference with a bare sender address used for
 * matching. Both name the same object unless withSender is used, which leaves the object null and
 * keeps nothing alive through the address.
 */
#include "platform/foundation/NSNotification.h"

#include <utility>

// sender_ reads the member object_, since the parameter has been moved from by then; this relies
// on object_ being declared before sender_.
NSNotification::NSNotification(std::string name, Ref<NSObject> object, Value userInfo, UserObjects userObjects)
    : name_(std::move(name)),
      object_(std::move(object)),
      sender_(object_.get()),
      userInfo_(std::move(userInfo)),
      userObjects_(std::move(userObjects)) {}

Ref<NSNotification> NSNotification::create(std::string name, Ref<NSObject> object, Value userInfo,
                                           UserObjects userObjects) {
  return std::make_shared<NSNotification>(std::move(name), std::move(object), std::move(userInfo),
                                          std::move(userObjects));
}

Ref<NSNotification> NSNotification::withSender(std::string name, const void* sender, Value userInfo,
                                               UserObjects userObjects) {
  auto notification = create(std::move(name), nullptr, std::move(userInfo), std::move(userObjects));
  notification->sender_ = sender;
  return notification;
}

Ref<NSObject> NSNotification::userObject(std::string_view key) const {
  auto it = userObjects_.find(key);
  return it == userObjects_.end() ? nullptr : it->second;
}
