// `qor app` on resources/sample/first-day.txt: a newcomer's first day, from
// the welcome screen to the book's notes, in a new home against a `qor serve` of
// the test's own, on a phone and a tablet.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/PictureGolden.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace fs = std::filesystem;

namespace {

// Every step's shot, in the story's order.
constexpr const char* kSteps[] = {"01-welcome", "02-sign-in",      "03-store", "04-search",    "05-profile",
                                  "06-purchase", "07-topup",       "08-shelf", "09-reader-intro", "10-page",
                                  "11-underline", "12-note",       "13-bookmark", "14-notes"};

// The steps held to goldens: the notes carry the day they were written on.
constexpr const char* kSteadySteps[] = {"01-welcome", "02-sign-in", "03-store",        "04-search", "05-profile",
                                        "06-purchase", "07-topup",  "08-shelf",        "09-reader-intro",
                                        "10-page",     "11-underline", "12-note",      "13-bookmark"};

class FirstDayStoryTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FirstDayStoryTest, PlaysEveryStepFromTheWelcomeScreenToTheBooksNotes) {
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
  // Short of credits, topped up, bought and downloaded; then underlined, noted and bookmarked.
  for (const char* answer : {"await \"Not enough credits: top up\"", "expect \"Purchased\"", "expect \"35%\"",
                             "pull: bookmarked"})
    EXPECT_NE(out.find(answer), std::string::npos) << answer << "\n" << out;
  const std::string requests = readTextFile(logs.file("requests.log"));
  EXPECT_NE(requests.find("/cdn/packages/1/"), std::string::npos) << requests;
  for (const char* step : kSteadySteps)
    expectPictureMatchesGolden(pictures.file(std::string(step) + ".png"),
                               "app/first-day/" + std::string(step) + "-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(Devices, FirstDayStoryTest, ::testing::Values("iphone-4.7", "ipad"),
                         [](const auto& info) { return std::string(info.param) == "ipad" ? "ipad" : "iphone"; });

}  // namespace
