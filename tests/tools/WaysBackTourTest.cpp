// `resources/sample/ways-back-tour.txt` on one device, in a home and a server
// of their own, after an account made on the registration page by typing and
// before a relaunch: profiles pushed over a works list and left
// by the close button, the edge and the list's back button, with the menu
// button on each; a works the server does not serve, whose profile shows the
// error view and whose download ends in the loading view's failure; a works
// put into the cart that says so after a relaunch.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/PictureGolden.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace {

class WaysBackTourOnDevice : public ::testing::TestWithParam<const char*> {};

std::vector<std::string> screensLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("screens: ", 0) == 0) lines.push_back(line.substr(9));
  return lines;
}

TEST_P(WaysBackTourOnDevice, LeavesEveryProfileEndsTheFailedWaitAndKeepsTheCartOverARelaunch) {
  const std::string profile = GetParam();
  ServedHome home({"--fail", "POST popup_coupon=200 {}"});
  ASSERT_TRUE(home.started()) << home.serve().text();
  TempDir pictures;
  auto play = [&](const char* script, std::string& out) {
    return runCommand(sourceDir() + "/scripts/with-display " + qorExecutable() + " app --device " + profile +
                          " --shots " + pictures.path() + " --script " + sourceDir() + "/resources/sample/" + script +
                          " 2>&1",
                      &out, true);
  };
  // Nobody signed in yet: an account made by typing into the page's fields.
  std::string signUp;
  ASSERT_EQ(play("ways-back-sign-up.txt", signUp), 0) << signUp;
  EXPECT_NE(signUp.find("page: \"newcomer 12\""), std::string::npos) << signUp;
  EXPECT_NE(signUp.find("signed-up.png: tabs"), std::string::npos) << signUp;
  int status = -1;
  runQor("login --user reader --password-stdin < " + home.password(), &status);
  ASSERT_EQ(status, 0);
  std::string tour;
  ASSERT_EQ(play("ways-back-tour.txt", tour), 0) << tour;
  const std::string list = "LXStoreHomeViewController > LXStoreWorksListViewController";
  EXPECT_EQ(screensLines(tour),
            (std::vector<std::string>{"LXStoreHomeViewController",
                                      list + " > LXWorksProfileViewController > LXWorksProfileViewController",
                                      list + " > LXWorksProfileViewController", list, "LXStoreHomeViewController",
                                      "LXStoreHomeViewController"}))
      << tour;
  std::string relaunch;
  ASSERT_EQ(play("ways-back-relaunch.txt", relaunch), 0) << relaunch;
  EXPECT_NE(relaunch.find("In the cart"), std::string::npos) << relaunch;
  for (const char* shot :
       {"sign-up-typed", "profile", "similar-profile", "profile-unserved", "reader-failed", "in-the-cart"})
    expectPictureMatchesGolden(pictures.file(std::string(shot) + ".png"),
                               std::string("app/ways-back-") + shot + "-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, WaysBackTourOnDevice, ::testing::Values("iphone-4.7", "ipad"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "ipad" ? "tablet" : "phone";
                         });

}  // namespace
