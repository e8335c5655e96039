/*
 * Checks how display names are cleaned and judged: displayNameWithoutControls removes invisible
 * and direction-changing characters, displayNameIsBlank tells whether anything visible remains,
 * and isAcceptableDisplayName combines both with a length limit. One table runs each name through
 * the three functions, so their answers must agree with each other. A second test measures the
 * limit in encoded bytes.
 */
#include "foundation/DisplayNameText.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayNameTextTest, NamesLoseWhatBreaksOrTurnsTheTextAroundThemAndKeepWhatShows) {
  // Some literals are split, as in "\xe2\x80\xae" "A", because A is a hex digit and would
  // otherwise be read as part of the escape. The name with a NUL passes its length of 5, since a
  // plain C string would end at the NUL.
  struct Case {
    const char* what;
    std::string name;
    std::string kept;
    // Not the same as an empty kept: a lone joiner or a run of spaces survives cleaning and still
    // counts as blank.
    bool blank;
  } cases[] = {
      {"a plain name", "Ann Lee", "Ann Lee", false},
      {"letters beyond ASCII", "\xe4\xb9\xa6 Ann", "\xe4\xb9\xa6 Ann", false},
      {"a tab, a line break and a carriage return", "Ann\t\r\nLee", "AnnLee", false},
      {"a NUL and an escape", std::string("A\0nn\x1b", 5), "Ann", false},
      {"a delete and a C1 control", "Ann\x7f\xc2\x85Lee", "AnnLee", false},
      {"the line and paragraph separators", "Ann\xe2\x80\xa8Lee\xe2\x80\xa9", "AnnLee", false},
      {"a right-to-left override", "Ann\xe2\x80\xaetxt.exe", "Anntxt.exe", false},
      {"every embedding and override", "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae" "A", "A", false},
      {"every isolate", "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9" "A", "A", false},
      {"the direction marks and a word joiner", "A\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c\xe2\x81\xa0", "A", false},
      {"a zero-width space alone", "\xe2\x80\x8b", "", true},
      {"a zero-width space between letters", "An\xe2\x80\x8bn", "Ann", false},
      {"a byte-order mark", "\xef\xbb\xbf" "Ann", "Ann", false},
      {"a Hangul filler alone", "\xe3\x85\xa4", "", true},
      {"the Hangul choseong and jungseong fillers", "\xe1\x85\x9f\xe1\x85\xa0", "", true},
      {"a halfwidth Hangul filler", "Ann\xef\xbe\xa0", "Ann", false},
      {"a braille blank", "\xe2\xa0\x80\xe2\xa0\x80", "", true},
      {"a braille letter stays", "\xe2\xa0\x81", "\xe2\xa0\x81", false},
      {"a joiner alone is no name", "\xe2\x80\x8d", "\xe2\x80\x8d", true},
      {"a variation selector alone is no name", "\xef\xb8\x8f", "\xef\xb8\x8f", true},
      {"a flag of tags stays whole",
       "\xf0\x9f\x8f\xb4\xf3\xa0\x81\xa7\xf3\xa0\x81\xa2\xf3\xa0\x81\xa5\xf3\xa0\x81\xae\xf3\xa0\x81\xa7\xf3\xa0\x81\xbf",
       "\xf0\x9f\x8f\xb4\xf3\xa0\x81\xa7\xf3\xa0\x81\xa2\xf3\xa0\x81\xa5\xf3\xa0\x81\xae\xf3\xa0\x81\xa7\xf3\xa0\x81\xbf",
       false},
      {"an emoji family joined by ZWJ", "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7", "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7",
       false},
      {"spaces only", "   ", "   ", true},
      {"ideographic and no-break spaces only", "\xe3\x80\x80\xc2\xa0", "\xe3\x80\x80\xc2\xa0", true},
      {"spaces and an override only", " \xe2\x80\xae ", "  ", true},
      {"nothing", "", "", true},
      {"a byte that is no UTF-8", "Ann\xff", "Ann\xef\xbf\xbd", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(displayNameWithoutControls(c.name), c.kept);
    EXPECT_EQ(displayNameIsBlank(c.name), c.blank);
    // A name is accepted only if cleaning leaves it unchanged, so it is refused rather than
    // silently altered. Three spaces survive cleaning but are blank; "Ann\xff" is not blank, but
    // its bad byte becomes U+FFFD, so both are refused.
    EXPECT_EQ(isAcceptableDisplayName(c.name), !c.blank && c.kept == c.name);
  }
}

TEST(DisplayNameTextTest, TheLengthLimitIsInUTF8Bytes) {
  // The limit is inclusive: a name of exactly the maximum length passes and one more byte fails.
  const std::string longest(kMaximumDisplayNameLength, 'n');
  EXPECT_TRUE(isAcceptableDisplayName(longest));
  EXPECT_FALSE(isAcceptableDisplayName(longest + "n"));
  std::string wide;
  // Each of these characters takes three bytes, so 22 of them make 66. The refusal shows that
  // bytes are counted, not characters.
  for (int i = 0; i < 22; ++i) wide += "\xe4\xb9\xa6";
  EXPECT_FALSE(isAcceptableDisplayName(wide)) << "66 bytes";
}

}  // namespace
