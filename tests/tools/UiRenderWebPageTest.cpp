#include <cctype>
#include <cstdlib>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/Data.h"
#include "platform/graphics/CGImage.h"
#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"

namespace {

// Text antialiasing of the web engine may move by a step between machines.
constexpr int kTolerance = 24;

// The share of pixels whose channels differ by more than the tolerance; 1 when the sizes differ.
double differingShare(const CGImage& a, const CGImage& b) {
  if (a.width() != b.width() || a.height() != b.height()) return 1;
  size_t differing = 0;
  for (size_t i = 0; i < a.pixels().size(); ++i) {
    for (int shift = 0; shift < 32; shift += 8) {
      if (std::abs(int((a.pixels()[i] >> shift) & 0xff) - int((b.pixels()[i] >> shift) & 0xff)) > kTolerance) {
        ++differing;
        break;
      }
    }
  }
  return double(differing) / double(a.pixels().size());
}

// Renders a web demo in a real web engine on an X server of its own and
// compares it with its golden, named after the demo, its variant and the
// device; QOR_UPDATE_GOLDENS=1 rewrites the goldens, which are looked at
// before they are committed.
void expectMatchesWebGolden(const std::string& demo, const std::string& profile, const std::string& variant = "",
                            const std::string& options = "") {
  const char* update = std::getenv("QOR_UPDATE_GOLDENS");
  ScopedAppHome home;
  TempDir dir;
  std::string name = demo + (variant.empty() ? "" : "-" + variant) + "-" + profile + ".png";
  std::string output;
  int status = runCommand(sourceDir() + "/scripts/with-display " + qorExecutable() + " ui-render " + demo + " " +
                              dir.file(name) + " --device " + profile + options,
                          &output, true);
  ASSERT_EQ(status, 0) << name << ": " << output;
  Data rendered = Data::contentsOfFile(dir.file(name));
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(rendered.writeToFile(fixturePath("ui-render/" + name)));
  }
  Ref<CGImage> image = CGImage::createWithData(rendered);
  Ref<CGImage> golden = CGImage::createWithData(Data::contentsOfFile(fixturePath("ui-render/" + name)));
  ASSERT_TRUE(image && golden) << name;
  EXPECT_LT(differingShare(*image, *golden), 0.002) << name;
}

// One picture of a web demo: each renders in a process and on an X server of
// its own, so each is a test of its own and the suites stay short on a loaded
// machine.
struct WebGolden {
  const char* demo;
  const char* profile;
  const char* variant;
  const char* options;
};

void PrintTo(const WebGolden& golden, std::ostream* out) {
  *out << golden.demo << " " << golden.profile << golden.options;
}

class UiRenderWebGolden : public ::testing::TestWithParam<WebGolden> {};

TEST_P(UiRenderWebGolden, MatchesItsGolden) {
  const WebGolden& golden = GetParam();
  expectMatchesWebGolden(golden.demo, golden.profile, golden.variant, golden.options);
}

