// The compose sheets of `qor ui-render compose` against their goldens.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "tests/tools/UiRenderGoldens.h"

namespace {

// Draws each sheet named in the command's refusal message once, four on the phone and two on the
// tablet, with erratum and chapter in dark, and has the pictures compared in one call; a second
// case asks for a sheet outside that list.
TEST(ComposeRenderCommand, EachComposeSheetMatchesItsGolden) {
  const UiRenderGolden renders[] = {
      {"compose-underline-iphone-4.7.png",
       "compose OUT --device iphone-4.7 --sheet underline --text 'Read this one aloud.'"},
      {"compose-illus-iphone-4.7.png", "compose OUT --device iphone-4.7 --sheet illus"},
      {"compose-works-iphone-4.7.png", "compose OUT --device iphone-4.7 --sheet works --text 'A quiet book.'"},
      {"compose-erratum-dark-iphone-4.7.png", "compose OUT --device iphone-4.7 --sheet erratum --dark"},
      {"compose-url-ipad.png", "compose OUT --device ipad --sheet url --text 'Worth a look'"},
      {"compose-chapter-dark-ipad.png", "compose OUT --device ipad --sheet chapter --dark"},
  };
  expectUiRendersMatchGoldens(renders);
}

TEST(ComposeRenderCommand, AnUnknownSheetIsRefused) {
  TempDir dir;
  std::string output;
  EXPECT_NE(runCommand(qorExecutable() + " ui-render compose " + dir.file("x.png") + " --sheet poem", &output, true), 0);
  // A process that failed for another reason would exit non-zero too, so the message is matched as
  // well, with its full list of sheets.
  EXPECT_NE(output.find("--sheet takes underline, illus, works, erratum, url or chapter"), std::string::npos) << output;
}

}  // namespace
