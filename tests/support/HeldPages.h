#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstddef>

// Pages the kernel may not take back while this lives (mlock): what a test of
// purgeable memory needs to see contents survive, which the kernel otherwise
// never promises. held() is false where locking memory is not allowed; the
// test then skips.
class HeldPages {
 public:
  HeldPages(void* address, size_t size) : address_(address), size_(size), held_(::mlock(address, size) == 0) {}
  ~HeldPages() {
    if (held_) ::munlock(address_, size_);
  }
  HeldPages(const HeldPages&) = delete;
  HeldPages& operator=(const HeldPages&) = delete;

  bool held() const { return held_; }

 private:
  void* address_;
  size_t size_;
  bool held_;
};

#define QOR_HOLD_PAGES(name, address, size)                                         \
  HeldPages name(address, size);                                                    \
  if (!name.held()) GTEST_SKIP() << "memory cannot be locked here (RLIMIT_MEMLOCK)"
