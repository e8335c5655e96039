// The annotation sheet's demo of `qor ui-render` against its goldens.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "tests/tools/UiRenderGoldens.h"

namespace {

// A picture apiece, so that the renders, seconds each, run side by side.
class AnnotationSheetRenderGolden : public ::testing::TestWithParam<UiRenderGolden> {};

// The parameter carries both the golden's name and the arguments, so a new picture needs only a
// new row in the table below.
TEST_P(AnnotationSheetRenderGolden, MatchesItsGolden) { expectUiRenderMatchesGolden(GetParam()); }

// The rows without --mode belong to the compose goldens; edit and share are asked for by name.
constexpr UiRenderGolden kEachMode[] = {
    {"annotation-sheet-compose-iphone-4.7.png", "annotation-sheet OUT --device iphone-4.7"},
    {"annotation-sheet-edit-iphone-4.7.png", "annotation-sheet OUT --device iphone-4.7 --mode edit"},
    {"annotation-sheet-share-iphone-4.7.png", "annotation-sheet OUT --device iphone-4.7 --mode share"},
    {"annotation-sheet-compose-dark-keyboard-iphone-4.7.png",
     "annotation-sheet OUT --device iphone-4.7 --dark --keyboard"},
    {"annotation-sheet-compose-ipad.png", "annotation-sheet OUT --device ipad"},
};
INSTANTIATE_TEST_SUITE_P(EachMode, AnnotationSheetRenderGolden, ::testing::ValuesIn(kEachMode), uiRenderGoldenName);

TEST(AnnotationSheetRenderCommand, RefusesAModeItHasNot) {
  // One temporary directory serves as the app's home and as the place for the picture, so both go
  // when the test ends.
  TempDir dir;
  std::string output;
  // The assignment before the command sets APP_HOME for that process alone and leaves the test's
  // own environment as it was.
  const int status = runCommand("APP_HOME='" + dir.path() + "' " + qorExecutable() + " ui-render annotation-sheet " +
                                    dir.file("x.png") + " --mode draft",
                                &output, true);
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find("--mode takes compose, edit or share"), std::string::npos) << output;
}

}  // namespace
