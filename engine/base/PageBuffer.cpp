#include "engine/base/PageBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

namespace veltrix::utility {

namespace {

size_t page_size() {
  static const size_t size = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

// A page the kernel reclaims comes back as zeros, so a nonzero mark in each
// page's first word tells kept from lost by the contents alone.
constexpr uint64_t kKeptMark = 0x6b65707420706167ULL;

uint64_t* page_word(void* address, size_t page, size_t index) {
  return reinterpret_cast<uint64_t*>(static_cast<unsigned char*>(address) + index * page);
}

}  // namespace

size_t page_round(size_t size) {
  size_t page = page_size();
  return (size + page - 1) / page * page;
}

PageBuffer::PageBuffer(size_t size, bool /*purgeable*/) : size_(size), rounded_size_(page_round(size)) {
  if (rounded_size_ == 0) return;
  void* address = ::mmap(nullptr, rounded_size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (address != MAP_FAILED) address_ = address;
}

PageBuffer::~PageBuffer() {
  if (address_) ::munmap(address_, rounded_size_);
}

bool PageBuffer::is_worthwhile(size_t size) { return size >= 4 * page_size(); }

PurgeablePageBuffer::PurgeablePageBuffer(size_t size, uint8_t priority)
    : PageBuffer(size, true), priority_(priority), first_words_(address() ? rounded_size() / page_size() : 0) {}

bool PurgeablePageBuffer::set_volatile(bool make_volatile) {
  const size_t page = page_size();
  if (make_volatile) {
    if (state_ != non_volatile) return true;
    if (!address()) {
      state_ = emptied;
      return true;
    }
    for (size_t i = 0; i < first_words_.size(); ++i) {
      uint64_t* word = page_word(address(), page, i);
      first_words_[i] = *word;
      *word = kKeptMark;
    }
    state_ = ::madvise(address(), rounded_size(), MADV_FREE) == 0 ? volatile_ : emptied;
    return true;
  }
  if (state_ == non_volatile) return true;
  if (state_ == emptied) return false;
  // Each page is tested and taken back from the lazy free in one atomic step: a
  // write dirties the page, which the kernel then keeps, and a page it took
  // before faults in as zeros, so the exchange fails. Every page is taken back
  // even after a loss, so that none stays volatile under the owner.
  bool kept = true;
  for (size_t i = 0; i < first_words_.size(); ++i) {
    uint64_t expected = kKeptMark;
    if (!__atomic_compare_exchange_n(page_word(address(), page, i), &expected, first_words_[i], false,
                                     __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
      kept = false;
    }
  }
  state_ = kept ? non_volatile : emptied;
  return kept;
}

}  // namespace veltrix::utility
