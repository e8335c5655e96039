// `qor app` on resources/sample/gift-take.txt: a gift between two readers,
// given by "reader", taken by "second" from the pack's link and seen by the
// giver among the pack's recipients, in a new home against a `qor serve` of
// the test's own, on a phone and a tablet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/PictureGolden.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"
#include "tests/tools/WarningLines.h"

namespace {

constexpr const char* kGiftTakeSteps[] = {"01-pack", "02-gift", "03-taken", "04-purchased", "05-shelf", "06-recipients"};

class GiftTakeStoryTest : public ::testing::TestWithParam<const char*> {};

TEST_P(GiftTakeStoryTest, TheSecondReaderTakesTheCopyTheFirstGave) {
  const std::string profile = GetParam();
  TempDir pictures, logs;
  // The server's calendar is fixed, so that the recipient's date is the golden's.
  ServedHome home{{"--request-log", logs.file("requests.log"), "--date", "2026-12-16T12:00:00+0000"}};
  ASSERT_TRUE(home.started()) << home.serve().text();
  std::string out;
  const int status = runCommand("cd " + sourceDir() + " && scripts/with-display " + qorExecutable() +
                                    " app --seed 1 --device " + profile + " --shots " + pictures.path() +
                                    " --script resources/sample/gift-take.txt 2>&1",
                                &out, true);
  ASSERT_EQ(status, 0) << out;
  for (const char* step : kGiftTakeSteps) {
    const std::string line = std::string(step) + ".png: ";
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
  // A pack nobody took yet; the recipient's offer, taken; the book in the
  // recipient's library and on the shelf; the giver's one recipient.
  for (const char* answer :
       {"page: [\"The Harbour and the Garden\",0]", "page: [\"A gift from reader\",\"The Harbour and the Garden\"]",
        "page: \"You took this copy\"", "page: [\"The Harbour and the Garden\",\"A Serial Column\"]",
        "expect \"The Harbour and the Garden\": LXShelfItemCell",
        "page: [\"1 copy, 1 taken\",[\"second2026-12-16\"]]"})
    EXPECT_NE(out.find(answer), std::string::npos) << answer << "\n" << out;
  EXPECT_EQ(out.find("LXPlaceholderViewController"), std::string::npos) << out;
  // A gift given and taken says nothing at warning level or worse.
  EXPECT_EQ(warningLines(out), std::vector<std::string>{});
  const std::string requests = readTextFile(logs.file("requests.log"));
  EXPECT_NE(requests.find("/take 200 user 1002"), std::string::npos) << requests;
  EXPECT_NE(requests.find("/cdn/packages/1/"), std::string::npos) << requests;
  for (const char* step : kGiftTakeSteps)
    expectPictureMatchesGolden(pictures.file(std::string(step) + ".png"),
                               "app/gift-take/" + std::string(step) + "-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(Devices, GiftTakeStoryTest, ::testing::Values("iphone-4.7", "ipad"),
                         [](const auto& info) { return std::string(info.param) == "ipad" ? "ipad" : "iphone"; });

}  // namespace
