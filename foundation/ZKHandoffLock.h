#pragma once

#include <atomic>
#include <cstdint>

// The kit's lock for short critical sections: one 32-bit word, 0 when free, else
// the owner thread's id (1 if that id reads 0, so a held word is never 0). A free
// lock costs one compare-and-swap to take and one store to release; a thread that
// finds it held hands its processor to the owner instead of sleeping on a kernel
// object. Not re-entrant, not fair, no try-lock.
using ZKHandoffLock = std::atomic<uint32_t>;

// The owner value for a thread id: the id itself, or 1 for id 0.
constexpr uint32_t ZKHandoffLockOwnerValueForThreadId(uint32_t threadId) { return threadId ? threadId : 1; }
// The calling thread's owner value (its kernel thread id, cached per thread).
uint32_t ZKHandoffLockCurrentOwnerValue();

// The contended path, shared by every lock; returns with the lock held.
void ZKHandoffLockLockSlow(ZKHandoffLock* lock);

inline void ZKHandoffLockLock(ZKHandoffLock* lock) {
  uint32_t expected = 0;
  if (lock->compare_exchange_strong(expected, ZKHandoffLockCurrentOwnerValue(), std::memory_order_acquire,
                                    std::memory_order_relaxed))
    return;
  ZKHandoffLockLockSlow(lock);
}

inline void ZKHandoffLockUnlock(ZKHandoffLock* lock) { lock->store(0, std::memory_order_release); }

// One of 64 shared locks, picked by the object's address alone:
// ((address >> 4) ^ (address >> 9)) & 63. Unrelated objects may share one, so a
// holder of a striped lock takes no second striped lock.
ZKHandoffLock* ZKHandoffLockForObject(const void* object);
// The slot index ZKHandoffLockForObject uses for an address.
constexpr unsigned ZKStripedHandoffLockIndex(uintptr_t address) {
  return static_cast<unsigned>(((address >> 4) ^ (address >> 9)) & 63);
}

// Holds a handoff lock for the life of the guard.
class ZKHandoffLockGuard {
 public:
  explicit ZKHandoffLockGuard(ZKHandoffLock* lock) : lock_(lock) { ZKHandoffLockLock(lock_); }
  explicit ZKHandoffLockGuard(ZKHandoffLock& lock) : ZKHandoffLockGuard(&lock) {}
  ~ZKHandoffLockGuard() { ZKHandoffLockUnlock(lock_); }
  ZKHandoffLockGuard(const ZKHandoffLockGuard&) = delete;
  ZKHandoffLockGuard& operator=(const ZKHandoffLockGuard&) = delete;

 private:
  ZKHandoffLock* lock_;
};

// The slow path's two ways of giving up the processor. switchTo(owner, option,
// milliseconds) yields to the owner thread and answers 0 on success,
// kZKThreadSwitchUnknownOption when it does not know the option, any other value
// on failure; yield() is the plain yield after a failed switch.
inline constexpr int kZKThreadSwitchDepressLocked = 4;  // yield to the owner for a while
inline constexpr int kZKThreadSwitchWaitLocked = 5;     // sleep a while, once per wait
inline constexpr int kZKThreadSwitchDepress = 1;        // fallbacks of the two above
inline constexpr int kZKThreadSwitchWait = 2;
inline constexpr int kZKThreadSwitchUnknownOption = 4;
struct ZKHandoffLockYieldHooks {
  int (*switchTo)(uint32_t owner, int option, unsigned milliseconds);
  void (*yield)();
};
// Replaces the slow path's yields (tests); nullptr restores the system's.
void ZKHandoffLockSetYieldHooks(const ZKHandoffLockYieldHooks* hooks);
