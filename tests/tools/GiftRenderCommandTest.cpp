// The gift demos of `qor ui-render` against their goldens.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "tests/tools/UiRenderGoldens.h"

namespace {

TEST(GiftRenderCommand, ThePostToSheetOfAPackAndAGiftMatchesItsGoldens) {
  // The first name in each row is the golden, the second the arguments that draw it. Each pairing
  // of pack or gift with one of the networks appears once, the phone rows without --dark and the
  // iPad rows with it.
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
  // The first row names two networks, the second no kind, the third two kinds. Each message is a
  // fragment looked for anywhere in the output, so the text around it may change.
  const std::pair<const char*, const char*> cases[] = {{"--pack --network --weibo", "--weibo does not go with --network"},
                                                       {"--network", "one of --pack and --gift"},
                                                       {"--pack --gift --weibo", "--gift does not go with --pack"}};
  for (const auto& [flags, message] : cases) {
    std::string output;
    // A non-zero status is enough here; the exact number is not pinned.
    EXPECT_NE(runCommand(qorExecutable() + " ui-render gift-post-to " + dir.file("x.png") + " " + flags, &output, true), 0)
        << flags;
    EXPECT_NE(output.find(message), std::string::npos) << output;
  }
}

}  // namespace
