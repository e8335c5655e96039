#include "foundation/ZKHandoffLock.h"

#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

// Each lock at the start of its own cache line, so unrelated stripes never contend
// for one line.
struct alignas(64) StripedSlot {
  ZKHandoffLock lock{0};
};
StripedSlot gStripedHandoffLocks[64];
static_assert(sizeof(gStripedHandoffLocks) == 4096);

// Linux has no directed yield with priority depression. Yielding is the closest
// "let the owner run"; the wait option sleeps for the time asked. An owner value
// that names no thread of this process (1, or an exited thread) fails like an
// invalid port, which sends the caller through the plain yield.
int systemSwitchTo(uint32_t owner, int option, unsigned milliseconds) {
  if (::syscall(SYS_tgkill, ::getpid(), static_cast<pid_t>(owner), 0) != 0) return -1;
  if (option == kZKThreadSwitchWaitLocked || option == kZKThreadSwitchWait) {
    timespec pause{0, static_cast<long>(milliseconds) * 1000000L};
    ::nanosleep(&pause, nullptr);
  } else {
    ::sched_yield();
  }
  return 0;
}

void systemYield() { ::sched_yield(); }

const ZKHandoffLockYieldHooks kSystemHooks{systemSwitchTo, systemYield};
std::atomic<const ZKHandoffLockYieldHooks*> gHooks{&kSystemHooks};

}  // namespace

uint32_t ZKHandoffLockCurrentOwnerValue() {
  thread_local const uint32_t owner =
      ZKHandoffLockOwnerValueForThreadId(static_cast<uint32_t>(::syscall(SYS_gettid)));
  return owner;
}

void ZKHandoffLockSetYieldHooks(const ZKHandoffLockYieldHooks* hooks) {
  gHooks.store(hooks ? hooks : &kSystemHooks, std::memory_order_release);
}

void ZKHandoffLockLockSlow(ZKHandoffLock* lock) {
  const uint32_t owner = ZKHandoffLockCurrentOwnerValue();
  const ZKHandoffLockYieldHooks* hooks = gHooks.load(std::memory_order_acquire);
  int32_t contention = -100;
  for (;;) {
    uint32_t holder = lock->load(std::memory_order_acquire);
    if (holder == 0) {
      uint32_t expected = 0;
      if (lock->compare_exchange_strong(expected, owner, std::memory_order_acquire, std::memory_order_relaxed))
        return;
      continue;
    }
    // One wait after 100 depressed yields gives a descheduled owner a real chance to run.
    int option = contention == 0 ? kZKThreadSwitchWaitLocked : kZKThreadSwitchDepressLocked;
    if (contention <= 0) ++contention;  // k reads 0 once; it need not count further
    int result = hooks->switchTo(holder, option, 1);
    if (result == kZKThreadSwitchUnknownOption) {
      int fallback = option == kZKThreadSwitchWaitLocked ? kZKThreadSwitchWait : kZKThreadSwitchDepress;
      result = hooks->switchTo(holder, fallback, 1);
    }
    if (result != 0) hooks->yield();
  }
}

ZKHandoffLock* ZKHandoffLockForObject(const void* object) {
  return &gStripedHandoffLocks[ZKStripedHandoffLockIndex(reinterpret_cast<uintptr_t>(object))].lock;
}
