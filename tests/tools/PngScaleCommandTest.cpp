/*
 * Checks `qor png-scale` by writing two-coloured pictures, scaling them and reading the results
 * back. The printed sizes show how the height is derived from the width, and pixels near the edges
 * show that the colours stay on their sides. A last test goes through misuse, bad widths and
 * unusable files.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/graphics/CGImage.h"
#include "tests/support/TempDir.h"

namespace {

// Alpha is the top byte, then red, green and blue, so both colours are opaque.
constexpr uint32_t kRed = 0xffff0000, kBlue = 0xff0000ff;

// An opaque picture, red on its left half and blue on its right.
void writeHalves(const std::string& path, size_t width, size_t height) {
  std::vector<uint32_t> pixels(width * height);
  for (size_t y = 0; y < height; ++y)
    for (size_t x = 0; x < width; ++x) pixels[y * width + x] = x < width / 2 ? kRed : kBlue;
  Ref<CGImage> image = CGImage::create(width, height, std::move(pixels), true);
  // A failed ASSERT leaves only this function, not the test that called it.
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(image->pngData().writeToFile(path));
}

Ref<CGImage> readPicture(const std::string& path) { return CGImage::createWithData(Data::contentsOfFile(path)); }

TEST(PngScaleCommand, MakesASmallerCopyThatKeepsProportionsAndColours) {
  TempDir dir;
  writeHalves(dir.file("shot.png"), 750, 1334);
  int status = -1;
  const std::string out =
      runQor("png-scale --width 240 '" + dir.file("shot.png") + "' '" + dir.file("small.png") + "'", &status);
  ASSERT_EQ(status, 0) << out;
  // The height is rounded to the nearest row: 1334 * 240 / 750 is 426.88, hence 427.
  EXPECT_EQ(out, "750 x 1334 -> 240 x 427\n");
  Ref<CGImage> small = readPicture(dir.file("small.png"));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->width(), 240u);
  EXPECT_EQ(small->height(), 427u);
  // The colours meet at column 120 of 240. The pixels read lie well away from it, where scaling
  // may blend them, and include two opposite corners.
  EXPECT_EQ(small->pixelAt(10, 200), kRed);
  EXPECT_EQ(small->pixelAt(230, 200), kBlue);
  EXPECT_EQ(small->pixelAt(0, 0), kRed);
  EXPECT_EQ(small->pixelAt(239, 426), kBlue);
}

TEST(PngScaleCommand, AFlatPictureKeepsOneRowAndAPictureMayGrow) {
  TempDir dir;
  // In proportion, 2 rows at 10 / 4000 would be 0.005 of a row, which rounds to none; the copy
  // must keep one.
  writeHalves(dir.file("flat.png"), 4000, 2);
  int status = -1;
  std::string out = runQor("png-scale --width 10 '" + dir.file("flat.png") + "' '" + dir.file("a.png") + "'", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, "4000 x 2 -> 10 x 1\n");
  writeHalves(dir.file("tiny.png"), 2, 3);
  // The option stands between the two file names here, so its place must not matter. Three rows at
  // 20 / 2 make 30.
  out = runQor("png-scale '" + dir.file("tiny.png") + "' --width 20 '" + dir.file("b.png") + "'", &status);
  ASSERT_EQ(status, 0) << out;
  Ref<CGImage> grown = readPicture(dir.file("b.png"));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(grown->height(), 30u);
  EXPECT_EQ(grown->pixelAt(0, 15), kRed);
  EXPECT_EQ(grown->pixelAt(19, 15), kBlue);
}

// Status 2 is for a missing width or file name, 1 for a value or file that cannot be used. Widths
// 16384 and 16385 stand on either side of the limit: the first passes as a width and fails on the
// size of the result, 16384 * 30 / 40 = 12288 rows.
TEST(PngScaleCommand, RefusesWhatItCannotScale) {
  TempDir dir;
  writeHalves(dir.file("shot.png"), 40, 30);
  writeTextFile(dir.file("text.png"), "not a picture");
  const std::string in = "'" + dir.file("shot.png") + "' ";
  const std::string out = "'" + dir.file("out.png") + "'";
  struct Case {
    std::string arguments;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {in + out, 2, "usage: qor png-scale"},  // no width
      {"--width 20 " + in, 2, "usage: qor png-scale"},  // no output
      {"--width 0 " + in + out, 1, "whole number of pixels"},
      {"--width -5 " + in + out, 1, "whole number of pixels"},
      {"--width 2.5 " + in + out, 1, "whole number of pixels"},
      {"--width 99999999999999999999 " + in + out, 1, "whole number of pixels"},
      {"--width 16385 " + in + out, 1, "whole number of pixels"},
      // 16384 wide keeps the proportions: 12288 rows are over the pixel cap.
      {"--width 16384 " + in + out, 1, "too large"},
      {"--width 20 '" + dir.file("missing.png") + "' " + out, 1, "cannot read"},
      {"--width 20 '" + dir.file("text.png") + "' " + out, 1, "not a PNG or JPEG"},
      {"--width 20 " + in + "'" + dir.file("no/such/dir/out.png") + "'", 1, "cannot write"},
  };
  for (const Case& c : cases) {
    int status = -1;
    const std::string output = runQor("png-scale " + c.arguments, &status);
    EXPECT_EQ(status, c.status) << c.arguments << "\n" << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << c.arguments << "\n" << output;
  }
  // Checked after all the cases: none of the refused runs may have left data in the output file
  // they share.
  EXPECT_FALSE(Data::contentsOfFile(dir.file("out.png")).length() > 0);
}

}  // namespace
