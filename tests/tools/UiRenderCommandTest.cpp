/*
 * Drives the `qor` executable through shell commands and checks what it leaves behind: a picture,
 * printed text or an exit status. Tables of demos, devices, variants and options feed
 * parameterized tests, which pass each row to expectMatchesGolden; that helper builds the command,
 * requires status 0 and hands the picture to the golden comparison. The launch tests take a longer
 * path: they start a server, sign in for one of the two screens, run the whole app on a script and
 * compare the shot it takes. Homes and output directories are temporary and belong to one test or
 * one render, which is what lets tests run in parallel. The closing tests use no goldens and look
 * at linked libraries, view trees and refusals.
 */
#include <cstdlib>
#include <cstdio>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Data.h"
#include "platform/graphics/CGImage.h"
#include "tests/support/ParamName.h"
#include "tests/support/PictureGolden.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace {

// Renders one demo in a fresh app home and compares it with its golden, named
// after the demo, its variant and the device.
void expectMatchesGolden(const std::string& demo, const std::string& profile, const std::string& variant = "",
                         const std::string& options = "") {
  // One directory serves as both APP_HOME and the place the picture is written, so a second render
  // never sees state left by the first.
  TempDir dir;
  // The same name is used for the output and the golden: "shelf", "editing" and "ipad" give
  // "shelf-editing-ipad.png", while an empty variant drops its hyphen too, as in "list-ipad.png".
  const std::string name = demo + (variant.empty() ? "" : "-" + variant) + "-" + profile + ".png";
  std::string output;
  // LeakSanitizer's exit-time scan can crash in its own tracer while Mesa's
  // llvmpipe threads are being torn down; the GL demo's process goes unscanned.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Options already in the environment are kept, and detect_leaks=0 goes last because the
  // sanitizer lets a later setting override an earlier one. With the variable unset the value is
  // just ":detect_leaks=0", the colon being only a separator.
  const std::string leaks =
      demo == "kit-gl" ? "ASAN_OPTIONS='" + std::string(asan ? asan : "") + ":detect_leaks=0' " : "";
  // The options are joined straight onto the device name, so a non-empty string must bring its own
  // leading space.
  const int status = runCommand(leaks + "APP_HOME='" + dir.path() + "' " + qorExecutable() + " ui-render " + demo +
                                    " " + dir.file(name) + " --device " + profile + options,
                                &output, true);
  // A fatal assertion returns from this helper only, not from the test that called it. A caller
  // that loops over devices therefore still renders the iPad after the phone has failed.
  ASSERT_EQ(status, 0) << name << ": " << output;
  expectPictureMatchesGolden(dir.file(name), "ui-render/" + name);
}

