/*
 * Checks the bundled icon images against the script that draws them, then by their pixels, then
 * through lookup by name. All three tests walk the same table of names and sizes, the first two at
 * both the @2x and @3x scale. The first needs python3 at /usr/bin and the source tree.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/uikit/UIImage.h"
#include "tests/support/BundleVersion.h"
#include "tests/support/TempDir.h"

namespace {

struct Icon {
  const char* name;
  // In points, not pixels, which is why one size serves both scales.
  CGSize size;
};
// An icon missing here is checked by no test in this file, even if the script draws it.
const Icon kIcons[] = {{"ic_checked", {22, 22}}, {"ic_unchecked", {22, 22}}, {"ic_close", {16, 16}}, {"ic_back", {12, 20}},
                       {"ic_nav", {22, 22}}, {"ic_nav_close", {22, 22}}, {"ic_checkmark_tiny", {12, 10}},
                       {"ic_underline", {22, 22}}, {"ic_underline_cancel", {22, 22}}, {"ic_annotation", {22, 22}},
                       {"ic_share", {22, 22}}, {"ic_copy", {22, 22}}, {"ic_correction", {22, 22}},
                       {"ic_loupe", {119, 119}}, {"ic_search", {20, 20}}, {"ic_search_s", {14, 14}},
                       {"ic_category", {20, 20}},
                       {"ic_store", {22, 22}}, {"ic_mine", {22, 22}}, {"ic_cart", {22, 22}},
                       {"launch-logo", {80, 80}}, {"cover_default_80", {80, 120}}, {"ic_sample", {22, 22}},
                       {"ic_shelf_bubble", {120, 90}}, {"ic_pause", {36, 36}}, {"ic_download_fail", {36, 36}},
                       {"ic_halvik_broadcast", {30, 30}}, {"ic_sina_weibo", {30, 30}},
                       {"ic_wechat_moments", {30, 30}}, {"ic_wechat", {30, 30}}, {"ic_link", {30, 30}},
                       {"ic_halvik_broadcast_s", {20, 20}}, {"ic_sina_weibo_s", {20, 20}}, {"ic_wechat_s", {20, 20}},
                       {"ic_public", {20, 20}}, {"ic_private", {20, 20}},
                       {"ic_next", {8, 14}}, {"ic_expand", {10, 6}}};

TEST(KitIconsTest, TheCommittedIconsAreWhatTheScriptDraws) {
  TempDir dir;
  // The script draws into a temporary directory, so the committed files are only read. If it fails
  // there is nothing to compare, hence the assertion.
  ASSERT_EQ(runCommand("/usr/bin/python3 " + sourceDir() + "/tools/make_kit_icons.py " + dir.path()), 0);
  for (const Icon& icon : kIcons) {
    for (const char* scale : {"@2x", "@3x"}) {
      std::string file = std::string(icon.name) + scale + ".png";
      // Compares the files' contents whole, so even a change of encoding that leaves the pixels
      // alike is reported.
      EXPECT_EQ(readTextFile(dir.file(file)), readTextFile(sourceDir() + "/resources/app.bundle/" + file))
          << file << " differs from what tools/make_kit_icons.py draws";
    }
  }
}

TEST(KitIconsTest, EachIconIsAOneColourAlphaMaskAtBothScales) {
  for (const Icon& icon : kIcons) {
    for (const char* scale : {"@2x", "@3x"}) {
      Ref<UIImage> image =
          UIImage::imageWithContentsOfFile(sourceDir() + "/resources/app.bundle/" + icon.name + scale + ".png");
      ASSERT_NE(image, nullptr) << icon.name << scale;
      EXPECT_EQ(image->size(), icon.size) << icon.name << scale;
      const CGImage& bitmap = *image->CGImage();
      size_t clear = 0, solid = 0, otherColours = 0;
      // Stays empty until the first opaque pixel, whose colour then becomes the reference for the
      // rest of that image; different icons may differ in colour.
      std::optional<::CGColor> colour;
      for (size_t y = 0; y < bitmap.height(); ++y) {
        for (size_t x = 0; x < bitmap.width(); ++x) {
          ::CGColor c = bitmap.colorAt(x, y);
          clear += c.alpha == 0;
          // Partly transparent pixels, such as smoothed edges, count neither as clear nor as
          // solid, and their colour is not compared.
          if (c.alpha < 1) continue;
          ++solid;
          if (!colour) colour = c;
          otherColours += !(c == *colour);
        }
      }
      // A mask needs both kinds of pixel: without clear ones it would be a filled block, without
      // solid ones it would have no reference colour and the last check would pass on nothing.
      EXPECT_GT(clear, 0u) << icon.name << scale;
      EXPECT_GT(solid, 0u) << icon.name << scale;
      EXPECT_EQ(otherColours, 0u) << icon.name << scale;
    }
  }
}

TEST(KitIconsTest, TheAppFindsThemByName) {
  for (const Icon& icon : kIcons) {
    Ref<UIImage> image = UIImage::imageNamed(icon.name);
    ASSERT_NE(image, nullptr) << icon.name;
    EXPECT_EQ(image->size(), icon.size) << icon.name;
  }
}

}  // namespace
