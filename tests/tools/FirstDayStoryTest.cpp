// `qor app` on resources/sample/first-day.txt: a newcomer's first day, from
// the welcome screen through the store, a purchase, reading, notes, Mine, a
// gift bought, a feedback and the settings to signing out, on a phone and a
// tablet. Each of its scenes plays in a new home against a `qor serve` of the
// test's own, from what the scenes before it leave, made with `qor`.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/PictureGolden.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"
#include "tests/tools/TourScene.h"
#include "tests/tools/WarningLines.h"

namespace fs = std::filesystem;

namespace {

// The steps not held to goldens: the notes, and the tablet's share sheet over
// the note's card, carry the time the note was written at; the settings show
// the size of the user's files, which varies by a kilobyte.
const std::vector<std::string> kUnsteadySteps = {"14-notes", "15-share", "21-settings"};

class FirstDayStoryTest : public ::testing::TestWithParam<const char*> {
 protected:
  // The scene's server, its requests logged, with `options`.
  void serve(std::vector<std::string> options) {
    options.insert(options.begin(), {"--request-log", logs_.file("requests.log")});
    home_ = std::make_unique<ServedHome>(options);
    ASSERT_TRUE(home_->started()) << home_->serve().text();
  }

  // "newreader" signed in, a ¥30 voucher paid, the sample book bought with it
  // and on the device.
  void boughtTheBook() {
    writeTextFile(files_.file("password"), "fixture-pass-5\n");
    std::vector<std::string> commands = {"login --user newreader --password-stdin < " + files_.file("password"),
                                         "credits --pay credit.30", "buy 1", "download 1"};
    for (const std::string& command : commands) {
      int status = -1;
      const std::string out = runQor(command, &status);
      ASSERT_EQ(status, 0) << "qor " << command << "\n" << out;
    }
  }

  // Plays the scene; each of `steps` is shot and printed, and nothing is said
  // at warning level or worse.
  void play(const std::string& scene, std::initializer_list<const char*> steps) {
    const std::string script = tourScene("/resources/sample/first-day.txt", scene, files_);
    ASSERT_FALSE(script.empty()) << "no scene " << scene;
    const int status = runCommand("cd " + sourceDir() + " && scripts/with-display " + qorExecutable() +
                                      " app --seed 1 --device " + GetParam() + " --shots " + pictures_.path() +
                                      " --script " + script + " 2>&1",
                                  &out_, true);
    ASSERT_EQ(status, 0) << out_;
    for (const char* step : steps) {
      const std::string line = std::string(step) + ".png: ";
      EXPECT_NE(out_.find(line), std::string::npos) << line << "\n" << out_;
      steps_.push_back(step);
    }
    EXPECT_EQ(out_.find("LXPlaceholderViewController"), std::string::npos) << out_;
    EXPECT_EQ(warningLines(out_), std::vector<std::string>{});
  }

  void expectAnswers(std::initializer_list<const char*> answers) const {
    for (const char* answer : answers) EXPECT_NE(out_.find(answer), std::string::npos) << answer << "\n" << out_;
  }

  // The requests of the scene's server whose line starts with `start`, each up to its body.
  std::vector<std::string> requests(const std::string& start) const {
    std::vector<std::string> found;
    std::istringstream lines(readTextFile(logs_.file("requests.log")));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(start, 0) == 0) found.push_back(line.substr(0, line.find(" body ")));
    return found;
  }
  std::string requestLog() const { return readTextFile(logs_.file("requests.log")); }

  void expectGoldens() const {
    for (const std::string& step : steps_) {
      if (std::find(kUnsteadySteps.begin(), kUnsteadySteps.end(), step) != kUnsteadySteps.end()) continue;
      expectPictureMatchesGolden(pictures_.file(step + ".png"), "app/first-day/" + step + "-" + GetParam() + ".png");
    }
  }

  const ServedHome& home() const { return *home_; }

 private:
  TempDir pictures_, logs_, files_;
  std::unique_ptr<ServedHome> home_;
  std::string out_;
  std::vector<std::string> steps_;
};

