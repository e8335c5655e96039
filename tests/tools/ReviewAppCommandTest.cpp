// `qor app` on the review screens, one process per device against a `qor
// serve` of the test's own: the list of works 1 paged to its end, review 7
// with its first comments, voted useful, its share sheet and the network's
// compose sheet, the reply button's comment sheet, a 4-star review written
// from the list and the list with it first.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/PictureGolden.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace {

class ReviewsOnDevice : public ::testing::TestWithParam<const char*> {};

TEST_P(ReviewsOnDevice, ListsPagesOpensAReviewAndReplies) {
  const std::string profile = GetParam();
  TempDir pictures, logs;
  // No coupon give-away: it comes when its image does, and a tablet's tap to
  // send it away would land on the store's tabs when it came late.
  ServedHome home{{"--request-log", logs.file("requests.log"), "--fail", "POST popup_coupon=200 {}"}};
  ASSERT_TRUE(home.started()) << home.serve().text();
  int status = -1;
  runQor("login --user reader --password-stdin < " + home.password(), &status);
  ASSERT_EQ(status, 0);
  std::string out;
  status = runCommand(sourceDir() + "/scripts/with-display " + qorExecutable() + " app --seed 1 --device " + profile +
                          " --shots " + pictures.path() + " --script " + sourceDir() +
                          "/tests/fixtures/app/reviews.txt 2>&1",
                      &out, true);
  ASSERT_EQ(status, 0) << out;
  for (const char* answer :
       {"page: 20\npage: \"Write a review\"", "page: 45\n", "page: \"Reader 7\"\npage: 20\n",
        "await-page: true\npage: [\"Voted useful\",\"Useful 4 \u00b7 Comments 45\"]", "tap \"Share\": UIButton",
        "await \"140\"", "tap \"Reply\": LXReviewReplyButton", "type: 38 bytes", "await \"Comment posted\"",
        "await \"Review posted\"",
        "page: [\"\u2605\u2605\u2605\u2605\u2606\",\"The harbour chapters carry it; the rest drifts.\"]"})
    EXPECT_NE(out.find(answer), std::string::npos) << answer << "\n" << out;
  // What reached the server: the useful vote on review 7, no post of the
  // cancelled share, the review of four stars.
  const std::string requests = readTextFile(logs.file("requests.log"));
  const size_t vote = requests.find("PUT /api/v2/reviews/7/vote 200 ");
  ASSERT_NE(vote, std::string::npos) << requests;
  const std::string voteLine = requests.substr(vote, requests.find('\n', vote) - vote);
  EXPECT_NE(voteLine.find("body {\"is_useful\":1}"), std::string::npos) << voteLine;
  EXPECT_EQ(requests.find("/api/v2/reviews/7/rec"), std::string::npos) << requests;
  EXPECT_NE(requests.find("POST /api/v2/reviews 200"), std::string::npos) << requests;
  for (const char* shot :
       {"reviews-list", "review", "review-share-sheet", "review-share", "review-comment", "review-write", "review-mine"})
    expectPictureMatchesGolden(pictures.file(std::string(shot) + ".png"), "app/" + std::string(shot) + "-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, ReviewsOnDevice, ::testing::Values("iphone-4.7", "ipad"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "ipad" ? "tablet" : "phone";
                         });

}  // namespace
