// `qor app` on the Mine tab: the page for an anonymous user and for the
// reader, a download started from it, and the profile with its editors and
// the sign-out, against a `qor serve` of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/PictureGolden.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace {

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class MineAppCommandTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MineAppCommandTest, TheMineTabShowsTheUserFollowsADownloadAndOpensTheProfile) {
  const std::string profile = GetParam();
  // The sample book's download stalls part-way for a while.
  ServedHome home({"--hold-package-after", "30000", "--hold-seconds", "45"});
  ASSERT_TRUE(home.started());
  TempDir pictures;
  TempDir dir;
  // The profile's script starts where the Mine page's name link leaves it.
  const std::string fixtures = sourceDir() + "/tests/fixtures/app/";
  std::ofstream(dir.file("script")) << fileText(fixtures + "mine.txt") << fileText(fixtures + "profile.txt");
  std::string out;
  const int status = runCommand("cd " + sourceDir() + " && " + sourceDir() + "/scripts/with-display " +
                                    qorExecutable() + " app --seed 1 --device " + profile + " --shots " +
                                    pictures.path() + " --script " + dir.file("script") + " 2>&1",
                                &out, true);
  ASSERT_EQ(status, 0) << out;
  // The page itself, never the placeholder that stood for it.
  EXPECT_EQ(out.find("LXPlaceholderViewController"), std::string::npos) << out;
  EXPECT_NE(out.find("page: [\"Sign in\",\"data:image/png;base64,\"]"), std::string::npos) << out;
  // One book, and no updates: the reader never bought nor followed the serial.
  EXPECT_NE(out.find("page: [\"reader\",1,0]"), std::string::npos) << out;
  EXPECT_NE(out.find("welcome.png: welcome, user 0"), std::string::npos) << out;
  // The sign-out took the reader's books and notes off the device.
  EXPECT_FALSE(std::filesystem::exists(home.home().path() + "/Documents/users/1001")) << out;
  // The download held part-way, then done.
  EXPECT_NE(out.find("page: \"35%\""), std::string::npos) << out;
  EXPECT_NE(out.find("page: \"Downloaded\""), std::string::npos) << out;
  const std::vector<std::string> shots = {"mine-anonymous", "mine",          "mine-downloading", "mine-downloaded",
                                          "profile",        "profile-renamed", "avatar-prompt",  "profile-avatar",
                                          "logout-alert"};
  for (const auto& shot : shots)
    expectPictureMatchesGolden(pictures.file(shot + ".png"), "app/" + shot + "-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(Devices, MineAppCommandTest, ::testing::Values("iphone-4.7", "ipad"),
                         [](const auto& info) { return std::string(info.param) == "ipad" ? "ipad" : "iphone"; });

}  // namespace
