#include "foundation/DisplayNameText.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayNameTextTest, NamesLoseWhatBreaksOrTurnsTheTextAroundThemAndKeepWhatShows) {
  struct Case {
    const char* what;
    std::string name;
    std::string kept;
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
      {"the marks beside the overrides stay", "A\xe2\x80\x8e\xe2\x81\xa0", "A\xe2\x80\x8e\xe2\x81\xa0", false},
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
    EXPECT_EQ(isAcceptableDisplayName(c.name), !c.blank && c.kept == c.name);
  }
}

}  // namespace
