#pragma once

#include "platform/foundation/NSObject.h"

// A box around one weak reference, so that a zeroing weak reference can be kept
// where only strong ones are stored (a side table of per-object values).
class ZKWeakObject : public NSObject {
 public:
  Ref<NSObject> object() const { return object_.lock(); }
  void setObject(const Ref<NSObject>& object) { object_ = object; }

 private:
  Weak<NSObject> object_;
};

// Keeps `value` weakly on `object` under `key` (usually the address of a static
// naming the getter): a ZKWeakObject box is made on first use and reused, so
// setting nullptr keeps the box and reads back nullptr. The entries of an object
// go when the object is destroyed.
void ZKSetWeakAssociatedObject(NSObject* object, const void* key, const Ref<NSObject>& value);
// The box stored under `key`, or nullptr when none was ever set.
Ref<ZKWeakObject> ZKWeakAssociatedObjectBox(const NSObject* object, const void* key);
// The boxed value, or nullptr when there is no box or its object is gone.
Ref<NSObject> ZKWeakAssociatedObject(const NSObject* object, const void* key);
