#pragma once

#include <cstdint>

#include "platform/dispatch/Ref.h"
#include "platform/foundation/Value.h"

class NSObject;

// What an observer asks to receive (bits, combined with |).
using NSKeyValueObservingOptions = uint64_t;
// The change record carries the value after the change.
inline constexpr NSKeyValueObservingOptions NSKeyValueObservingOptionNew = 0x01;
// The change record carries the value before the change.
inline constexpr NSKeyValueObservingOptions NSKeyValueObservingOptionOld = 0x02;
// One notification at registration, before addObserver returns.
inline constexpr NSKeyValueObservingOptions NSKeyValueObservingOptionInitial = 0x04;
// A notification before each change as well as after it.
inline constexpr NSKeyValueObservingOptions NSKeyValueObservingOptionPrior = 0x08;

enum class NSKeyValueChange : uint64_t { Setting = 1, Insertion = 2, Removal = 3, Replacement = 4 };

// What an observer learns about one change of an observed key path. Values are
// read through valueForKey of the last object on the path; when that property
// is an object, the object is in oldObject/newObject as well.
struct NSKeyValueChangeRecord {
  NSKeyValueChange kind = NSKeyValueChange::Setting;
  bool hasOld = false;
  Value oldValue;
  Ref<NSObject> oldObject;
  bool hasNew = false;
  Value newValue;
  Ref<NSObject> newObject;
  // Sent before the change (option Prior); it never carries a new value.
  bool isPrior = false;
};
