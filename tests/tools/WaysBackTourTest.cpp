// The ways-back tour's scenes on one device, each in a home and a server of
// its own (`resources/sample/ways-back-*.txt`): an account made on the
// registration page by typing, nobody signed in before; profiles pushed over
// a works list and left by the close button, the edge and the list's back
// button, with the menu button on each; a works the server does not serve,
// whose profile shows the error view and whose download ends in the loading
// view's failure; a works put into the cart that says so after a relaunch.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ParamName.h"
#include "tests/support/PictureGolden.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace {

class WaysBackTourOnDevice : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    home_ = std::make_unique<ServedHome>(std::vector<std::string>{"--fail", "POST popup_coupon=200 {}"});
    ASSERT_TRUE(home_->started()) << home_->serve().text();
  }

  void signIn() {
    int status = -1;
    runQor("login --user reader --password-stdin < " + home_->password(), &status);
    ASSERT_EQ(status, 0);
  }

  // Plays resources/sample/SCRIPT in the scene's home; its output.
  std::string play(const std::string& script) {
    std::string out;
    const int status = runCommand(sourceDir() + "/scripts/with-display " + qorExecutable() + " app --device " +
                                      GetParam() + " --shots " + pictures_.path() + " --script " + sourceDir() +
                                      "/resources/sample/" + script + " 2>&1",
                                  &out, true);
    EXPECT_EQ(status, 0) << out;
    return out;
  }

  void expectShots(std::initializer_list<const char*> shots) {
    for (const char* shot : shots)
      expectPictureMatchesGolden(pictures_.file(std::string(shot) + ".png"),
                                 std::string("app/ways-back-") + shot + "-" + GetParam() + ".png");
  }

 private:
  TempDir pictures_;
  std::unique_ptr<ServedHome> home_;
};

std::vector<std::string> screensLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("screens: ", 0) == 0) lines.push_back(line.substr(9));
  return lines;
}

TEST_P(WaysBackTourOnDevice, MakesAnAccountByTypingIntoThePage) {
  const std::string signUp = play("ways-back-sign-up.txt");
  EXPECT_NE(signUp.find("page: \"newcomer 12\""), std::string::npos) << signUp;
  EXPECT_NE(signUp.find("signed-up.png: tabs"), std::string::npos) << signUp;
  expectShots({"sign-up-typed"});
}

TEST_P(WaysBackTourOnDevice, LeavesEveryProfileByEachWayBackWithTheMenuButtonOnEach) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  const std::string tour = play("ways-back-tour.txt");
  const std::string list = "LXStoreHomeViewController > LXStoreWorksListViewController";
  EXPECT_EQ(screensLines(tour),
            (std::vector<std::string>{"LXStoreHomeViewController",
                                      list + " > LXWorksProfileViewController > LXWorksProfileViewController",
                                      list + " > LXWorksProfileViewController", list, "LXStoreHomeViewController"}))
      << tour;
  expectShots({"profile", "similar-profile"});
}

TEST_P(WaysBackTourOnDevice, EndsTheFailedWaitsOfAWorksTheServerDoesNotServe) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  const std::string unserved = play("ways-back-unserved.txt");
  EXPECT_EQ(screensLines(unserved), std::vector<std::string>{"LXStoreHomeViewController"}) << unserved;
  expectShots({"profile-unserved", "reader-failed"});
}

TEST_P(WaysBackTourOnDevice, KeepsTheCartOverARelaunch) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  play("ways-back-cart.txt");
  const std::string relaunch = play("ways-back-relaunch.txt");
  EXPECT_NE(relaunch.find("In the cart"), std::string::npos) << relaunch;
  expectShots({"in-the-cart"});
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, WaysBackTourOnDevice, ::testing::Values("iphone-4.7", "ipad"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return deviceTestName(info.param);
                         });

}  // namespace