// A demo's name as a test name ("kit-gl" → "kit_gl").
std::string demoTestName(const ::testing::TestParamInfo<const char*>& info) {
  // A copy is taken because the parameter points to a string literal, which must not be changed in
  // place.
  std::string name = info.param;
  // GoogleTest accepts only letters, digits and underscores in a parameter's test name. Hyphens
  // are the one exception handled here, so a demo name with other punctuation would be rejected.
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

// One test per demo, so that the thirty renders run side by side.
class UiRenderDemo : public ::testing::TestWithParam<const char*> {};

// Both devices are drawn one after the other inside a single test: fifteen demos make fifteen
// tests and thirty pictures.
TEST_P(UiRenderDemo, MatchesItsGoldens) {
  for (const char* profile : {"iphone-4.7", "ipad"}) expectMatchesGolden(GetParam(), profile);
}

// A demo added here needs two goldens, for example "list-iphone-4.7.png" and "list-ipad.png".
INSTANTIATE_TEST_SUITE_P(UiRenderCommand, UiRenderDemo,
                         ::testing::Values("layers", "navigation", "layout", "list", "text", "controls", "system",
                                           "kit-text", "kit-gl", "kit-layout", "paging", "kit-buttons",
                                           "kit-controls", "kit-alerts", "kit-hud"),
                         demoTestName);

class UiRenderSpecialPage : public ::testing::TestWithParam<const char*> {};

// Three renders per page, the dark one on the phone alone: "reader-gift" is held to
// "reader-gift-iphone-4.7.png", "reader-gift-ipad.png" and "reader-gift-dark-iphone-4.7.png".
TEST_P(UiRenderSpecialPage, MatchesItsGoldens) {
  expectMatchesGolden(GetParam(), "iphone-4.7");
  expectMatchesGolden(GetParam(), "ipad");
  expectMatchesGolden(GetParam(), "iphone-4.7", "dark", " --theme dark");
}

INSTANTIATE_TEST_SUITE_P(UiRenderCommand, UiRenderSpecialPage,
                         ::testing::Values("reader-beginning", "reader-ending", "reader-not-purchased", "reader-gift",
                                           "reader-corrupted"),
                         demoTestName);

TEST(UiRenderCommand, ScreenButtonsMatchTheirGoldens) {
  for (const char* profile : {"iphone-4.7", "ipad"}) expectMatchesGolden("screen-buttons", profile);
}

// One picture of a demo: the device, and a variant drawn with its options.
struct DemoGolden {
  const char* demo;
  const char* profile;
  // Empty for the plain picture, never null: demoGoldenName dereferences it and a std::string is
  // built from it. It only names the golden and the test; what changes the drawing is the options,
  // so the two must be kept in step.
  const char* variant;
  // Empty, or starting with a space, since both the command line and PrintTo append it directly
  // after the device.
  const char* options;
};

void PrintTo(const DemoGolden& golden, std::ostream* out) {
  *out << golden.demo << " " << golden.profile << golden.options;
}

// A picture apiece, so that the renders, seconds each, run side by side.
class UiRenderDemoGolden : public ::testing::TestWithParam<DemoGolden> {};

TEST_P(UiRenderDemoGolden, MatchesItsGolden) {
  const DemoGolden& golden = GetParam();
  expectMatchesGolden(golden.demo, golden.profile, golden.variant, golden.options);
}

constexpr const char* kPhone = "iphone-4.7";
constexpr const char* kTablet = "ipad";
constexpr const char* kDark = " --theme dark";

// The demo, its variant and the device, as "reader_contents_dark_phone".
std::string demoGoldenName(const ::testing::TestParamInfo<DemoGolden>& info) {
  // The first operand is made a std::string so that the rest concatenates instead of adding
  // pointers. Names must differ within one instantiation, so two rows there may not share demo,
  // variant and device.
  std::string name = std::string(info.param.demo) + (*info.param.variant ? "_" : "") + info.param.variant + "_" +
                     deviceTestName(info.param.profile);
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

constexpr DemoGolden kReaderPage[] = {
    {"reader-page", kPhone, "", ""},
    {"reader-page", kPhone, "pulled", " --pulled"},
    {"reader-page", kTablet, "", ""},
    {"reader-page", kTablet, "pulled", " --pulled"},
};
INSTANTIATE_TEST_SUITE_P(ReaderPage, UiRenderDemoGolden, ::testing::ValuesIn(kReaderPage), demoGoldenName);

constexpr DemoGolden kReaderSelectionAids[] = {
    {"reader-selection-menu", kPhone, "", ""},
    {"reader-selection-menu", kTablet, "", ""},
    {"reader-footnote", kPhone, "", ""},
    {"reader-footnote", kTablet, "", ""},
};
INSTANTIATE_TEST_SUITE_P(ReaderSelectionAids, UiRenderDemoGolden, ::testing::ValuesIn(kReaderSelectionAids),
                         demoGoldenName);

constexpr DemoGolden kReaderIntroduction[] = {
    {"reader-intro", kPhone, "", ""},
    {"reader-intro", kPhone, "dark", kDark},
    {"reader-intro", kTablet, "", ""},
    {"reader-intro", kTablet, "dark", kDark},
};
INSTANTIATE_TEST_SUITE_P(ReaderIntroduction, UiRenderDemoGolden, ::testing::ValuesIn(kReaderIntroduction),
                         demoGoldenName);

// The dark theme is pictured on the phone only, giving three rows for each of the four demos.
constexpr DemoGolden kReaderLoadingAndSettings[] = {
    {"reader-loading", kPhone, "", ""},
    {"reader-loading", kTablet, "", ""},
    {"reader-loading", kPhone, "dark", kDark},
    {"reader-loading-failed", kPhone, "", ""},
    {"reader-loading-failed", kTablet, "", ""},
    {"reader-loading-failed", kPhone, "dark", kDark},
    {"reader-settings", kPhone, "", ""},
    {"reader-settings", kTablet, "", ""},
    {"reader-settings", kPhone, "dark", kDark},
    {"reader-settings-fixed-theme", kPhone, "", ""},
    {"reader-settings-fixed-theme", kTablet, "", ""},
    {"reader-settings-fixed-theme", kPhone, "dark", kDark},
};
INSTANTIATE_TEST_SUITE_P(ReaderLoadingAndSettings, UiRenderDemoGolden, ::testing::ValuesIn(kReaderLoadingAndSettings),
                         demoGoldenName);

constexpr DemoGolden kReaderControlCenter[] = {
    {"reader-control-center", kPhone, "", ""},
    {"reader-control-center", kTablet, "", ""},
    {"reader-control-center", kPhone, "dark", kDark},
    {"reader-control-center-drag", kPhone, "", ""},
    {"reader-control-center-drag", kTablet, "", ""},
    {"reader-control-center-drag", kPhone, "dark", kDark},
};
INSTANTIATE_TEST_SUITE_P(ReaderControlCenter, UiRenderDemoGolden, ::testing::ValuesIn(kReaderControlCenter),
                         demoGoldenName);

constexpr DemoGolden kReaderNavigationScreens[] = {
    {"reader-contents", kPhone, "", ""},
    {"reader-contents", kTablet, "", ""},
    {"reader-contents", kPhone, "dark", kDark},
    {"reader-contents-serial", kPhone, "", ""},
    {"reader-contents-serial", kTablet, "", ""},
    {"reader-image-viewer", kPhone, "", ""},
    {"reader-image-viewer", kTablet, "", ""},
};
INSTANTIATE_TEST_SUITE_P(ReaderNavigationScreens, UiRenderDemoGolden, ::testing::ValuesIn(kReaderNavigationScreens),
                         demoGoldenName);

constexpr DemoGolden kShellScreens[] = {
    {"shell-root", kPhone, "", ""},
    {"shell-root", kTablet, "", ""},
    {"shell-welcome", kPhone, "", ""},
    {"shell-welcome", kTablet, "", ""},
    {"shell-url-sheet", kPhone, "", ""},
    {"shell-url-sheet", kTablet, "", ""},
};
INSTANTIATE_TEST_SUITE_P(ShellScreens, UiRenderDemoGolden, ::testing::ValuesIn(kShellScreens), demoGoldenName);

constexpr DemoGolden kSettingsAboutAndNotifications[] = {
    {"settings", kPhone, "", ""},
    {"settings", kTablet, "", ""},
    {"about", kPhone, "", ""},
    {"about", kTablet, "", ""},
    {"notifications", kPhone, "", ""},
    {"notifications", kTablet, "", ""},
};
INSTANTIATE_TEST_SUITE_P(SettingsAboutAndNotifications, UiRenderDemoGolden,
                         ::testing::ValuesIn(kSettingsAboutAndNotifications), demoGoldenName);

// The app from its program entry against the publisher's server: a new home
// shows the welcome prompt, a signed-in one the tabs (with the reader's coupon).
// A home and a server apiece, so that the launches run side by side.
class UiRenderAppLaunch : public ::testing::TestWithParam<std::tuple<const char*, const char*>> {};

TEST_P(UiRenderAppLaunch, MatchesItsGolden) {
  const auto [profile, screen] = GetParam();
  // Port 0 lets the system pick a free port, so launches running side by side cannot collide; the
  // address actually taken is then read back from the server.
  ServeProcess serve({"--port", "0"});
  const std::string url = startedServerURL(serve);
  ASSERT_FALSE(url.empty()) << serve.text();
  TempDir home;
  // Ends in a space because it is put directly before the executable. Login and app share it,
  // which is how the app finds the session that the login stored in this home.
  const std::string environment = "APP_HOME='" + home.path() + "' QOR_SERVER='" + url + "' ";
  std::string output;
  // Wrapped in std::string because comparing two `const char*` values would compare addresses, not
  // text.
  if (std::string(screen) == "tabs") {
    // The assignments stand after the pipe so that they apply to `qor` and not to printf. The
    // doubled backslash leaves `\n` for printf to turn into the line end that finishes the
    // password.
    ASSERT_EQ(runCommand("printf 'fixture-pass-1\\n' | " + environment + qorExecutable() +
                             " login --user reader --password-stdin",
                         &output, true),
              0)
        << output;
  }
  // The store's pages fail here (no display): the first wait lets the failure
  // arrive, the second lets its error view fade in whole, so the picture does
  // not depend on when the failure came.
  writeTextFile(home.file("settle.txt"), "wait 1\nwait 1\nshot launch\n");
  // The seed fixes the store's first tab, drawn by chance.
  ASSERT_EQ(runCommand(environment + qorExecutable() + " app --seed 1 --shots " + home.file("shots") + " --device " +
                           profile + " --script " + home.file("settle.txt"),
                       &output, true),
            0)
      << output;
  // Checks by name which screen came up, for instance "launch.png: tabs". It doesn't end the test,
  // so the picture is compared as well and both results are reported.
  EXPECT_NE(output.find(std::string("launch.png: ") + screen), std::string::npos) << output;
  expectPictureMatchesGolden(home.file("shots/launch.png"),
                             std::string("ui-render/app-") + screen + "-" + profile + ".png");
  // The server is stopped only after the app has exited, and its own exit status counts towards
  // the result.
  EXPECT_EQ(serve.stop(), 0);
}

// Two devices by two screens make four tests. The tuple holds the device first, but the name puts
// the screen first, as in "tabs_phone".
INSTANTIATE_TEST_SUITE_P(TheAppsFirstScreen, UiRenderAppLaunch,
                         ::testing::Combine(::testing::Values(kPhone, kTablet), ::testing::Values("welcome", "tabs")),
                         [](const auto& info) {
                           return std::string(std::get<1>(info.param)) + "_" +
                                  deviceTestName(std::get<0>(info.param));
                         });

TEST(UiRenderCommand, ShelfCellsMatchTheirGoldens) {
  for (const char* profile : {"iphone-4.7", "ipad"}) expectMatchesGolden("shelf-cells", profile);
}

// The shelf screen in each state on each device, a test apiece: each draws
// the whole app.
class UiRenderShelfScreen : public ::testing::TestWithParam<std::tuple<const char*, const char*>> {};

TEST_P(UiRenderShelfScreen, MatchesItsGolden) {
  const auto [profile, state] = GetParam();
  // The state is both variant and option: "empty" on the iPad runs with " --state empty" and is
  // held to "shelf-empty-ipad.png". The normal state is spelled out in its golden's name too.
  expectMatchesGolden("shelf", profile, state, std::string(" --state ") + state);
}

INSTANTIATE_TEST_SUITE_P(EachState, UiRenderShelfScreen,
                         ::testing::Combine(::testing::Values("iphone-4.7", "ipad"),
                                            ::testing::Values("normal", "editing", "searching", "empty", "failed")),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)) == "ipad"
                                      ? std::string("tablet_") + std::get<1>(info.param)
                                      : std::string("phone_") + std::get<1>(info.param);
                         });

