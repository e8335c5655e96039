// `qor app` sharing a passage as an anonymous reader, one process per device
// against a `qor serve` of the test's own: the selection menu's share, Halvik's
// sign-in prompt, the sign-in that takes the bought book along to the account, the
// compose sheet over the reader and the post made as the account.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ParamName.h"
#include "tests/support/PictureGolden.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace {

class SharePassageOnDevice : public ::testing::TestWithParam<const char*> {};

TEST_P(SharePassageOnDevice, HalvikAsksToSignInAndComposesThePassageAfterIt) {
  const std::string profile = GetParam();
  TempDir pictures, logs;
  // No coupon give-away after the sign-in: its late arrival would take the
  // taps meant for the sheet.
  ServedHome home{{"--request-log", logs.file("requests.log"), "--fail", "POST popup_coupon=200 {}"}};
  ASSERT_TRUE(home.started()) << home.serve().text();
  int status = -1;
  std::string out = runQor("login --anonymous", &status);
  ASSERT_EQ(status, 0) << out;
  // The anonymous reader buys the sample book with a top-up of its own: the
  // server gives a book whole only to its owner.
  for (const char* step : {"credits --pay credit.30", "api POST credit/purchase/1"}) {
    out = runQor(step, &status);
    ASSERT_EQ(status, 0) << step << "\n" << out;
  }
  out = runQor("download 1", &status);
  ASSERT_EQ(status, 0) << out;
  status = runCommand(sourceDir() + "/scripts/with-display " + qorExecutable() + " app --seed 1 --device " + profile +
                          " --shots " + pictures.path() + " --script " + sourceDir() +
                          "/tests/fixtures/app/share-passage.txt 2>&1",
                      &out, true);
  ASSERT_EQ(status, 0) << out;
  for (const char* answer : {"tap \"Share\": _LXReaderSelectionMenuItemRecommendButton ",
                             "share-passage-sign-in.png: tabs, user 9", "share-passage-compose.png: tabs, user 1001"})
    EXPECT_NE(out.find(answer), std::string::npos) << answer << "\n" << out;
  // The book moved to the account's home, and the passage went out as the account.
  EXPECT_TRUE(std::filesystem::exists(home.home().path() + "/Documents/users/1001/publications/works_1/manifest"));
  std::vector<std::string> posts;
  std::ifstream log(logs.file("requests.log"));
  for (std::string line; std::getline(log, line);)
    if (line.rfind("POST /api/v2/works/1/share_piece ", 0) == 0) posts.push_back(line);
  ASSERT_EQ(posts.size(), 1u) << out;
  EXPECT_EQ(posts[0].rfind("POST /api/v2/works/1/share_piece 200 user 1001 ", 0), 0u) << posts[0];
  EXPECT_NE(posts[0].find(R"("text":"Shared before I had an account.","tweet_to_broadcast":1,"tweet_to_weibo":0)"),
            std::string::npos)
      << posts[0];
  for (const char* shot : {"share-passage-sign-in", "share-passage-compose", "share-passage-sent"})
    expectPictureMatchesGolden(pictures.file(std::string(shot) + ".png"),
                               std::string("app/") + shot + "-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, SharePassageOnDevice, ::testing::Values("iphone-4.7", "ipad"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return deviceTestName(info.param);
                         });

}  // namespace
