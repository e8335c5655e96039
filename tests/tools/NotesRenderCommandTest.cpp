// The notes screen's demo of `qor ui-render` against its goldens.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/PictureGolden.h"
#include "tests/support/TempDir.h"

namespace {

struct NotesRender {
  const char* golden;  // under tests/fixtures/ui-render/
  const char* arguments;
};

TEST(NotesRenderCommand, EachTabInBothStylesMatchesItsGolden) {
  const NotesRender renders[] = {
      {"notes-bookmarks-iphone-4.7.png", "notes OUT --device iphone-4.7"},
      {"notes-underlines-iphone-4.7.png", "notes OUT --device iphone-4.7 --tab 1"},
      {"notes-annotations-iphone-4.7.png", "notes OUT --device iphone-4.7 --tab 2"},
      {"notes-annotations-dark-iphone-4.7.png", "notes OUT --device iphone-4.7 --tab 2 --dark"},
      {"notes-bookmarks-ipad.png", "notes OUT --device ipad"},
  };
  for (const NotesRender& render : renders) {
    TempDir dir;
    std::string arguments = render.arguments;
    arguments.replace(arguments.find("OUT"), 3, dir.file(render.golden));
    std::string output;
    const int status =
        runCommand("APP_HOME='" + dir.path() + "' " + qorExecutable() + " ui-render " + arguments, &output, true);
    ASSERT_EQ(status, 0) << render.golden << ": " << output;
    expectPictureMatchesGolden(dir.file(render.golden), std::string("ui-render/") + render.golden);
  }
}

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
