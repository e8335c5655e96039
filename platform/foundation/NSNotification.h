#pragma once

#include <map>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

// One broadcast: a name, the object that sent it (observers may filter on it),
// loose user info, and user-info entries that are objects (a download's
// progress, an error) which a Value cannot carry.
class NSNotification : public NSObject {
 public:
  using UserObjects = std::map<std::string, Ref<NSObject>, std::less<>>;

  NSNotification(std::string name, Ref<NSObject> object, Value userInfo = {}, UserObjects userObjects = {});
  static Ref<NSNotification> create(std::string name, Ref<NSObject> object = nullptr, Value userInfo = {},
                                    UserObjects userObjects = {});
  // A notification whose sender is known only by address (an object that is not
  // owned by a Ref, a class-wide sender); object() is then nullptr.
  static Ref<NSNotification> withSender(std::string name, const void* sender, Value userInfo = {},
                                        UserObjects userObjects = {});

  const std::string& name() const { return name_; }
  const Ref<NSObject>& object() const { return object_; }
  // The sender's identity, which object filters compare with.
  const void* sender() const { return sender_; }
  const Value& userInfo() const { return userInfo_; }
  const UserObjects& userObjects() const { return userObjects_; }
  // The object-valued user-info entry `key`, or nullptr.
  Ref<NSObject> userObject(std::string_view key) const;

 private:
  std::string name_;
  Ref<NSObject> object_;
  const void* sender_;
  Value userInfo_;
  UserObjects userObjects_;
};
