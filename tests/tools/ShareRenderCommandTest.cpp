// The sharing demos of `qor ui-render` against their goldens.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "tests/tools/UiRenderGoldens.h"

namespace {

TEST(ShareRenderCommand, TheShareSheetAndTheSocialBarMatchTheirGoldens) {
  // Each row pairs a golden picture with the `ui-render` arguments that draw it. The dark rows
  // also pass a title, and the iPhone one a description long enough to need wrapping and three
  // activities.
  const UiRenderGolden renders[] = {
      {"share-sheet-iphone-4.7.png", "share-sheet OUT --device iphone-4.7"},
      {"share-sheet-ipad.png", "share-sheet OUT --device ipad"},
      {"share-sheet-dark-iphone-4.png",
       "share-sheet OUT --device iphone-4 --dark --activities 3 --title 'Share this book' "
       "--description 'A gift of a passage, a page or the whole book to the people you read with.'"},
      {"share-sheet-dark-ipad.png", "share-sheet OUT --device ipad --dark --title 'Share this book'"},
      {"social-bar-iphone-4.7.png", "social-bar OUT --device iphone-4.7"},
  };
  expectUiRendersMatchGoldens(renders);
}

// The counts 0 and 6 lie just outside the accepted 1 to 5, one on each side. A word and an empty
// value fail earlier, as numbers, and get the other message.
TEST(ShareRenderCommand, ABadActivityCountIsRefused) {
  TempDir dir;
  // A count out of the sheet's range, and a word that is no whole number.
  const std::pair<const char*, const char*> cases[] = {{"0", "--activities takes 1 to 5"},
                                                       {"6", "--activities takes 1 to 5"},
                                                       {"two", "'two' is not a whole number (--activities)"},
                                                       {"", "'' is not a whole number (--activities)"}};
  for (const auto& [count, message] : cases) {
    std::string output;
    // The quotes around the count matter for the last case: without them the shell would drop the
    // empty value and the option would have no operand.
    EXPECT_NE(runCommand(qorExecutable() + " ui-render share-sheet " + dir.file("x.png") + " --activities '" + count +
                             "'",
                         &output, true),
              0)
        << count;
    EXPECT_NE(output.find(message), std::string::npos) << output;
  }
}

}  // namespace
