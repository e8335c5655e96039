/*
 * Runs the drawing and PNG commands as child processes with a temporary home, then decodes the
 * written picture in the test itself to check single pixels as well as what the commands print.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/bitmap/PNG.h"
#include "tests/support/TempDir.h"

namespace {

int qorInHome(const std::string& arguments, const std::string& home, std::string* output) {
  return runCommand("APP_HOME='" + home + "' VELTRIX_RESOURCE_PATH='" + sourceDir() + "/resources/veltrix' " +
                        qorExecutable() + " " + arguments,
                    output);
}

TEST(RenderCommands, FillTestDrawsAPictureThatPngInfoReads) {
  TempDir home;
  const std::string png = home.file("fill.png");
  std::string output;
  ASSERT_EQ(qorInHome("fill-test '" + png + "'", home.path(), &output), 0) << output;
  ASSERT_EQ(qorInHome("png-info '" + png + "'", home.path(), &output), 0) << output;
  EXPECT_EQ(output, "size 640 x 400\nformat 1 (BGRA)\nbytes per row 2560\nbacking 0\nflipped no\n");
  auto bitmap = veltrix::graphics::read_png(png.c_str());
  ASSERT_TRUE(bitmap);
  const auto* p = static_cast<const uint8_t*>(bitmap->data());
  // The background in a corner, and the dark panel behind the glyphs.
  EXPECT_EQ(p[3], 255);
  EXPECT_EQ(p[2], 250);
  // The subtraction turns a height above the bottom edge into a stored row: y 100 lies in row 400
  // - 1 - 100 = 299. At 2560 bytes a row and 4 a pixel, x 230 there starts at byte 766360.
  const size_t panel = (400 - 1 - 100) * 2560 + 230 * 4;
  EXPECT_EQ(p[panel + 2], 60);
  // Some panel pixels are glyph-white.
  int white = 0;
  // Scans 25 rows of 360 pixels and compares the blue byte alone.
  for (size_t row = 400 - 1 - 150; row < 400 - 1 - 125; ++row)
    for (size_t x = 240; x < 600; ++x) white += p[row * 2560 + x * 4] == 255;
  EXPECT_GT(white, 100);
}

TEST(RenderCommands, PngInfoRefusesWhatIsNotAPicture) {
  TempDir home;
  writeTextFile(home.file("not.png"), "not a picture");
  std::string output;
  EXPECT_EQ(qorInHome("png-info '" + home.file("not.png") + "' 2>&1", home.path(), &output), 1);
  EXPECT_NE(output.find("cannot read a PNG bitmap"), std::string::npos) << output;
  EXPECT_EQ(qorInHome("png-info 2>&1", home.path(), &output), 2);
}

}  // namespace
