// `qor app` on the gift screens: the gift note of an event, its message
// composer, the purchase's confirmation, the new pack's page, its share sheet
// and its post-to sheets (the maker's network, then Weibo, bound on the way),
// a received gift's page, its sheet and its post-to sheets, the gift lists'
// two tabs and their collapsed tab control, a note whose event fails, and a
// gift taken by an account just made on the registration page, against a
// `qor serve` of the test's own.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/PictureGolden.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace {

class GiftAppCommandTest : public ::testing::TestWithParam<const char*> {};

TEST_P(GiftAppCommandTest, AGiftIsWrittenBoughtAndSent) {
  const std::string profile = GetParam();
  TempDir pictures, logs;
  ServedHome home{{"--request-log", logs.file("requests.log")}};
  ASSERT_TRUE(home.started());
  std::string out;
  const int status = runCommand("cd " + sourceDir() + " && " + sourceDir() + "/scripts/with-display " +
                                    qorExecutable() + " app --seed 1 --device " + profile + " --shots " +
                                    pictures.path() + " --script " + sourceDir() + "/tests/fixtures/app/gift.txt 2>&1",
                                &out, true);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out.find("LXPlaceholderViewController"), std::string::npos) << out;
  EXPECT_NE(out.find("page: [\"The Harbour and the Garden\",\"10 copies left to give\"]"), std::string::npos) << out;
  EXPECT_NE(out.find("page: \"Happy birthday, and happy reading!\""), std::string::npos) << out;
  // The new pack's recipients: nobody has taken a copy yet.
  EXPECT_NE(out.find("page: [\"The Harbour and the Garden\",0]"), std::string::npos) << out;
  // The received gift's page, rendered from the server's gift.
  EXPECT_NE(out.find("page: \"A gift from Giver 1\""), std::string::npos) << out;
  // The lists: twelve received gifts of thirty, the new pack over the five older ones.
  EXPECT_NE(out.find("page: [\"received\",12]"), std::string::npos) << out;
  EXPECT_NE(out.find("page: [\"sent\",6]"), std::string::npos) << out;
  // The pack's post reached the server.
  const std::string requests = readTextFile(logs.file("requests.log"));
  EXPECT_NE(requests.find("POST /api/v2/gifts/packs/"), std::string::npos) << requests;
  // Both Weibo posts, the pack's and the gift's, carry the token the binding
  // brought (the log keeps it redacted).
  EXPECT_NE(out.find("weibo-authorize: "), std::string::npos) << out;
  // The gift's id takes a copy, so the log keeps it redacted too.
  EXPECT_NE(requests.find("POST /api/v2/gifts/<redacted>/rec"), std::string::npos) << requests;
  EXPECT_EQ(requests.find("0f3e99aa-0001"), std::string::npos) << requests;
  size_t weiboPosts = 0;
  std::istringstream lines(requests);
  for (std::string line; std::getline(lines, line);)
    if (line.find("/rec ") != std::string::npos && line.find("\"tweet_to_weibo\":true") != std::string::npos &&
        line.find("\"weibo_access_token\":\"***\"") != std::string::npos)
      ++weiboPosts;
  EXPECT_EQ(weiboPosts, 2u) << requests;
  for (const char* shot : {"gift-note", "gift-composer", "gift-note-message", "gift-buy-alert", "gift-pack",
                           "gift-share-sheet", "gift-post-to", "gift-post-to-weibo", "gift-page", "gift-page-share-sheet",
                           "gift-page-post-to", "gift-page-post-to-weibo",
                           "gift-list-received", "gift-list-sent", "gift-list-collapsed", "gift-error"})
    expectPictureMatchesGolden(pictures.file(std::string(shot) + ".png"),
                               "app/" + std::string(shot) + "-" + profile + ".png");
}

// However the account came to be, the library the gift page links to lists
// the copy just taken: here one made on the registration page, whose tabs
// were built while that page was closing.
TEST(GiftAppCommandSignUpTest, ANewAccountFromTheSignUpPageFindsTheTakenGiftInItsLibrary) {
  TempDir pictures, logs;
  ServedHome home{{"--request-log", logs.file("requests.log")}};
  ASSERT_TRUE(home.started());
  std::string out;
  const int status = runCommand("cd " + sourceDir() + " && " + sourceDir() + "/scripts/with-display " +
                                    qorExecutable() + " app --seed 1 --device iphone-4.7 --shots " + pictures.path() +
                                    " --script " + sourceDir() + "/tests/fixtures/app/gift-sign-up.txt 2>&1",
                                &out, true);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("page: [\"The Harbour and the Garden\"]"), std::string::npos) << out;
  const std::string requests = readTextFile(logs.file("requests.log"));
  EXPECT_NE(requests.find("POST /app/register 200"), std::string::npos) << requests;
  EXPECT_NE(requests.find("GET /api/v2/works/library"), std::string::npos) << requests;
}

INSTANTIATE_TEST_SUITE_P(Devices, GiftAppCommandTest, ::testing::Values("iphone-4.7", "ipad"),
                         [](const auto& info) { return std::string(info.param) == "ipad" ? "ipad" : "iphone"; });

}  // namespace
