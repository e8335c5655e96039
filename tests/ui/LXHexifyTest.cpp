/*
 * Checks that bytes become two upper-case hex digits each, leading zeros kept, and that one
 * recorded status bar height is read through separate controllers.
 */
#include "ui/LXHexify.h"

#include <gtest/gtest.h>

#include "platform/uikit/UIViewController.h"
#include "ui/controllers/LXStatusBar.h"

namespace {

TEST(LXHexifyTest, BytesBecomeUpperCaseDigitPairs) {
  const uint8_t bytes[] = {0x00, 0xAB, 0x10};
  EXPECT_EQ(lx_hexifiedString(Data(bytes, sizeof bytes)), "00AB10");
  EXPECT_EQ(lx_hexifiedString(Data()), "");
}

TEST(LXStatusBarTest, TheHeightIsZeroUntilRecordedAndSharedByEveryController) {
  auto a = std::make_shared<UIViewController>();
  auto b = std::make_shared<UIViewController>();
  EXPECT_EQ(lx_statusBarHeight(*a), 0);
  lx_setStatusBarHeight(20);
  EXPECT_EQ(lx_statusBarHeight(*a), 20);
  EXPECT_EQ(lx_statusBarHeight(*b), 20);
  // Puts the shared height back to 0 for later tests.
  lx_setStatusBarHeight(0);
}

}  // namespace
