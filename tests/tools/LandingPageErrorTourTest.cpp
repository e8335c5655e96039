// `qor app` opening a category's landing page while the server cannot give its
// sections, one process per device against a `qor serve` of the test's own:
// the page shows its own error view, the mascot over "Reload", in the middle
// of the page under the page's bar.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/ParamName.h"
#include "tests/support/PictureGolden.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace {

class LandingPageErrorOnDevice : public ::testing::TestWithParam<const char*> {};

TEST_P(LandingPageErrorOnDevice, AFailedFirstSliceShowsThePagesOwnErrorView) {
  const std::string profile = GetParam();
  TempDir pictures, dir;
  ServedHome home{{"--fail", "POST popup_coupon=200 {}", "--fail", "GET store/index=500 {}"}};
  ASSERT_TRUE(home.started()) << home.serve().text();
  int status = -1;
  std::string out = runQor("login --user reader --password-stdin < " + home.password(), &status);
  ASSERT_EQ(status, 0) << out;
  // The page fades the error view in once its loading view has had its time,
  // which a busy machine stretches: the shot waits for its button.
  std::ofstream(dir.file("landing.txt")) << "tap \"Categories\"\nawait \"All of Fiction\"\nwait 1\n"
                                            "tap \"All of Fiction\"\nwait 3\nawait \"Reload\"\nwait 2\n"
                                            "shot landing-error\n";
  status = runCommand(sourceDir() + "/scripts/with-display " + qorExecutable() + " app --seed 1 --device " + profile +
                          " --shots " + pictures.path() + " --script " + dir.file("landing.txt") + " 2>&1",
                      &out, true);
  ASSERT_EQ(status, 0) << out;
  expectPictureMatchesGolden(pictures.file("landing-error.png"), "app/store-landing-error-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, LandingPageErrorOnDevice, ::testing::Values("iphone-4.7", "ipad"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return deviceTestName(info.param);
                         });

}  // namespace
