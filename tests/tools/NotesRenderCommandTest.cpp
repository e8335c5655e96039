// The notes screen's demo of `qor ui-render` against its goldens.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "tests/tools/UiRenderGoldens.h"

namespace {

// A picture apiece, so that the renders, seconds each, run side by side.
class NotesRenderGolden : public ::testing::TestWithParam<UiRenderGolden> {};

TEST_P(NotesRenderGolden, MatchesItsGolden) { expectUiRenderMatchesGolden(GetParam()); }

// The bookmarks rows pass no --tab and so show the tab taken by default. Only the annotations are
// also rendered dark, and the iPad has one row.
constexpr UiRenderGolden kEachTabInBothStyles[] = {
    {"notes-bookmarks-iphone-4.7.png", "notes OUT --device iphone-4.7"},
    {"notes-underlines-iphone-4.7.png", "notes OUT --device iphone-4.7 --tab 1"},
    {"notes-annotations-iphone-4.7.png", "notes OUT --device iphone-4.7 --tab 2"},
    {"notes-annotations-dark-iphone-4.7.png", "notes OUT --device iphone-4.7 --tab 2 --dark"},
    {"notes-bookmarks-ipad.png", "notes OUT --device ipad"},
};
// Makes one test of each row, so a new row needs no other code.
INSTANTIATE_TEST_SUITE_P(EachTabInBothStyles, NotesRenderGolden, ::testing::ValuesIn(kEachTabInBothStyles),
                         uiRenderGoldenName);

// Tabs count from 0, so 3 is the first number past the end. The temporary APP_HOME keeps the run
// away from the user's own data.
TEST(NotesRenderCommand, RefusesATabItHasNot) {
  TempDir dir;
  std::string output;
  const int status = runCommand("APP_HOME='" + dir.path() + "' " + qorExecutable() + " ui-render notes " +
                                    dir.file("x.png") + " --tab 3",
                                &output, true);
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find("--tab takes 0, 1 or 2"), std::string::npos) << output;
}

}  // namespace
