#include <gtest/gtest.h>

#include "platform/dispatch/PumpMain.h"
#include "platform/dispatch/ThreadPool.h"

// Lets the pool's jobs finish after the last test, before the process exits:
// static objects are destroyed at exit, and a job still running (a cover
// loading, page counts building) would read them as they go. Jobs may hop to
// the main queue on their way out, so the main run loop turns meanwhile.
namespace {

class SettleThePool : public ::testing::Environment {
 public:
  void TearDown() override {
    pumpMainUntil([] { return ThreadPool::shared().busyJobCount() == 0; }, 30);
  }
};

[[maybe_unused]] const ::testing::Environment* const kSettle =
    ::testing::AddGlobalTestEnvironment(new SettleThePool);

}  // namespace