// Signed in on the app's own screen, the book found in the store, short of
// credits, topped up, bought and downloading on the shelf.
TEST_P(FirstDayStoryTest, SignsInFindsTheBookTopsUpBuysItAndDownloadsIt) {
  // Each package stalls once part-way, long enough for the shelf's shot.
  ASSERT_NO_FATAL_FAILURE(serve({"--hold-package-after", "30000", "--hold-seconds", "30"}));
  ASSERT_NO_FATAL_FAILURE(play("arrival", {"01-welcome", "02-sign-in", "03-store", "04-search", "05-profile",
                                           "06-purchase", "07-topup", "08-shelf"}));
  expectAnswers({"await \"Not enough credits: top up\"", "expect \"Purchased\"", "expect \"35%\""});
  EXPECT_NE(requestLog().find("/cdn/packages/1/"), std::string::npos) << requestLog();
  // The book's voucher was deposited once, and the book bought with it.
  EXPECT_EQ(requests("POST /api/v2/credit/deposit "),
            std::vector<std::string>{"POST /api/v2/credit/deposit 200 user 1005 token #1"})
      << requestLog();
  EXPECT_EQ(requests("POST /api/v2/credit/purchase/").size(), 1u) << requestLog();
  expectGoldens();
}

// The book opened from the shelf: underlined, noted, bookmarked, its notes
// listed and the note's card shared, then closed.
TEST_P(FirstDayStoryTest, ReadsUnderlinesNotesBookmarksAndSharesAPassage) {
  // No coupon give-away over the first launch.
  ASSERT_NO_FATAL_FAILURE(serve({"--fail", "POST popup_coupon=200 {}"}));
  ASSERT_NO_FATAL_FAILURE(boughtTheBook());
  ASSERT_NO_FATAL_FAILURE(play("reading", {"09-reader-intro", "10-page", "11-underline", "12-note", "13-bookmark",
                                           "14-notes", "15-share"}));
  expectAnswers({"pull: bookmarked", "tap \"Share\": UIButton"});
  expectGoldens();
}

// Mine's balance and library, the book given with a message of the reader's
// own, the coupons, a feedback sent, the settings and signing out.
TEST_P(FirstDayStoryTest, VisitsMineGivesTheBookWritesAFeedbackAndSignsOut) {
  ASSERT_NO_FATAL_FAILURE(serve({"--fail", "POST popup_coupon=200 {}"}));
  ASSERT_NO_FATAL_FAILURE(boughtTheBook());
  ASSERT_NO_FATAL_FAILURE(play("mine", {"16-mine", "17-purchased", "18-gift", "19-coupons", "20-feedback",
                                        "21-settings", "22-signed-out"}));
  // The balance the voucher and the book left; the gift's message written,
  // paid from it and bought as a pack; the coupons listed; signed out.
  expectAnswers({"page: [\"newreader\",\"27.01\",1]", "page: \"Happy birthday, and happy reading!\"",
                 "page: [\"The Harbour and the Garden\",\"1 copy, 0 taken\",\"Happy birthday, and happy reading!\"]",
                 "page: [\"2 available\",2]", "22-signed-out.png: welcome, user 0"});
  EXPECT_NE(requestLog().find("POST /api/v2/feedback_ng"), std::string::npos) << requestLog();
  // The gift was bought once, with its message.
  EXPECT_EQ(requests("POST /api/v2/credit/purchase_gift ").size(), 1u) << requestLog();
  // The purchase names the price shown and itself with a key of its own, a UUID.
  const std::string bought = "POST /api/v2/credit/purchase_gift 200 user 1005 token #1 body "
                             R"({"amount":1299,"message":"Happy birthday, and happy reading!","quantity":1,"request_key":")";
  const size_t line = requestLog().find(bought);
  ASSERT_NE(line, std::string::npos) << requestLog();
  EXPECT_EQ(requestLog().compare(line + bought.size() + 36, 18, R"(","works_id":"1"})" "\n"), 0) << requestLog();
  // Signing out took the user's shelf, books and caches with it.
  for (const char* users : {"Documents/users", "Library/Caches/com.halvik.Qor/users"}) {
    const fs::path dir = fs::path(home().home().path()) / users;
    EXPECT_TRUE(!fs::exists(dir) || fs::is_empty(dir)) << dir;
  }
  expectGoldens();
}

INSTANTIATE_TEST_SUITE_P(Devices, FirstDayStoryTest, ::testing::Values("iphone-4.7", "ipad"),
                         [](const auto& info) { return std::string(info.param) == "ipad" ? "ipad" : "iphone"; });

}  // namespace
