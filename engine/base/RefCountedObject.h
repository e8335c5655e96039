#pragma once

#include <atomic>
#include <cstdint>

namespace veltrix::utility {

// Base of the engine's polymorphic counted objects (log sinks, thread-local
// holders): a virtual destructor and an atomic count that starts at 0; the
// object deletes itself when the last reference goes. Use with IntrusivePtr.
class RefCountedObject {
 public:
  RefCountedObject() = default;
  RefCountedObject(const RefCountedObject&) = delete;
  RefCountedObject& operator=(const RefCountedObject&) = delete;
  virtual ~RefCountedObject() = default;

  void retain() const { count_.fetch_add(1, std::memory_order_relaxed); }
  void release() const {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  uint64_t reference_count() const { return count_.load(std::memory_order_relaxed); }

 private:
  mutable std::atomic<uint64_t> count_{0};
};

}  // namespace veltrix::utility
