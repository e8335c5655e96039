#pragma once

#include <atomic>
#include <cstdint>

#include "engine/base/Fatal.h"

// An address-sized value unique to one concrete interface type.
using VTTypeID = uintptr_t;

// Base of every object handed out through the engine's VT… functions: a
// virtual table and an atomic count that starts at 1 (the creator's reference).
class VTObject {
 public:
  VTObject() { count_.fetch_add(1, std::memory_order_relaxed); }
  VTObject(const VTObject&) = delete;
  VTObject& operator=(const VTObject&) = delete;
  virtual ~VTObject() = default;

  // The concrete type's identifier (its ...GetTypeID value).
  virtual VTTypeID type_id() const = 0;

  uint64_t reference_count() const { return count_.load(std::memory_order_relaxed); }

 private:
  friend VTObject* VTRetain(VTObject* object);
  friend void VTRelease(VTObject* object);
  std::atomic<uint64_t> count_{0};
};

// Declares a type's identifier word: a static whose value is its own address.
#define VELTRIX_DEFINE_TYPE_ID(name) \
  static const VTTypeID name = reinterpret_cast<VTTypeID>(&name)

// Adds one reference; returns the object. A null object is fatal.
VTObject* VTRetain(VTObject* object);
// Drops one reference, destroying the object at the last; a null object, or one
// whose count is already 0, is fatal.
void VTRelease(VTObject* object);
// The object's type identifier. A null object is fatal.
VTTypeID VTGetTypeID(VTObject* object);

namespace veltrix::utility {

// The check before every typed interface function: stops the process unless the
// object exists and is of the expected type. Always inlined, so that the stack
// logged on a stop starts at the interface function's caller.
__attribute__((always_inline)) inline void check_object_type(const VTObject* object, VTTypeID expected) {
  VELTRIX_CHECK(object != nullptr);
  VELTRIX_CHECK(object->type_id() == expected);
}

}  // namespace veltrix::utility
