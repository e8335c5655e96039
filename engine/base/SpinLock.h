#pragma once

#include <atomic>
#include <cstdint>

namespace veltrix::utility {

// The engine's lock for short critical sections (caches, fonts, entities, the
// regular-expression engine, small pools): one word, 0 when free and all ones
// when held. Not re-entrant. Satisfies BasicLockable, so std::lock_guard works.
class SpinLock {
 public:
  SpinLock() = default;
  SpinLock(const SpinLock&) = delete;
  SpinLock& operator=(const SpinLock&) = delete;

  void lock() {
    uint64_t expected = 0;
    if (word_.compare_exchange_weak(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed)) return;
    lock_contended();
  }
  bool try_lock() {
    uint64_t expected = 0;
    return word_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed);
  }
  void unlock() { word_.store(0, std::memory_order_release); }

 private:
  static constexpr uint64_t kHeld = ~uint64_t{0};
  // Spins with a processor hint and gives the processor away every 128 attempts.
  void lock_contended();

  std::atomic<uint64_t> word_{0};
};

}  // namespace veltrix::utility
