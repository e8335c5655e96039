// `qor app` on resources/sample/first-day.txt: a newcomer's first day, from
// the welcome screen through the store, a purchase, reading, notes, Mine, a
// gift bought, a feedback and the settings to signing out, in a new home
// against a `qor serve` of the test's own, on a phone and a tablet.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/PictureGolden.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"
#include "tests/tools/WarningLines.h"

namespace fs = std::filesystem;

namespace {

// Every step's shot, in the story's order.
constexpr const char* kSteps[] = {
    "01-welcome", "02-sign-in", "03-store",  "04-search",    "05-profile", "06-purchase", "07-topup",   "08-shelf",
    "09-reader-intro", "10-page", "11-underline", "12-note", "13-bookmark", "14-notes", "15-share", "16-mine",
    "17-purchased", "18-gift", "19-coupons", "20-feedback", "21-settings", "22-signed-out"};

// The steps held to goldens. Not held: the notes, and the tablet's share sheet
// over the note's card, carry the time the note was written at; the settings
// show the size of the user's files, which varies by a kilobyte.
constexpr const char* kSteadySteps[] = {
    "01-welcome", "02-sign-in", "03-store",     "04-search", "05-profile", "06-purchase", "07-topup",
    "08-shelf",   "09-reader-intro", "10-page", "11-underline", "12-note", "13-bookmark", "16-mine",
    "17-purchased", "18-gift", "19-coupons",   "20-feedback", "22-signed-out"};

// What a normal first day may say at warning level or worse, a piece of each
// line with the reason it is no fault. None today: whatever the app, the
// engine or the layout solver says at that level is a fault to mend.
const std::vector<std::string> kExpectedWarnings = {};

class FirstDayStoryTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FirstDayStoryTest, PlaysEveryStepFromTheWelcomeScreenToSigningOut) {
  const std::string profile = GetParam();
  TempDir pictures, logs;
  // Each package stalls once part-way, long enough for the shelf's shot.
  ServedHome home{{"--request-log", logs.file("requests.log"), "--hold-package-after", "30000", "--hold-seconds", "30"}};
  ASSERT_TRUE(home.started()) << home.serve().text();
  std::string out;
  const int status = runCommand("cd " + sourceDir() + " && scripts/with-display " + qorExecutable() +
                                    " app --seed 1 --device " + profile + " --shots " + pictures.path() +
                                    " --script resources/sample/first-day.txt 2>&1",
                                &out, true);
  ASSERT_EQ(status, 0) << out;
  for (const char* step : kSteps) {
    const std::string line = std::string(step) + ".png: ";
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_TRUE(fs::exists(pictures.file(std::string(step) + ".png"))) << step;
  }
  // Short of credits, topped up, bought and downloaded; then underlined, noted
  // and bookmarked; the note's card shared, the balance spent, the gift's
  // message written, topped up for and bought as a pack; the coupons listed;
  // signed out at the end.
  for (const char* answer :
       {"await \"Not enough credits: top up\"", "expect \"Purchased\"", "expect \"35%\"", "pull: bookmarked",
        "tap \"Share\": UIButton", "page: [\"newreader\",\"27.01\",1]", "page: \"Happy birthday, and happy reading!\"",
        "page: [\"The Harbour and the Garden\",\"1 copy, 0 taken\",\"Happy birthday, and happy reading!\"]",
        "page: [\"2 available\",2]", "22-signed-out.png: welcome, user 0"})
    EXPECT_NE(out.find(answer), std::string::npos) << answer << "\n" << out;
  EXPECT_EQ(out.find("LXPlaceholderViewController"), std::string::npos) << out;
  // A normal day says nothing at warning level or worse beyond the expected.
  EXPECT_EQ(warningLines(out, kExpectedWarnings), std::vector<std::string>{});
  const std::string requests = readTextFile(logs.file("requests.log"));
  EXPECT_NE(requests.find("/cdn/packages/1/"), std::string::npos) << requests;
  EXPECT_NE(requests.find("POST /api/v2/feedback_ng"), std::string::npos) << requests;
  // The book's voucher was deposited once, and the gift was bought once, with
  // its message, from what it left.
  std::vector<std::string> paid;
  std::istringstream lines(requests);
  for (std::string line; std::getline(lines, line);)
    for (const char* path : {"POST /api/v2/credit/deposit ", "POST /api/v2/credit/purchase_gift "})
      if (line.rfind(path, 0) == 0) paid.push_back(line.substr(0, line.find(" body ")));
  const std::string deposit = "POST /api/v2/credit/deposit 200 user 1005 token #1";
  EXPECT_EQ(paid, std::vector<std::string>({deposit, "POST /api/v2/credit/purchase_gift 200 user 1005 token #1"}))
      << requests;
  EXPECT_NE(requests.find("POST /api/v2/credit/purchase_gift 200 user 1005 token #1 body "
                          R"({"message":"Happy birthday, and happy reading!","quantity":1,"works_id":"1"})"),
            std::string::npos)
      << requests;
  // Signing out took the user's shelf, books and caches with it.
  for (const char* users : {"Documents/users", "Library/Caches/com.halvik.Qor/users"}) {
    const fs::path dir = fs::path(home.home().path()) / users;
    EXPECT_TRUE(!fs::exists(dir) || fs::is_empty(dir)) << dir;
  }
  for (const char* step : kSteadySteps)
    expectPictureMatchesGolden(pictures.file(std::string(step) + ".png"),
                               "app/first-day/" + std::string(step) + "-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(Devices, FirstDayStoryTest, ::testing::Values("iphone-4.7", "ipad"),
                         [](const auto& info) { return std::string(info.param) == "ipad" ? "ipad" : "iphone"; });

}  // namespace
