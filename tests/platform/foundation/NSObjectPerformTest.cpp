#include "platform/foundation/NSObjectPerform.h"

#include <gtest/gtest.h>

#include "platform/dispatch/PumpMain.h"

namespace {

TEST(NSObjectPerformTest, PerformsRunOnTheNextTurnAndCancellingTakesBackOnlyTheirOwn) {
  auto target = std::make_shared<NSObject>();
  auto other = std::make_shared<NSObject>();
  std::vector<std::string> ran;
  NSObjectPerformSelectorAfterDelay(target, "reloadData", 0, [&] { ran.push_back("first"); });
  NSObjectPerformSelectorAfterDelay(target, "reloadData", 0, [&] { ran.push_back("second"); });
  NSObjectPerformSelectorAfterDelay(target, "layout", 0, [&] { ran.push_back("layout"); });
  NSObjectPerformSelectorAfterDelay(other, "reloadData", 0, [&] { ran.push_back("other"); });
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(NSObjectNumberOfPendingPerformRequests(target.get(), "reloadData"), 2u);
  NSObjectCancelPreviousPerformRequests(target.get(), "reloadData");
  NSObjectPerformSelectorAfterDelay(target, "reloadData", 0, [&] { ran.push_back("third"); });
  pumpMainUntilIdle();
  std::sort(ran.begin(), ran.end());
  EXPECT_EQ(ran, (std::vector<std::string>{"layout", "other", "third"}));
  EXPECT_EQ(NSObjectNumberOfPendingPerformRequests(target.get(), "reloadData"), 0u);
  // Cancelling what already ran, or nothing, is harmless.
  NSObjectCancelPreviousPerformRequests(target.get(), "reloadData");
}

}  // namespace