// The demo, its variant and the device, as "web_page_phone" or "web_screen_error_dark_tablet".
std::string webGoldenName(const ::testing::TestParamInfo<WebGolden>& info) {
  std::string name = std::string(info.param.demo) + (*info.param.variant ? "_" : "") + info.param.variant + "_" +
                     deviceTestName(info.param.profile);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// The installed "store-index" with fixture sections under a native title.
constexpr WebGolden kStoreIndex[] = {
    {"web-page", "iphone-4.7", "", ""},
    {"web-page", "ipad", "", ""},
};
INSTANTIATE_TEST_SUITE_P(TheStoreIndex, UiRenderWebGolden, ::testing::ValuesIn(kStoreIndex), webGoldenName);

// The same page in a template screen under its bar: loaded, still covered by
// the loading view, and failed with the error view, light and dark.
constexpr WebGolden kTemplateScreen[] = {
    {"web-screen", "iphone-4.7", "", ""},
    {"web-screen", "iphone-4.7", "loading", " --state loading"},
    {"web-screen", "iphone-4.7", "error", " --state error"},
    {"web-screen", "iphone-4.7", "error-dark", " --state error --dark"},
    {"web-screen", "ipad", "", ""},
    {"web-screen", "ipad", "loading", " --state loading"},
    {"web-screen", "ipad", "error", " --state error"},
    {"web-screen", "ipad", "error-dark", " --state error --dark"},
};
INSTANTIATE_TEST_SUITE_P(TheTemplateScreenInEachState, UiRenderWebGolden, ::testing::ValuesIn(kTemplateScreen),
                         webGoldenName);

// The purchased list over the installed "owned-list": a first page with every
// download state, the empty library's hint, and a failed first page.
constexpr WebGolden kPurchasedList[] = {
    {"purchased", "iphone-4.7", "", ""},
    {"purchased", "iphone-4.7", "empty", " --state empty"},
    {"purchased", "iphone-4.7", "failed", " --state failed"},
    {"purchased", "ipad", "", ""},
    {"purchased", "ipad", "empty", " --state empty"},
    {"purchased", "ipad", "failed", " --state failed"},
};
INSTANTIATE_TEST_SUITE_P(ThePurchasedListInEachState, UiRenderWebGolden, ::testing::ValuesIn(kPurchasedList),
                         webGoldenName);

// The Mine page against an in-process server: the reader's, the sample
// works 0.375 of the way down (shown rounded, 38 %), and an anonymous user's.
constexpr WebGolden kMinePage[] = {
    {"mine", "iphone-4.7", "downloading", " --downloading 0.375"},
    {"mine", "ipad", "anonymous", " --anonymous"},
};
INSTANTIATE_TEST_SUITE_P(TheMinePage, UiRenderWebGolden, ::testing::ValuesIn(kMinePage), webGoldenName);

// The works profile of works 1 fetched from a loopback publisher: the page
// with every section and the read and share buttons over it.
constexpr WebGolden kWorksProfile[] = {
    {"works-profile", "iphone-4.7", "", ""},
    {"works-profile", "ipad", "", ""},
};
INSTANTIATE_TEST_SUITE_P(TheWorksProfile, UiRenderWebGolden, ::testing::ValuesIn(kWorksProfile), webGoldenName);

// The annotation card on the middle of three annotations over a plain page:
// signed in in the light theme, anonymous in the dark one.
constexpr WebGolden kAnnotationCard[] = {
    {"annotation-card", "iphone-4.7", "", ""},
    {"annotation-card", "iphone-4.7", "dark-anonymous", " --dark --anonymous"},
    {"annotation-card", "ipad", "", ""},
    {"annotation-card", "ipad", "dark-anonymous", " --dark --anonymous"},
};
INSTANTIATE_TEST_SUITE_P(TheAnnotationCard, UiRenderWebGolden, ::testing::ValuesIn(kAnnotationCard), webGoldenName);

// The review list of the sample book and its review 7 with the first comments,
// as the publisher seeds them: light on a phone, dark on a tablet.
constexpr WebGolden kReviewScreens[] = {
    {"review-list", "iphone-4.7", "", ""},
    {"review-list", "ipad", "dark", " --dark"},
    {"review-detail", "iphone-4.7", "", ""},
    {"review-detail", "ipad", "dark", " --dark"},
};
INSTANTIATE_TEST_SUITE_P(TheReviewScreens, UiRenderWebGolden, ::testing::ValuesIn(kReviewScreens), webGoldenName);

TEST(UiRenderWebPage, TheMinePageRefusesAFractionOutsideZeroToOne) {
  for (const char* fraction : {"1.5", "-0.1", "x", "nan"}) {
    ScopedAppHome home;
    TempDir dir;
    std::string output;
    EXPECT_EQ(runCommand(qorExecutable() + " ui-render mine " + dir.file("m.png") + " --downloading " + fraction,
                         &output, true),
              1)
        << fraction << ": " << output;
    EXPECT_NE(output.find("--downloading takes a fraction"), std::string::npos) << output;
  }
}

TEST(UiRenderWebPage, TheTemplateScreenRefusesAnUnknownState) {
  ScopedAppHome home;
  TempDir dir;
  std::string output;
  EXPECT_EQ(runCommand(sourceDir() + "/scripts/with-display " + qorExecutable() + " ui-render web-screen " +
                           dir.file("w.png") + " --state teapot",
                       &output, true),
            1)
      << output;
  EXPECT_NE(output.find("unknown state 'teapot'"), std::string::npos) << output;
}

TEST(UiRenderWebPage, WithoutADisplayItFailsPlainly) {
  ScopedAppHome home;
  ScopedEnvironmentVariable display("DISPLAY", nullptr);
  ScopedEnvironmentVariable wayland("WAYLAND_DISPLAY", nullptr);
  TempDir dir;
  std::string output;
  for (const char* demo : {"web-page", "web-screen"}) {
    EXPECT_EQ(runCommand(qorExecutable() + " ui-render " + demo + " " + dir.file("w.png"), &output, true), 1) << output;
    EXPECT_NE(output.find("no display"), std::string::npos) << output;
  }
}

}  // namespace
