/*
 * Runs `qor atoms` as a separate process and compares its exit status and the tab-separated lines
 * it prints with fixed expectations. Each test owns a temporary directory; where a style sheet is
 * needed it is written there first, and its path goes into the command line. The expected widths
 * rest on the test font at 20 px, where a two-letter box is 20 wide.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures/fonts/TestFonts.h"
#include "tests/support/TempDir.h"

namespace {

// Writes a sheet that sets the test font at 20 px and the given extra members.
std::string sheet(const TempDir& dir, const std::string& members = "") {
  // The name is fixed, so two calls with one directory return the same path; a test that needs two
  // different sheets at once needs two directories.
  std::string path = dir.file("sheet.json");
  writeTextFile(path, "{\"font_file\": \"" + atomTestFontDirectory() + "/QorAtoms-Regular.ttf\", \"size\": 20" +
                          (members.empty() ? "" : ", " + members) + "}");
  return path;
}

// The arguments reach a shell as they stand, so a text with a space needs its own quotes, and a
// redirection may be added.
int atoms(const std::string& arguments, std::string* out) {
  return runCommand(qorExecutable() + " atoms " + arguments, out);
}

// After the kind come width, stretch, shrink, penalty, flags and text. The glues around a break
// cancel when it is not taken: between the words, stretch 4 and -4 sum to 0 and leave a space 4
// wide.
const char* kLeftWords =
    "glue\t0\t5\t0\t0\t-\t\n"
    "penalty\t0\t0\t0\t0\t-\t\n"
    "glue\t0\t-5\t0\t0\t-\t\n"
    "box\t20\t0\t0\t0\t-\t\"ab\"\n"
    "glue\t0\t5\t0\t0\t-\t\n"
    "penalty\t0\t0\t0\t0\t-\t\n"
    "glue\t0\t-5\t0\t0\t-\t\n"
    "glue\t0\t4\t0\t0\t-\t\n"
    "penalty\t0\t0\t0\t0\t-\t\n"
    "glue\t4\t-4\t0\t0\t-\t\n"
    "glue\t0\t5\t0\t0\t-\t\n"
    "penalty\t0\t0\t0\t0\t-\t\n"
    "glue\t0\t-5\t0\t0\t-\t\n"
    "box\t20\t0\t0\t0\t-\t\"cd\"\n"
    "glue\t0\t32767\t0\t0\t-\t\n"
    "penalty\t0\t0\t0\t-1000\t-\t\n";

}  // namespace

TEST(AtomsCommand, PrintsOneAtomPerLine) {
  TempDir dir;
  std::string out;
  ASSERT_EQ(atoms("--sheet " + sheet(dir) + " 'ab cd'", &out), 0);
  EXPECT_EQ(out, kLeftWords);
  ASSERT_EQ(atoms("--align right --sheet " + sheet(dir) + " 'ab cd'", &out), 0);
  EXPECT_EQ(out, kLeftWords);
}

TEST(AtomsCommand, JustifiedHyphenatedAndIndented) {
  TempDir dir;
  std::string out;
  ASSERT_EQ(atoms("--align justify --sheet " + sheet(dir, "\"hyphenation\": true, \"first_line_indent\": 1") + " table",
                  &out),
            0);
  // An indent of 1 at size 20 gives the empty box of 20. The break inside "table" costs 50 and
  // adds a width of 5 if taken.
  EXPECT_EQ(out,
            "box\t20\t0\t0\t0\t-\t\n"
            "glue\t0\t1\t1\t0\t-\t\n"
            "box\t20\t0\t0\t0\t-\t\"ta\"\n"
            "penalty\t5\t0\t0\t50\tflagged\t\n"
            "box\t30\t0\t0\t0\t-\t\"ble\"\n"
            "glue\t0\t32767\t0\t0\t-\t\n"
            "penalty\t0\t0\t0\t-1000\t-\t\n");
}

TEST(AtomsCommand, StylesOfTheSheetFrameTheRun) {
  TempDir dir;
  std::string out;
  ASSERT_EQ(atoms("--sheet " + sheet(dir, "\"classes\": \"pad\", \"styles\": {\"pad\": {\"padding\": [0, 0.5, 0, 0.5]}}") +
                      " ab",
                  &out),
            0);
  // Padding of 0.5 at size 20 puts an empty box of 10 before the text.
  EXPECT_EQ(out.substr(0, out.find('\n')), "box\t10\t0\t0\t0\t-\t");
}

TEST(AtomsCommand, CjkPunctuationShowsItsAdjustment) {
  TempDir dir;
  std::string out;
  ASSERT_EQ(atoms("--sheet " + sheet(dir) + " '\xE3\x80\x8D\xE3\x80\x8C'", &out), 0);  // U+300D U+300C
  EXPECT_NE(out.find("box\t10\t0\t0\t0\thalf,leading\t\"\xE3\x80\x8C\"\n"), std::string::npos) << out;
}

TEST(AtomsCommand, RefusesBadArguments) {
  TempDir dir;
  std::string out;
  EXPECT_EQ(atoms("", &out), 2);
  EXPECT_EQ(atoms("--align middle ab", &out), 2);
  EXPECT_EQ(atoms("--sheet " + dir.file("missing.json") + " ab 2>/dev/null", &out), 1);
  writeTextFile(dir.file("bad.json"), "[1, 2");
  EXPECT_EQ(atoms("--sheet " + dir.file("bad.json") + " ab 2>/dev/null", &out), 1);
}

TEST(AtomsCommand, RefusesFontSizesWhosePixelSizeDoesNotFit) {
  TempDir dir;
  const std::string path = dir.file("big.json");
  // Written by hand because sheet() fixes the size at 20.
  writeTextFile(path, "{\"font_file\": \"" + atomTestFontDirectory() + "/QorAtoms-Regular.ttf\", \"size\": 100000}");
  std::string out;
  EXPECT_EQ(runCommand(qorExecutable() + " atoms --sheet " + path + " ab", &out, true), 1);
  EXPECT_NE(out.find("the size 100000 is too large for a font"), std::string::npos) << out;
}
