#pragma once

#include <cstddef>
#include <utility>

namespace veltrix::utility {

// Smart pointer to the engine's reference-counted objects, whose count lives in
// the object itself. T provides retain() (add one reference) and release() (drop
// one, destroying the object at the last). The pointer holds one reference.
template <typename T>
class IntrusivePtr {
 public:
  IntrusivePtr() = default;
  IntrusivePtr(std::nullptr_t) {}
  // Shares the object: adds a reference.
  explicit IntrusivePtr(T* object) : object_(object) {
    if (object_) object_->retain();
  }
  // Takes over a reference the caller already holds (a count that starts at 1).
  static IntrusivePtr adopt(T* object) {
    IntrusivePtr result;
    result.object_ = object;
    return result;
  }

  IntrusivePtr(const IntrusivePtr& other) : IntrusivePtr(other.object_) {}
  template <typename U>
  IntrusivePtr(const IntrusivePtr<U>& other) : IntrusivePtr(static_cast<T*>(other.get())) {}
  IntrusivePtr(IntrusivePtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  template <typename U>
  IntrusivePtr(IntrusivePtr<U>&& other) noexcept : object_(other.detach()) {}
  IntrusivePtr& operator=(IntrusivePtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~IntrusivePtr() {
    if (object_) object_->release();
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

  void reset() { IntrusivePtr().swap(*this); }
  void swap(IntrusivePtr& other) noexcept { std::swap(object_, other.object_); }
  // Gives up the pointer without dropping its reference.
  T* detach() { return std::exchange(object_, nullptr); }

  friend bool operator==(const IntrusivePtr& a, const IntrusivePtr& b) { return a.object_ == b.object_; }
  friend bool operator==(const IntrusivePtr& a, std::nullptr_t) { return a.object_ == nullptr; }

 private:
  T* object_ = nullptr;
};

// A new object with a count of 0 raised to 1 by the returned pointer.
template <typename T, typename... Args>
IntrusivePtr<T> make_intrusive(Args&&... args) {
  return IntrusivePtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace veltrix::utility
