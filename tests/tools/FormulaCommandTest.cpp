/*
 * Runs `qor formula` as a separate process and checks its exit status, the tree it prints and the
 * pictures it writes. Dumps go through a plain helper, drawings through one that also sets a home
 * and the engine's resources. Status 1 means that the source does not parse, and 2 that the
 * command was misused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/bitmap/PNG.h"
#include "tests/support/TempDir.h"

namespace {

// The arguments pass through a shell, so LaTeX with backslashes needs single quotes around it.
int formula(const std::string& arguments, std::string* output, bool mergeStderr = false) {
  return runCommand(qorExecutable() + " formula " + arguments, output, mergeStderr);
}

}  // namespace

TEST(FormulaCommandTest, DumpPrintsTheTree) {
  std::string output;
  ASSERT_EQ(formula("--dump 'x^2'", &output), 0);
  EXPECT_EQ(output,
            "Concatenation {\n  SuperScript {\n    Script: {\n      Text: 2\n    }\n    Text: x\n  }\n}\n");
  // The space between the two delimited formulas leaves no node of its own in the tree.
  ASSERT_EQ(formula("--dump --delimited '\\(a\\) \\(b\\)'", &output), 0);
  EXPECT_EQ(output, "Concatenation {\n  Text: a\n  Text: b\n}\n");
}

TEST(FormulaCommandTest, ASourceThatDoesNotParseFails) {
  std::string output;
  EXPECT_EQ(formula("--dump '\\frac12'", &output, true), 1);
  EXPECT_EQ(output, "qor formula: the source does not parse\n");
  // Without --dump a lone source is a misuse, as a drawing also needs the picture's path.
  EXPECT_EQ(formula("'x^2'", &output, true), 2);
  EXPECT_NE(output.find("usage: qor formula --dump [--delimited] LATEX"), std::string::npos) << output;
  EXPECT_EQ(formula("--dump a b", &output, true), 2);
}

namespace {

int drawFormula(const TempDir& home, const std::string& arguments, std::string* output) {
  return runCommand("APP_HOME='" + home.path() + "' VELTRIX_RESOURCE_PATH='" + sourceDir() + "/resources/veltrix' " +
                        qorExecutable() + " formula " + arguments,
                    output, true);
}

}  // namespace

TEST(FormulaCommandTest, DrawsAFormulaIntoAPicture) {
  TempDir home;
  const std::string png = home.file("f.png");
  std::string output;
  ASSERT_EQ(drawFormula(home, "'\\frac{a}{b}+\\sqrt[3]{x}+\\sum_{i=1}^n x_i^2+\\int_0^1 f' '" + png + "'", &output), 0)
      << output;
  // Only the start of the output is compared, so what follows the parenthesis may vary.
  EXPECT_EQ(output.rfind("wrote " + png + " (", 0), 0u) << output;
  auto picture = veltrix::graphics::read_png(png.c_str());
  ASSERT_TRUE(picture);
  EXPECT_GT(picture->width(), 100u);
  EXPECT_GT(picture->height(), 30u);
  const auto* p = static_cast<const uint8_t*>(picture->data());
  size_t dark = 0, light = 0;
  // Rows are bytes_per_row apart, which can be more than four bytes times the width. The first
  // byte of each pixel decides: below 128 counts as dark.
  for (uint64_t y = 0; y < picture->height(); ++y)
    for (uint64_t x = 0; x < picture->width(); ++x) (p[y * picture->bytes_per_row() + x * 4] < 128 ? dark : light)++;
  EXPECT_GT(dark, 200u);  // black ink on white
  EXPECT_GT(light, dark);
  // A larger size makes a larger picture.
  ASSERT_EQ(drawFormula(home, "--size 20 --dpi 144 --scale 1 'x' '" + home.file("x.png") + "'", &output), 0) << output;
  auto larger = veltrix::graphics::read_png(home.file("x.png").c_str());
  ASSERT_TRUE(larger);
  // 20 points at 144 dpi make 20 * 144 / 72 = 40 pixels. The height is then about 18.4 + 2 * 6.7,
  // nearly 32, which leaves some room above 25.
  EXPECT_GT(larger->height(), 25u);  // an em of 40 pixels: x, 0.46 em high, and a sixth of an em above and below
}

TEST(FormulaCommandTest, DrawingRefusesSizesOutOfRange) {
  TempDir home;
  std::string output;
  // The leading space ends the option's value, so "--size 0" is followed by the source x and the
  // quoted path.
  const std::string png = " x '" + home.file("f.png") + "'";
  // Misuses, which exit 2.
  EXPECT_EQ(drawFormula(home, "--size 0" + png, &output), 2);
  EXPECT_EQ(output, "qor formula: --size takes points from 1 to 500\n");
  EXPECT_EQ(drawFormula(home, "--size 501" + png, &output), 2);
  EXPECT_EQ(drawFormula(home, "--dpi -3" + png, &output), 2);
  EXPECT_EQ(drawFormula(home, "--scale 2.5" + png, &output), 2);
  EXPECT_EQ(drawFormula(home, "'\\frac12'" + std::string(" '") + home.file("f.png") + "'", &output), 1);
  EXPECT_EQ(output, "qor formula: the source does not parse\n");
}
