/*
 * Checks that a failed condition logs a numbered stack and ends the process while a holding one
 * returns, using child processes for the calls that end.
 */
#include "engine/base/Fatal.h"

#include <gtest/gtest.h>

namespace {

__attribute__((noinline)) void violate_precondition(int value) { VELTRIX_CHECK(value > 0); }

}  // namespace

TEST(FatalDeathTest, LogsTheStackAndStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The header, then numbered frames: "1", padded to 4, image, address.
  EXPECT_DEATH(violate_precondition(0), "<Critical>: >>> stack backtrace\n.*<Critical>: 1    [^ ]* +0x[0-9a-f]+");
}

TEST(FatalDeathTest, AHoldingConditionGoesOn) {
  violate_precondition(1);
  SUCCEED();
}

TEST(FatalDeathTest, NothingIsLoggedWhenTheCountDoesNotExceedTheSkip) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Two frames with two skipped leave nothing, so even the header is missing and stderr holds just
  // "done".
  EXPECT_EXIT(
      {
        veltrix::utility::print_stack_backtrace(2, 2);
        std::fputs("done\n", stderr);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "^done\n$");
}
