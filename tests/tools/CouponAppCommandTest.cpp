// `qor app` on the coupon screens: the give-away popup after a sign-in, the
// available coupons its confirmation opens, the redeem screen and the toast
// after a redemption, the expired coupons, the questions and the list's error
// view, against a `qor serve` of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/PictureGolden.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace {

class CouponAppCommandTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CouponAppCommandTest, ThePopupLeadsToTheCouponsAndACodeIsRedeemed) {
  const std::string profile = GetParam();
  ServedHome home;
  ASSERT_TRUE(home.started());
  TempDir pictures;
  // The popup's picture is named by the server's own address.
  const char* server = std::getenv("QOR_SERVER");
  ASSERT_NE(server, nullptr);
  std::string script = readTextFile(sourceDir() + "/tests/fixtures/app/coupon.txt");
  for (size_t at = script.find("QOR_SERVER"); at != std::string::npos; at = script.find("QOR_SERVER", at))
    script.replace(at, 10, server);
  writeTextFile(pictures.file("coupon.txt"), script);
  std::string out;
  const int status = runCommand("cd " + sourceDir() + " && " + sourceDir() + "/scripts/with-display " +
                                    qorExecutable() + " app --seed 1 --device " + profile + " --shots " +
                                    pictures.path() + " --script " + pictures.file("coupon.txt") + " 2>&1",
                                &out, true);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out.find("LXPlaceholderViewController"), std::string::npos) << out;
  const std::string firstPage = profile == "ipad" ? "[\"25 available\",20]" : "[\"25 available\",10]";
  EXPECT_NE(out.find("page: " + firstPage), std::string::npos) << out;
  // The list reloaded after the redemption: the reader's coupons are all
  // still there, and the redeemed code shows among the used ones.
  EXPECT_NE(out.find("page: \"25 available\""), std::string::npos) << out;
  EXPECT_NE(out.find("page: [\"4 expired\",4]"), std::string::npos) << out;
  for (const char* shot : {"coupon-popup", "coupon-list", "coupon-redeem", "coupon-redeemed", "coupon-expired",
                           "coupon-faq", "coupon-error"})
    expectPictureMatchesGolden(pictures.file(std::string(shot) + ".png"),
                               "app/" + std::string(shot) + "-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(Devices, CouponAppCommandTest, ::testing::Values("iphone-4.7", "ipad"),
                         [](const auto& info) { return std::string(info.param) == "ipad" ? "ipad" : "iphone"; });

}  // namespace
