#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/base/Fatal.h"

namespace veltrix::utility {

// A growable array one pointer wide, for lists that are mostly empty and,
// once built, rarely change (a node's class names): an empty buffer holds no
// memory, any other keeps its count, capacity and elements in one heap block.
// Copies, reserve() and shrink_to_fit() size the block exactly; appending grows
// it by half, so that a long list is still built in amortised constant time.
template <typename T>
class CompactBuffer {
  // Growing moves the elements with no way back.
  static_assert(std::is_nothrow_move_constructible_v<T>);
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  CompactBuffer() = default;
  // Delegating, so that the destructor frees what was built when a copy throws.
  CompactBuffer(std::initializer_list<T> items) : CompactBuffer() { copy_from(items.begin(), items.size()); }
  CompactBuffer(const CompactBuffer& other) : CompactBuffer() { copy_from(other.data(), other.size()); }
  CompactBuffer(CompactBuffer&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  CompactBuffer& operator=(const CompactBuffer& other) {
    if (this != &other) {
      CompactBuffer copy(other);
      std::swap(block_, copy.block_);
    }
    return *this;
  }
  CompactBuffer& operator=(CompactBuffer&& other) noexcept {
    if (this != &other) {
      clear();
      block_ = std::exchange(other.block_, nullptr);
    }
    return *this;
  }
  ~CompactBuffer() { clear(); }

  // The most elements a buffer holds; reaching past it stops the process.
  static constexpr size_t max_size() { return UINT32_MAX; }

  T* data() { return block_ ? elements() : nullptr; }
  const T* data() const { return block_ ? elements() : nullptr; }
  size_t size() const { return block_ ? block_->size : 0; }
  size_t capacity() const { return block_ ? block_->capacity : 0; }
  bool empty() const { return size() == 0; }

  T& operator[](size_t index) { return elements()[index]; }
  const T& operator[](size_t index) const { return elements()[index]; }
  T& back() { return elements()[block_->size - 1]; }
  const T& back() const { return elements()[block_->size - 1]; }
  iterator begin() { return data(); }
  iterator end() { return data() + size(); }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size(); }

  // Makes room for exactly `wanted` elements when there is less.
  void reserve(size_t wanted) {
    if (wanted > capacity()) reallocate(wanted);
  }
  // Gives back the room past the last element; an empty buffer lets go of its block.
  void shrink_to_fit() {
    if (empty()) {
      clear();
    } else if (size() < capacity()) {
      reallocate(size());
    }
  }

  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (size() == capacity()) return emplace_back_growing(std::forward<Args>(args)...);
    T* slot = ::new (static_cast<void*>(elements() + block_->size)) T(std::forward<Args>(args)...);
    ++block_->size;
    return *slot;
  }
  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }

  // Drops every element and the block with them.
  void clear() {
    if (!block_) return;
    std::destroy_n(elements(), block_->size);
    ::operator delete(block_);
    block_ = nullptr;
  }

 private:
  struct Header {
    uint32_t size;
    uint32_t capacity;
  };
  static constexpr size_t kElementsOffset = (sizeof(Header) + alignof(T) - 1) / alignof(T) * alignof(T);

  struct FreeBlock {
    void operator()(Header* block) const { ::operator delete(block); }
  };
  using OwnedBlock = std::unique_ptr<Header, FreeBlock>;

  static OwnedBlock allocate(size_t capacity) {
    VELTRIX_CHECK(capacity <= max_size());
    OwnedBlock block(static_cast<Header*>(::operator new(kElementsOffset + capacity * sizeof(T))));
    block->size = 0;
    block->capacity = static_cast<uint32_t>(capacity);
    return block;
  }
  static T* elements_of(Header* block) {
    return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(block) + kElementsOffset);
  }
  T* elements() const { return elements_of(block_); }

  // Only on an empty buffer.
  void copy_from(const T* items, size_t count) {
    if (count == 0) return;
    block_ = allocate(count).release();
    for (size_t i = 0; i < count; ++i) {
      ::new (static_cast<void*>(elements() + i)) T(items[i]);
      ++block_->size;
    }
  }

  void reallocate(size_t capacity) { move_into(allocate(capacity).release()); }

  // Moves the elements into `block` and frees the old one.
  void move_into(Header* block) {
    size_t count = size();
    if (block_) {
      std::uninitialized_move_n(elements(), count, elements_of(block));
      std::destroy_n(elements(), count);
      ::operator delete(block_);
    }
    block->size = static_cast<uint32_t>(count);
    block_ = block;
  }

  // The new element is made in the new block before the old one goes, since
  // the arguments may name an element of this buffer.
  template <typename... Args>
  T& emplace_back_growing(Args&&... args) {
    size_t count = size();
    size_t wanted = std::max(count + 1, std::min(count + count / 2, max_size()));
    OwnedBlock block = allocate(wanted);
    T* slot = ::new (static_cast<void*>(elements_of(block.get()) + count)) T(std::forward<Args>(args)...);
    move_into(block.release());
    ++block_->size;
    return *slot;
  }

  Header* block_ = nullptr;
};

}  // namespace veltrix::utility
