// `qor app` on the review screens, one process per device and scene against a
// `qor serve` of the scene's own, signed in as the reader: the list of works 1
// paged to its end; review 7 with its first comments, voted useful, its share
// sheet and the network's compose sheet, the reply button's comment sheet; a
// 4-star review written from the list and the list with it first.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ParamName.h"
#include "tests/support/PictureGolden.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace {

class ReviewsOnDevice : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // No coupon give-away: it comes when its image does, and a tablet's tap to
    // send it away would land on the store's tabs when it came late.
    home_ = std::make_unique<ServedHome>(
        std::vector<std::string>{"--request-log", logs_.file("requests.log"), "--fail", "POST popup_coupon=200 {}"});
    ASSERT_TRUE(home_->started()) << home_->serve().text();
    int status = -1;
    runQor("login --user reader --password-stdin < " + home_->password(), &status);
    ASSERT_EQ(status, 0);
  }

  // Plays tests/fixtures/app/SCRIPT; its output, the script's answers in it.
  std::string play(const std::string& script, std::initializer_list<const char*> answers) {
    std::string out;
    const int status = runCommand(sourceDir() + "/scripts/with-display " + qorExecutable() + " app --seed 1 --device " +
                                      GetParam() + " --shots " + pictures_.path() + " --script " + sourceDir() +
                                      "/tests/fixtures/app/" + script + " 2>&1",
                                  &out, true);
    EXPECT_EQ(status, 0) << out;
    for (const char* answer : answers) EXPECT_NE(out.find(answer), std::string::npos) << answer << "\n" << out;
    return out;
  }

  void expectShots(std::initializer_list<const char*> shots) {
    for (const char* shot : shots)
      expectPictureMatchesGolden(pictures_.file(std::string(shot) + ".png"),
                                 "app/" + std::string(shot) + "-" + GetParam() + ".png");
  }

  std::string requests() const { return readTextFile(logs_.file("requests.log")); }

 private:
  TempDir pictures_, logs_;
  std::unique_ptr<ServedHome> home_;
};

TEST_P(ReviewsOnDevice, ListsTheReviewsAndPagesToTheEnd) {
  play("reviews-list.txt", {"page: 20\npage: \"Write a review\"", "page: 45\n"});
  expectShots({"reviews-list"});
}

TEST_P(ReviewsOnDevice, OpensAReviewVotesSharesAndReplies) {
  play("reviews-review.txt",
       {"page: \"Reader 7\"\npage: 20\n", "await-page: true\npage: [\"Voted useful\",\"Useful 4 \u00b7 Comments 45\"]",
        "tap \"Share\": UIButton", "await \"140\"", "tap \"Reply\": LXReviewReplyButton", "type: 38 bytes",
        "await \"Comment posted\""});
  // What reached the server: the useful vote on review 7, no post of the
  // cancelled share.
  const std::string log = requests();
  const size_t vote = log.find("PUT /api/v2/reviews/7/vote 200 ");
  ASSERT_NE(vote, std::string::npos) << log;
  const std::string voteLine = log.substr(vote, log.find('\n', vote) - vote);
  EXPECT_NE(voteLine.find("body {\"is_useful\":1}"), std::string::npos) << voteLine;
  EXPECT_EQ(log.find("/api/v2/reviews/7/rec"), std::string::npos) << log;
  expectShots({"review", "review-share-sheet", "review-share", "review-comment"});
}

TEST_P(ReviewsOnDevice, WritesAReviewThatTheListPutsFirst) {
  play("reviews-write.txt",
       {"await \"Review posted\"",
        "page: [\"\u2605\u2605\u2605\u2605\u2606\",\"The harbour chapters carry it; the rest drifts.\"]"});
  EXPECT_NE(requests().find("POST /api/v2/reviews 200"), std::string::npos) << requests();
  expectShots({"review-write", "review-mine"});
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, ReviewsOnDevice, ::testing::Values("iphone-4.7", "ipad"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return deviceTestName(info.param);
                         });

}  // namespace
