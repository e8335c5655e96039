/*
 * Sets short texts with the lines command and checks the picture it draws, by golden or by
 * counting dark pixels, along with the size and line count it prints. A test font with known glyph
 * widths makes line breaks and positions predictable.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/bitmap/PNG.h"
#include "tests/fixtures/fonts/TestFonts.h"
#include "tests/support/EngineGolden.h"
#include "tests/support/TempDir.h"

namespace {

// The sheet is written anew on each call, and the arguments come last, so a caller can add
// options, text, the output path and even a redirection.
int lines(const TempDir& home, const std::string& arguments, std::string* out) {
  const std::string sheet = home.file("sheet.json");
  writeTextFile(sheet, "{\"font_file\": \"" + atomTestFontDirectory() + "/QorAtoms-Regular.ttf\", \"size\": 20}");
  return runCommand("APP_HOME='" + home.path() + "' VELTRIX_RESOURCE_PATH='" + sourceDir() + "/resources/veltrix' " +
                        qorExecutable() + " lines --sheet '" + sheet + "' " + arguments,
                    out);
}

// The golden was drawn by this command and looked at: three justified lines (by optimum fit) of
// Latin words and ideographs, each glyph a bar.
TEST(LinesCommand, DrawsAJustifiedLatinAndCJKParagraphLikeTheGolden) {
  TempDir home;
  const std::string png = home.file("lines.png");
  std::string out;
  ASSERT_EQ(lines(home, "--width 200 --align justify 'latin words and 中文日本語 mixed text in one paragraph' '" + png + "'",
                  &out),
            0)
      << out;
  // The picture is 20 px wider than the line: 220 for a width of 200, and 120 for 100 in the long
  // paragraph's test.
  EXPECT_EQ(out, "wrote " + png + " (220 x 80, 3 lines)\n");
  auto drawn = veltrix::graphics::read_png(png.c_str());
  ASSERT_TRUE(drawn);
  expectLikeGolden(*drawn, sourceDir() + "/tests/fixtures/typesetter/lines-latin-cjk.png");
}

TEST(LinesCommand, AlignmentMovesTheLinesAndBadArgumentsFail) {
  TempDir home;
  std::string out;
  EXPECT_EQ(lines(home, "--width 200 --align right 'ab cd' '" + home.file("r.png") + "'", &out), 0) << out;
  auto right = veltrix::graphics::read_png(home.file("r.png").c_str());
  ASSERT_TRUE(right);
  // "ab cd" is 10 + 10 + 4 + 10 + 10 = 44 px wide, so the left 150 px hold no ink.
  const auto* p = static_cast<const uint8_t*>(right->data());
  int dark_left = 0, dark_right = 0;
  for (uint64_t y = 0; y < right->height(); ++y)
    for (uint64_t x = 0; x < right->width(); ++x) {
      // A pixel takes four bytes and only its first is tested. Rows are stepped by bytes_per_row
      // because they may be longer than the width times four.
      const bool dark = p[y * right->bytes_per_row() + x * 4] < 128;
      (x < 160 ? dark_left : dark_right) += dark;
    }
  EXPECT_EQ(dark_left, 0);
  EXPECT_GT(dark_right, 20);
  // A width that is zero or not a number exits with 1; an unknown alignment or a missing output
  // path is a misuse and exits with 2.
  EXPECT_EQ(lines(home, "--width 0 ab '" + home.file("x.png") + "' 2>/dev/null", &out), 1);
  EXPECT_EQ(lines(home, "--width wide ab '" + home.file("x.png") + "' 2>/dev/null", &out), 1);
  EXPECT_EQ(lines(home, "--align middle ab '" + home.file("x.png") + "' 2>/dev/null", &out), 2);
  EXPECT_EQ(lines(home, "ab 2>/dev/null", &out), 2);
}

TEST(LinesCommand, AWordWiderThanTheLineStandsAlone) {
  TempDir home;
  std::string out;
  // The first four letters alone take 40 px, more than the 30 allowed, yet the word is neither
  // split nor dropped: it fills one line and "ab" the next.
  ASSERT_EQ(lines(home, "--width 30 'abcdefgh ab' '" + home.file("w.png") + "'", &out), 0) << out;
  EXPECT_NE(out.find(", 2 lines)"), std::string::npos) << out;
}

TEST(LinesCommand, AVeryLongParagraphIsCutAtThePictureLimit) {
  TempDir home;
  std::string text;
  // Four words fit a line (4 × 20 + 3 × 4 = 92 px), so this makes about 5000 lines, far taller
  // than 8192 px. The command must still succeed with a cut picture.
  for (int i = 0; i < 20000; ++i) text += "ab ";
  std::string out;
  ASSERT_EQ(lines(home, "--width 100 '" + text + "' '" + home.file("long.png") + "'", &out), 0) << out;
  EXPECT_NE(out.find("(120 x 8192, "), std::string::npos) << out;
}

}  // namespace