// The program that holds ui-render (the `qor` front end links none of it).
TEST(UiRenderCommand, LinksMesasEGLAndOpenGLES) {
  std::string output;
  // ldd also lists libraries pulled in by other libraries, so a match shows that the program loads
  // them, not that it names them directly.
  ASSERT_EQ(runCommand("ldd " + qorExecutable() + "-app", &output), 0) << output;
  EXPECT_NE(output.find("libEGL.so"), std::string::npos) << output;
  EXPECT_NE(output.find("libGLESv1_CM.so"), std::string::npos) << output;
}

TEST(UiRenderCommand, PagingTreeListsTheLoadedPages) {
  TempDir dir;
  std::string output;
  ASSERT_EQ(runCommand(qorExecutable() + " ui-render paging " + dir.file("p.png") + " --device iphone-4.7 --tree", &output), 0)
      << output;
  // An x of 750 is two widths of 375, so this is the third page, counted from the left edge, being
  // present in the tree.
  EXPECT_NE(output.find("<NumberedPageView frame={{750, 0}, {375, 667}}>"), std::string::npos) << output;
  // Searched as one string, so the two lines must be adjacent and in this order.
  EXPECT_NE(output.find("page (0, 2)\npage (2, 0)\n"), std::string::npos) << output;
}

TEST(UiRenderCommand, TreeListsTheViewsWithFrames) {
  TempDir dir;
  std::string output;
  int status = runCommand(qorExecutable() + " ui-render navigation " + dir.file("n.png") + " --device ipad --tree", &output);
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("<UIWindow frame={{0, 0}, {768, 1024}}>\n"), std::string::npos) << output;
  // The sheet is centred in the window: (768 - 480) / 2 = 144 across and (1024 - 400) / 2 = 312
  // down.
  EXPECT_NE(output.find("   <UIView frame={{144, 312}, {480, 400}}>\n"), std::string::npos) << output;  // the sheet
  EXPECT_NE(output.find("      <UINavigationBar frame={{0, 20}, {768, 44}}>\n"), std::string::npos) << output;
}

// The status tells the refusals apart: 1 for a demo or device that isn't known, 2 when the output
// path is left out. For a path that can't be written, any status but 0 will do.
TEST(UiRenderCommand, RefusesUnknownDemosAndProfiles) {
  TempDir dir;
  std::string output;
  EXPECT_EQ(runCommand(qorExecutable() + " ui-render teapot " + dir.file("t.png"), &output, true), 1) << output;
  EXPECT_NE(output.find("unknown demo 'teapot'"), std::string::npos) << output;
  EXPECT_EQ(runCommand(qorExecutable() + " ui-render layers " + dir.file("t.png") + " --device toaster", &output, true), 1);
  EXPECT_EQ(runCommand(qorExecutable() + " ui-render layers", &output, true), 2);
  EXPECT_NE(runCommand(qorExecutable() + " ui-render layers /nonexistent/dir/out.png", &output, true), 0);
}

}  // namespace
