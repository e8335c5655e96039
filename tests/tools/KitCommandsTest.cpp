/*
 * Runs kit-shadow and kit-demo in a temporary home, then decodes the PNGs they write and checks
 * sizes and a few chosen pixels instead of whole goldens. The helper points the resource path at
 * the source tree, so the commands work without an installed copy of the resources.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/graphics/CGImage.h"
#include "tests/support/TempDir.h"

namespace {

int qor(const std::string& arguments, const std::string& home, std::string* output) {
  return runCommand("APP_HOME='" + home + "' VELTRIX_RESOURCE_PATH='" + sourceDir() + "/resources/veltrix' " +
                        qorExecutable() + " " + arguments,
                    output);
}

}  // namespace

TEST(KitCommands, KitShadowDrawsShapesOverTheirShadow) {
  TempDir home;
  std::string png = home.file("shadow.png");
  std::string output;
  ASSERT_EQ(qor("kit-shadow '" + png + "'", home.path(), &output), 0) << output;
  Ref<CGImage> image = CGImage::createWithData(Data(std::string_view(readTextFile(png))));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 480u);
  EXPECT_EQ(image->height(), 200u);
  // The light background, the red square, and the shadow below the square's lower edge.
  EXPECT_EQ(image->pixelAt(5, 5), 0xFFF4F2E5u);
  // Pixels read as 0xAARRGGBB, so a shift of 16 gives red and one of 8 gives green. Strong red
  // with little green tells the square from the background, whose green is 0xF2.
  EXPECT_GT((image->pixelAt(90, 95) >> 16) & 0xFF, 200u);
  EXPECT_LT((image->pixelAt(90, 95) >> 8) & 0xFF, 80u);
  // The background's red is 0xF4, or 244, so an opaque pixel below 200 has been darkened by the
  // shadow. Forty rows further down the exact background is back, which bounds the shadow's reach.
  uint32_t shadow = image->pixelAt(100, 155);
  EXPECT_EQ(shadow >> 24, 0xFFu);
  EXPECT_LT((shadow >> 16) & 0xFF, 200u);
  EXPECT_EQ(image->pixelAt(100, 195), 0xFFF4F2E5u);
}

TEST(KitCommands, KitDemoBuildsSavesReopensAndDrawsEveryPageWithItsPictures) {
  TempDir home;
  std::string output;
  ASSERT_EQ(qor("kit-demo '" + home.file("demo") + "'", home.path(), &output), 0) << output;
  EXPECT_NE(output.find("valid; reopened with the layout file of \"demo-15pt\""), std::string::npos) << output;
  EXPECT_TRUE(std::filesystem::exists(home.file("demo/cache/demo-15pt.veltrix-layout")));
  // The second page opens with the valley picture: its sky, drawn from the PNG
  // the manager served, fills the top of the picture area.
  Ref<CGImage> page = CGImage::createWithData(Data(std::string_view(readTextFile(home.file("demo/p002.png")))));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->width(), 704u);
  EXPECT_EQ(page->height(), 1024u);
  // Counts the exact sky colour down one column of the top 300 rows. Asking for more than 100
  // matches leaves room for the margin above the picture and for whatever lies below the sky.
  int sky = 0;
  for (size_t y = 0; y < 300; ++y)
    if (page->pixelAt(100, y) == 0xFF8CBFF2u) ++sky;
  EXPECT_GT(sky, 100);
  EXPECT_TRUE(std::filesystem::exists(home.file("demo/p001.png")));
}
