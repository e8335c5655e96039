/*
 * Checks the hyphenate, breaks and detect commands of the qor binary by what they print and their
 * exit status. The tests hand their arguments to one helper, which pastes them into a shell
 * command line, so each argument string carries its own quoting. Missing arguments exit with 2,
 * and input that is not UTF-8 with 1.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempDir.h"

namespace {

// Runs qor with a private app home (the engine's log file lands there) and the
// engine's resources of this checkout.
int qor(const std::string& arguments, std::string* output, bool mergeStderr = false) {
  // Built on the first call and shared by all later calls in this process.
  static ScopedAppHome home;
  const std::string command =
      "VELTRIX_RESOURCE_PATH='" + sourceDir() + "/resources/veltrix' " + qorExecutable() + " " + arguments;
  return runCommand(command, output, mergeStderr);
}

}  // namespace

TEST(EngineTextCommandsTest, HyphenatePrintsEachWordWithItsBreaks) {
  std::string output;
  // The literal is split after \x9C because b and e are hex digits and would be read as part of
  // the escape.
  ASSERT_EQ(qor("hyphenate hyphenation Typesetting present associate an revile \xC3\x9C" "bersetzung", &output), 0);
  EXPECT_EQ(output,
            "hy-phen-ation\nType-set-ting\npresent\nas-so-ciate\nan\nrevile\n\xC3\x9C" "ber-set-zung\n");
}

TEST(EngineTextCommandsTest, HyphenateNeedsWordsAndUtf8) {
  std::string output;
  EXPECT_EQ(qor("hyphenate", &output, true), 2);
  EXPECT_NE(output.find("usage: qor hyphenate WORD..."), std::string::npos);
  // The shell's printf turns the octal escape into the byte 0xFF, which occurs nowhere in valid
  // UTF-8.
  EXPECT_EQ(qor("hyphenate \"$(printf '\\377')\"", &output, true), 1);
  EXPECT_NE(output.find("qor hyphenate: not UTF-8"), std::string::npos) << output;
}

TEST(EngineTextCommandsTest, BreaksPrintsWordKindsAndLineBreakClasses) {
  std::string output;
  // "Hi 12 " then man ZWJ woman: the joiner must not stop the engine.
  ASSERT_EQ(qor("breaks 'Hi 12 \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9'", &output), 0) << output;
  EXPECT_EQ(output.rfind("word 0 2 letters \"Hi\"\nword 2 3 none \" \"\nword 3 5 number \"12\"\n", 0), 0u) << output;
  EXPECT_NE(output.find("char 0 U+0048 AL Allowed Allowed\n"), std::string::npos) << output;
  // Indexes count UTF-16 units: the man takes 6 and 7 as a surrogate pair, so the joiner is 8 and
  // the woman 9.
  EXPECT_NE(output.find("char 6 U+1F468 ID Allowed Allowed\nchar 8 U+200D CM Prohibited Allowed\n"
                        "char 9 U+1F469 ID Allowed Allowed\n"),
            std::string::npos)
      << output;
}

TEST(EngineTextCommandsTest, DetectPrintsFormulasAndLinks) {
  std::string output;
  ASSERT_EQ(qor("detect 'See \\(E=mc^2\\) at https://example.com/a, or jane@example.org.'", &output), 0) << output;
  // The numbers are start and length, not start and end as in breaks: the formula fills 4 to 14, "
  // at " takes four more, and the URL starts at 18. The comma and the final full stop stay outside
  // the matches.
  EXPECT_EQ(output,
            "formula 4 10 \\(E=mc^2\\)\n"
            "url 18 21 https://example.com/a\n"
            "email 44 16 jane@example.org\n");
  ASSERT_EQ(qor("detect 'nothing here'", &output), 0);
  EXPECT_EQ(output, "");
  EXPECT_EQ(qor("detect", &output, true), 2);
}
