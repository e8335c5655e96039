#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Data.h"
#include "platform/graphics/CGImage.h"
#include "tests/support/TempDir.h"

namespace {

// Goldens are reviewed by eye; QOR_UPDATE_GOLDENS=1 writes the new renderings over them.
bool updatingGoldens() {
  const char* flag = std::getenv("QOR_UPDATE_GOLDENS");
  return flag && std::string(flag) == "1";
}

// The largest difference of any channel of any pixel; -1 when the sizes differ.
int largestDifference(const CGImage& a, const CGImage& b) {
  if (a.width() != b.width() || a.height() != b.height()) return -1;
  int largest = 0;
  for (size_t i = 0; i < a.pixels().size(); ++i) {
    for (int shift = 0; shift < 32; shift += 8) {
      int d = std::abs(int((a.pixels()[i] >> shift) & 0xff) - int((b.pixels()[i] >> shift) & 0xff));
      largest = std::max(largest, d);
    }
  }
  return largest;
}

// Renders one demo in a fresh app home and compares it with its golden, named
// after the demo, its variant and the device.
void expectMatchesGolden(const std::string& demo, const std::string& profile, const std::string& variant = "",
                         const std::string& options = "") {
  TempDir dir;
  const std::string name = demo + (variant.empty() ? "" : "-" + variant) + "-" + profile + ".png";
  std::string output;
  const int status = runCommand("APP_HOME='" + dir.path() + "' " + qorExecutable() + " ui-render " + demo + " " +
                                    dir.file(name) + " --device " + profile + options,
                                &output, true);
  ASSERT_EQ(status, 0) << name << ": " << output;
  Data rendered = Data::contentsOfFile(dir.file(name));
  if (updatingGoldens()) ASSERT_TRUE(rendered.writeToFile(fixturePath("ui-render/" + name)));
  Ref<CGImage> image = CGImage::createWithData(rendered);
  Ref<CGImage> golden = CGImage::createWithData(Data::contentsOfFile(fixturePath("ui-render/" + name)));
  ASSERT_TRUE(image) << name;
  ASSERT_TRUE(golden) << name;
  const int difference = largestDifference(*image, *golden);
  EXPECT_GE(difference, 0) << name << ": size " << image->width() << "x" << image->height();
  EXPECT_LE(difference, 8) << name;
}

TEST(UiRenderCommand, DemoWindowsMatchTheirGoldens) {
  for (const char* demo : {"layers", "navigation", "layout", "list", "text", "controls", "system", "kit-text", "kit-gl",
                           "kit-layout", "paging", "kit-buttons", "kit-controls", "kit-alerts", "kit-hud"}) {
    for (const char* profile : {"iphone-4.7", "ipad"}) expectMatchesGolden(demo, profile);
  }
}

TEST(UiRenderCommand, ReaderPageMatchesItsGoldens) {
  for (const char* profile : {"iphone-4.7", "ipad"}) {
    expectMatchesGolden("reader-page", profile);
    expectMatchesGolden("reader-page", profile, "pulled", " --pulled");
  }
}

TEST(UiRenderCommand, ReaderSpecialPagesMatchTheirGoldens) {
  for (const char* demo : {"reader-beginning", "reader-ending", "reader-not-purchased", "reader-gift", "reader-corrupted"}) {
    expectMatchesGolden(demo, "iphone-4.7");
    expectMatchesGolden(demo, "ipad");
    expectMatchesGolden(demo, "iphone-4.7", "dark", " --theme dark");
  }
}

TEST(UiRenderCommand, ReaderControlCenterMatchesItsGoldens) {
  for (const char* demo : {"reader-control-center", "reader-control-center-drag"}) {
    expectMatchesGolden(demo, "iphone-4.7");
    expectMatchesGolden(demo, "ipad");
    expectMatchesGolden(demo, "iphone-4.7", "dark", " --theme dark");
  }
}

TEST(UiRenderCommand, ReaderSelectionAidsMatchTheirGoldens) {
  for (const char* demo : {"reader-selection-menu", "reader-footnote"}) {
    for (const char* profile : {"iphone-4.7", "ipad"}) expectMatchesGolden(demo, profile);
  }
}

TEST(UiRenderCommand, ScreenButtonsMatchTheirGoldens) {
  for (const char* profile : {"iphone-4.7", "ipad"}) expectMatchesGolden("screen-buttons", profile);
}

TEST(UiRenderCommand, ReaderNavigationScreensMatchTheirGoldens) {
  for (const char* demo : {"reader-contents", "reader-contents-serial", "reader-image-viewer"}) {
    for (const char* profile : {"iphone-4.7", "ipad"}) expectMatchesGolden(demo, profile);
  }
  expectMatchesGolden("reader-contents", "iphone-4.7", "dark", " --theme dark");
}

TEST(UiRenderCommand, ShellScreensMatchTheirGoldens) {
  for (const char* demo : {"shell-root", "shell-welcome"}) {
    for (const char* profile : {"iphone-4.7", "ipad"}) expectMatchesGolden(demo, profile);
  }
}

TEST(UiRenderCommand, ShelfCellsMatchTheirGoldens) {
  for (const char* profile : {"iphone-4.7", "ipad"}) expectMatchesGolden("shelf-cells", profile);
}

TEST(UiRenderCommand, LinksMesasEGLAndOpenGLES) {
  std::string output;
  ASSERT_EQ(runCommand("ldd " + qorExecutable(), &output), 0) << output;
  EXPECT_NE(output.find("libEGL.so"), std::string::npos) << output;
  EXPECT_NE(output.find("libGLESv1_CM.so"), std::string::npos) << output;
}

TEST(UiRenderCommand, PagingTreeListsTheLoadedPages) {
  TempDir dir;
  std::string output;
  ASSERT_EQ(runCommand(qorExecutable() + " ui-render paging " + dir.file("p.png") + " --device iphone-4.7 --tree", &output), 0)
      << output;
  EXPECT_NE(output.find("<NumberedPageView frame={{750, 0}, {375, 667}}>"), std::string::npos) << output;
  EXPECT_NE(output.find("page (0, 2)\npage (2, 0)\n"), std::string::npos) << output;
}

TEST(UiRenderCommand, TreeListsTheViewsWithFrames) {
  TempDir dir;
  std::string output;
  int status = runCommand(qorExecutable() + " ui-render navigation " + dir.file("n.png") + " --device ipad --tree", &output);
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("<UIWindow frame={{0, 0}, {768, 1024}}>\n"), std::string::npos) << output;
  EXPECT_NE(output.find("   <UIView frame={{144, 312}, {480, 400}}>\n"), std::string::npos) << output;  // the sheet
  EXPECT_NE(output.find("      <UINavigationBar frame={{0, 20}, {768, 44}}>\n"), std::string::npos) << output;
}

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
