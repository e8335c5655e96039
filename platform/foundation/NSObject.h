#pragma once

#include "platform/foundation/Ref.h"

// Base of the app's, the kit's and the platform's reference-counted classes.
// Objects are always owned through Ref<T>, so an object can hand out strong and
// weak references to itself.
class NSObject : public std::enable_shared_from_this<NSObject> {
 public:
  NSObject() = default;
  virtual ~NSObject() = default;
  NSObject(const NSObject&) = delete;
  NSObject& operator=(const NSObject&) = delete;

  // A strong reference to this object as its own class; only valid while some
  // Ref already owns it.
  template <class T>
  Ref<T> selfAs() {
    return std::static_pointer_cast<T>(shared_from_this());
  }
  template <class T>
  Weak<T> weakSelfAs() {
    return selfAs<T>();
  }
};
