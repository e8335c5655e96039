#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures/fonts/TestFonts.h"
#include "tests/support/TempDir.h"

namespace {

// A fontconfig configuration that adds the test fonts to the installed ones.
// It and fontconfig's cache stay outside the font directory, which fontconfig
// scans.
const std::string& fontconfigFile() {
  static TempDir configuration;
  static const std::string path = [] {
    const std::string file = configuration.file("fonts.conf");
    // Our cache directory first, so that fontconfig writes its cache of the
    // test fonts there and not into the system's.
    writeTextFile(file, "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                        "  <cachedir>" + configuration.path() + "</cachedir>\n  <dir>" + testFontDirectory() +
                        "</dir>\n  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n</fontconfig>\n");
    return file;
  }();
  return path;
}

// Runs `qor font` with the engine's resources of this checkout and the test fonts installed.
int qorFont(const std::string& arguments, std::string* output, bool mergeStderr = false) {
  const std::string command = "VELTRIX_RESOURCE_PATH='" + sourceDir() + "/resources/veltrix' FONTCONFIG_FILE='" +
                              fontconfigFile() + "' " + qorExecutable() + " font " + arguments;
  return runCommand(command, output, mergeStderr);
}

TEST(FontCommandTest, PrintsTheChainAndTheFaceOfEachCodePoint) {
  std::string output;
  ASSERT_EQ(qorFont("QorTest-Regular,QorTest-Bold 10 41 56 4E2D U+2192 10FFFD", &output), 0) << output;
  // The names asked for, then the system cascade: the Latin face of the
  // configuration, then a CJK face (whichever the system has).
  EXPECT_EQ(output.rfind("font QorTest-Regular,QorTest-Bold 10pt\nchain 0 QorTest-Regular\nchain 1 QorTest-Bold\n"
                         "chain 2 DejaVuSans\nchain 3 ",
                         0),
            0u)
      << output;
  EXPECT_NE(output.find("U+0041 QorTest-Regular 6\n"), std::string::npos) << output;
  EXPECT_NE(output.find("U+0056 QorTest-Regular 6\n"), std::string::npos) << output;
  EXPECT_NE(output.find("U+2192 DejaVuSans "), std::string::npos) << output;
  EXPECT_NE(output.find("U+10FFFD none\n"), std::string::npos) << output;
  const size_t cjk = output.find("U+4E2D ");
  ASSERT_NE(cjk, std::string::npos) << output;
  const std::string cjkName = output.substr(cjk + 7, output.find(' ', cjk + 7) - cjk - 7);
  EXPECT_NE(output.find("chain 3 " + cjkName + "\n"), std::string::npos) << output;
}

TEST(FontCommandTest, ReportsBadNamesAndArguments) {
  const struct {
    std::string arguments;
    int status;
    std::string message;
  } cases[] = {
      {"NoSuchFont 12", 1, "VTFontCreateWithName: Failed to open sub-font \"NoSuchFont\"."},
      {"DejaVuSans,,DejaVuSans-Bold 12", 1, "VTFontCreateWithName: Empty sub-font postscript name."},
      {"DejaVuSans 0", 2, "qor font: '0' is not a size in points"},
      {"DejaVuSans", 2, "qor font: missing SIZE"},
      {"DejaVuSans 12 zz", 2, "qor font: 'zz' is not a code point"},
      // Past the range, not read as all ones.
      {"DejaVuSans 18446744073709551616 41", 2, "qor font: '18446744073709551616' is not a size in points"},
      {"DejaVuSans 18446744073709551615 41", 1,
       "VTFontCreateWithName: The pixel size of point size 18446744073709551615, resolution 72 and backing scale 1 "
       "does not fit."},
  };
  for (const auto& c : cases) {
    std::string output;
    EXPECT_EQ(qorFont(c.arguments, &output, true), c.status) << c.arguments;
    EXPECT_NE(output.find(c.message), std::string::npos) << c.arguments << "\n" << output;
  }
}

}  // namespace
