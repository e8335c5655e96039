#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/Data.h"
#include "platform/graphics/CGImage.h"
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

// The installed "store-index" with fixture sections under a native title.
TEST(UiRenderWebPage, TheStoreIndexMatchesItsGoldens) {
  for (const char* profile : {"iphone-4.7", "ipad"}) expectMatchesWebGolden("web-page", profile);
}

// The same page in a template screen under its bar: loaded, still covered by
// the loading view, and failed with the error view, light and dark.
TEST(UiRenderWebPage, TheTemplateScreenMatchesItsGoldensInEachState) {
  for (const char* profile : {"iphone-4.7", "ipad"}) {
    expectMatchesWebGolden("web-screen", profile);
    expectMatchesWebGolden("web-screen", profile, "loading", " --state loading");
    expectMatchesWebGolden("web-screen", profile, "error", " --state error");
    expectMatchesWebGolden("web-screen", profile, "error-dark", " --state error --dark");
  }
}

// The purchased list over the installed "owned-list": a first page with every
// download state, the empty library's hint, and a failed first page.
TEST(UiRenderWebPage, ThePurchasedListMatchesItsGoldensInEachState) {
  for (const char* profile : {"iphone-4.7", "ipad"}) {
    expectMatchesWebGolden("purchased", profile);
    expectMatchesWebGolden("purchased", profile, "empty", " --state empty");
    expectMatchesWebGolden("purchased", profile, "failed", " --state failed");
  }
}

// The Mine page against an in-process server: the reader's, the sample
// works 0.375 of the way down (shown rounded, 38 %), and an anonymous user's.
TEST(UiRenderWebPage, TheMinePageMatchesItsGoldens) {
  expectMatchesWebGolden("mine", "iphone-4.7", "downloading", " --downloading 0.375");
  expectMatchesWebGolden("mine", "ipad", "anonymous", " --anonymous");
}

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

namespace {

// The works profile of works 1 fetched from a loopback publisher: the page
// with every section and the read and share buttons over it.
TEST(UiRenderWebPage, TheWorksProfileMatchesItsGoldens) {
  for (const char* profile : {"iphone-4.7", "ipad"}) expectMatchesWebGolden("works-profile", profile);
}

}  // namespace

namespace {

// The annotation card on the middle of three annotations over a plain page:
// signed in in the light theme, anonymous in the dark one.
TEST(UiRenderWebPage, TheAnnotationCardMatchesItsGoldens) {
  for (const char* profile : {"iphone-4.7", "ipad"}) {
    expectMatchesWebGolden("annotation-card", profile);
    expectMatchesWebGolden("annotation-card", profile, "dark-anonymous", " --dark --anonymous");
  }
}

// The review list of the sample book and its review 7 with the first comments,
// as the publisher seeds them: light on a phone, dark on a tablet.
TEST(UiRenderWebPage, TheReviewScreensMatchTheirGoldens) {
  for (const char* demo : {"review-list", "review-detail"}) {
    expectMatchesWebGolden(demo, "iphone-4.7");
    expectMatchesWebGolden(demo, "ipad", "dark", " --dark");
  }
}

}  // namespace
