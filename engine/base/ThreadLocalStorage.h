#pragma once

#include <cstdint>
#include <utility>

#include "engine/base/IntrusivePtr.h"
#include "engine/base/RefCountedObject.h"

namespace veltrix::utility {

// A key for one kind of per-thread object: a static object whose address is the key.
struct ThreadLocalSlot {
  const void* key() const { return this; }
};

// Per-thread objects without locks: each thread keeps a map from key to one
// counted object, released when it is replaced, erased, or when the thread ends.
class ThreadLocalStorage {
 public:
  // This thread's object for the key, or null. A null key is fatal.
  static IntrusivePtr<RefCountedObject> get(const void* key);
  // Stores the object (one reference taken) for the key, releasing the one stored
  // before; null erases the key's entry. A null key is fatal.
  static void set(const void* key, RefCountedObject* object);

  // Entries and buckets of the calling thread's map (0 before its first store).
  static size_t live_count();
  static size_t bucket_count();
};

// Wraps a value that is not counted itself; the deleter runs once when the
// holder goes (at the latest when its thread ends).
class ThreadLocalHolder : public RefCountedObject {
 public:
  using Deleter = void (*)(void*);
  ThreadLocalHolder(void* value, Deleter deleter) : value_(value), deleter_(deleter) {}
  ~ThreadLocalHolder() override {
    if (deleter_) deleter_(value_);
  }
  void* value() const { return value_; }

 private:
  void* value_;
  Deleter deleter_;
};

// Get-or-create, the way every per-thread object is reached: this thread's value
// for the key, made by `make` on the thread's first call and destroyed with
// `deleter` when the thread ends. The pointer is valid on this thread only.
template <typename T, typename Make>
T* thread_local_value(const void* key, Make&& make, ThreadLocalHolder::Deleter deleter) {
  IntrusivePtr<RefCountedObject> found = ThreadLocalStorage::get(key);
  if (auto* holder = static_cast<ThreadLocalHolder*>(found.get()); holder && holder->value())
    return static_cast<T*>(holder->value());
  T* value = std::forward<Make>(make)();
  IntrusivePtr<ThreadLocalHolder> holder = make_intrusive<ThreadLocalHolder>(value, deleter);
  ThreadLocalStorage::set(key, holder.get());
  return value;
}

// The common case: a value made with `new T(...)` and deleted with `delete`.
template <typename T, typename... Args>
T* thread_local_instance(const ThreadLocalSlot& slot, Args&&... args) {
  return thread_local_value<T>(
      slot.key(), [&] { return new T(std::forward<Args>(args)...); },
      [](void* value) { delete static_cast<T*>(value); });
}

}  // namespace veltrix::utility
