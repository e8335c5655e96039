// `qor app` on the phone's works profile scrolled up and back: the read
// button docks in the bar and returns under the page's header, against a
// `qor serve` of the test's own.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/PictureGolden.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace {

TEST(WorksProfileDockingTour, TheReadButtonDocksInTheBarAndComesBack) {
  ServedHome home({"--fail", "POST popup_coupon=200 {}"});
  ASSERT_TRUE(home.started()) << home.serve().text();
  int status = -1;
  runQor("login --user reader --password-stdin < " + home.password(), &status);
  ASSERT_EQ(status, 0);
  TempDir pictures;
  std::string out;
  status = runCommand(sourceDir() + "/scripts/with-display " + qorExecutable() +
                          " app --seed 1 --device iphone-4.7 --shots " + pictures.path() + " --script " + sourceDir() +
                          "/tests/fixtures/app/profile-docking.txt 2>&1",
                      &out, true);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("page: \"A Serial Column\""), std::string::npos) << out;
  for (const char* shot : {"profile-docked", "profile-resting"})
    expectPictureMatchesGolden(pictures.file(std::string(shot) + ".png"),
                               std::string("app/works-") + shot + "-iphone-4.7.png");
}

}  // namespace
