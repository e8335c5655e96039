#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/base/Fatal.h"

namespace veltrix::utility {

// The engine's growable array (and string): the first N elements live inside the
// object, so the common small case never allocates; once it outgrows them the
// elements move to the heap, whose capacity is kept at a multiple of 16.
template <typename T, size_t N>
class SmallBuffer {
  static_assert(N > 0, "a SmallBuffer keeps at least one element inline");

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  SmallBuffer() = default;
  SmallBuffer(std::initializer_list<T> items) { append(items.begin(), items.size()); }
  SmallBuffer(const T* items, size_t count) { append(items, count); }
  SmallBuffer(const SmallBuffer& other) { append(other.data(), other.size()); }
  SmallBuffer(SmallBuffer&& other) noexcept { take(std::move(other)); }
  SmallBuffer& operator=(const SmallBuffer& other) {
    if (this != &other) {
      clear();
      append(other.data(), other.size());
    }
    return *this;
  }
  SmallBuffer& operator=(SmallBuffer&& other) noexcept {
    if (this != &other) {
      release_storage();
      take(std::move(other));
    }
    return *this;
  }
  ~SmallBuffer() { release_storage(); }

  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  // The most elements a block can hold with its size, rounded up to 16, still a size_t.
  static constexpr size_t max_size() { return (SIZE_MAX / sizeof(T)) & ~size_t{15}; }
  bool empty() const { return size_ == 0; }
  // True while the elements are held in the object itself.
  bool is_inline() const { return data_ == inline_data(); }

  T& operator[](size_t index) { return data_[index]; }
  const T& operator[](size_t index) const { return data_[index]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }
  iterator begin() { return data_; }
  iterator end() { return data_ + size_; }
  const_iterator begin() const { return data_; }
  const_iterator end() const { return data_ + size_; }

  // Makes room for at least `wanted` elements (a heap block of exactly `wanted`
  // rounded up to 16).
  void reserve(size_t wanted) {
    if (wanted > capacity_) grow(wanted);
  }

  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == capacity_) grow_for(size_ + 1);
    T* slot = ::new (static_cast<void*>(data_ + size_)) T(std::forward<Args>(args)...);
    ++size_;
    return *slot;
  }
  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  void pop_back() {
    --size_;
    std::destroy_at(data_ + size_);
  }

  void append(const T* items, size_t count) {
    if (count > capacity_ - size_) {
      VELTRIX_CHECK(count <= max_size() - size_);
      grow_for(size_ + count);
    }
    std::uninitialized_copy_n(items, count, data_ + size_);
    size_ += count;
  }
  // Appends the characters of a string (character buffers only).
  void append(std::string_view text)
    requires std::is_same_v<T, char>
  {
    append(text.data(), text.size());
  }

  // Grows with value-initialised elements or drops elements from the end.
  void resize(size_t count) {
    if (count < size_) {
      std::destroy(data_ + count, data_ + size_);
    } else {
      reserve(count);
      std::uninitialized_value_construct(data_ + size_, data_ + count);
    }
    size_ = count;
  }
  // Drops elements from the end down to `count`; nothing when there are fewer.
  void truncate(size_t count) {
    if (count >= size_) return;
    std::destroy(data_ + count, data_ + size_);
    size_ = count;
  }
  void clear() {
    std::destroy(data_, data_ + size_);
    size_ = 0;
  }

  // Character buffers: the text as a view.
  std::string_view view() const
    requires std::is_same_v<T, char>
  {
    return std::string_view(data_, size_);
  }

 private:
  T* inline_data() { return std::launder(reinterpret_cast<T*>(inline_)); }
  const T* inline_data() const { return std::launder(reinterpret_cast<const T*>(inline_)); }

  static size_t heap_capacity_for(size_t wanted) { return (wanted + 15) & ~size_t{15}; }

  // Growth by appending goes in steps of half the capacity, so appends stay amortised O(1).
  void grow_for(size_t wanted) { grow(std::max(wanted, capacity_ + std::min(capacity_ / 2, max_size() - capacity_))); }

  // A size no block could hold stops here, not as a wrapped, too small block.
  void grow(size_t wanted) {
    VELTRIX_CHECK(wanted <= max_size());
    size_t capacity = heap_capacity_for(wanted);
    T* block = static_cast<T*>(::operator new(capacity * sizeof(T), std::align_val_t{alignof(T)}));
    std::uninitialized_move_n(data_, size_, block);
    std::destroy(data_, data_ + size_);
    if (!is_inline()) ::operator delete(data_, std::align_val_t{alignof(T)});
    data_ = block;
    capacity_ = capacity;
  }

  void release_storage() {
    clear();
    if (!is_inline()) ::operator delete(data_, std::align_val_t{alignof(T)});
    data_ = inline_data();
    capacity_ = N;
  }

  // Leaves `other` empty and inline; a heap block is handed over, inline elements are moved.
  void take(SmallBuffer&& other) {
    if (other.is_inline()) {
      data_ = inline_data();
      capacity_ = N;
      std::uninitialized_move_n(other.data_, other.size_, data_);
      size_ = other.size_;
      other.clear();
      return;
    }
    data_ = other.data_;
    capacity_ = other.capacity_;
    size_ = other.size_;
    other.data_ = other.inline_data();
    other.capacity_ = N;
    other.size_ = 0;
  }

  T* data_ = inline_data();
  size_t capacity_ = N;
  size_t size_ = 0;
  alignas(T) unsigned char inline_[N * sizeof(T)];
};

}  // namespace veltrix::utility
