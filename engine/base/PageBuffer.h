#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veltrix::utility {

// The size rounded up to whole virtual-memory pages.
size_t page_round(size_t size);

// Whole pages straight from the kernel, for large bitmaps. address() is null
// when the allocation failed; callers test it.
class PageBuffer {
 public:
  explicit PageBuffer(size_t size) : PageBuffer(size, false) {}
  PageBuffer(size_t size, bool purgeable);
  virtual ~PageBuffer();
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;

  // Sizes of at least 4 pages, where page-granular allocation wastes little.
  static bool is_worthwhile(size_t size);

  void* address() const { return address_; }
  size_t size() const { return size_; }
  size_t rounded_size() const { return rounded_size_; }

 private:
  size_t size_;
  size_t rounded_size_;
  void* address_ = nullptr;
};

// Pages that the kernel may take back while they are volatile (MADV_FREE).
// The contents may be used only while the buffer is non-volatile.
class PurgeablePageBuffer : public PageBuffer {
 public:
  enum State : uint8_t { non_volatile = 0, volatile_ = 1, emptied = 2 };

  // Priority 2 marks the contents most worth keeping, 1 less so, others least.
  // (Linux reclaims volatile pages without regard to it.)
  PurgeablePageBuffer(size_t size, uint8_t priority);

  // To volatile: always true (already volatile or emptied: nothing happens).
  // To non-volatile: true when the contents survived; false when the kernel
  // reclaimed any page, and for every later call: the owner regenerates.
  bool set_volatile(bool make_volatile);

  uint8_t priority() const { return priority_; }
  State state() const { return state_; }

 private:
  uint8_t priority_;
  State state_ = non_volatile;
  // Each page's first word, kept aside while a mark of survival stands in it.
  std::vector<uint64_t> first_words_;
};

}  // namespace veltrix::utility
