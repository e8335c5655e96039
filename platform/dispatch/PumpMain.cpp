#include "platform/dispatch/PumpMain.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/dispatch/MainThread.h"

namespace {

void requireMainThread(const char* caller) {
  if (isMainThread()) return;
  std::fprintf(stderr, "%s must be called on the main thread\n", caller);
  std::abort();
}

// Turns that keep finding work forever (a block that performs itself) stop here.
constexpr int kMaxIdleTurns = 100000;
constexpr double kConditionPollSeconds = 0.001;
// ThreadSanitizer runs the same work several times slower: an allowance sized for
// the other builds would give up on work that is still going.
#if defined(__SANITIZE_THREAD__)
constexpr double kAllowanceScale = 4.0;
#else
constexpr double kAllowanceScale = 1.0;
#endif

}  // namespace

bool pumpMainUntil(const std::function<bool()>& condition, double wallSecondsCap, const RunLoopMode& mode) {
  requireMainThread("pumpMainUntil");
  using Steady = std::chrono::steady_clock;
  const std::chrono::duration<double> allowance(wallSecondsCap * kAllowanceScale);
  auto deadline = Steady::now() + std::chrono::duration_cast<Steady::duration>(allowance);
  auto loop = RunLoop::main();
  for (;;) {
    if (condition()) return true;
    auto now = Steady::now();
    if (now >= deadline) return condition();
    double left = std::chrono::duration<double>(deadline - now).count();
    // Conditions set on other threads wake nobody, so the loop looks again soon.
    loop->runOnce(mode, std::min(left, kConditionPollSeconds));
  }
}

int pumpMainUntilIdle(const RunLoopMode& mode) {
  requireMainThread("pumpMainUntilIdle");
  auto loop = RunLoop::main();
  int turns = 0;
  while (turns < kMaxIdleTurns && loop->runOnce(mode, 0)) ++turns;
  return turns;
}
