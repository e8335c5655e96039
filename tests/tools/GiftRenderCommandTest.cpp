// The gift demos of `qor ui-render` against their goldens.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "tests/tools/UiRenderGoldens.h"

namespace {

TEST(GiftRenderCommand, ThePostToSheetOfAPackAndAGiftMatchesItsGoldens) {
  const UiRenderGolden renders[] = {
      {"gift-post-to-pack-network-iphone-4.7.png", "gift-post-to OUT --device iphone-4.7 --pack --network"},
      {"gift-post-to-gift-weibo-iphone-4.7.png", "gift-post-to OUT --device iphone-4.7 --gift --weibo"},
      {"gift-post-to-pack-weibo-dark-ipad.png", "gift-post-to OUT --device ipad --pack --weibo --dark"},
      {"gift-post-to-gift-network-dark-ipad.png", "gift-post-to OUT --device ipad --gift --network --dark"},
  };
  expectUiRendersMatchGoldens(renders);
}

TEST(GiftRenderCommand, ThePostToSheetNeedsOneKindAndOneNetwork) {
  TempDir dir;
  for (const char* flags : {"--pack --network --weibo", "--network", "--pack --gift --weibo"}) {
    std::string output;
    EXPECT_NE(runCommand(qorExecutable() + " ui-render gift-post-to " + dir.file("x.png") + " " + flags, &output, true), 0)
        << flags;
    EXPECT_NE(output.find("one of --pack and --gift"), std::string::npos) << output;
  }
}

}  // namespace
