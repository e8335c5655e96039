#include "engine/base/SpinLock.h"

#include <sched.h>

namespace veltrix::utility {

namespace {

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

void SpinLock::lock_contended() {
  for (unsigned attempts = 1;; ++attempts) {
    // Read before writing so that waiters share the cache line until it frees up.
    if (word_.load(std::memory_order_relaxed) == 0) {
      uint64_t expected = 0;
      if (word_.compare_exchange_weak(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed)) return;
    }
    cpu_relax();
    if (attempts % 128 == 0) sched_yield();
  }
}

}  // namespace veltrix::utility
