#include <gtest/gtest.h>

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
  EXPECT_GT((image->pixelAt(90, 95) >> 16) & 0xFF, 200u);
  EXPECT_LT((image->pixelAt(90, 95) >> 8) & 0xFF, 80u);
  uint32_t shadow = image->pixelAt(100, 155);
  EXPECT_EQ(shadow >> 24, 0xFFu);
  EXPECT_LT((shadow >> 16) & 0xFF, 200u);
  EXPECT_EQ(image->pixelAt(100, 195), 0xFFF4F2E5u);
}
