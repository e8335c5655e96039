// The content page's pictures in the app bundle are what their committed
// script draws.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/Data.h"
#include "tests/support/TempDir.h"

namespace {

TEST(ReaderPageAssets, TheScriptDrawsTheCommittedPictures) {
  TempDir dir;
  ASSERT_EQ(runCommand("/usr/bin/python3 " + sourceDir() + "/tools/make_reader_page_assets.py " + dir.path()), 0);
  int pictures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename();
    SCOPED_TRACE(name);
    const Data made = Data::contentsOfFile(entry.path());
    const Data committed = Data::contentsOfFile(sourceDir() + "/resources/app.bundle/" + name);
    EXPECT_TRUE(made.view() == committed.view());
    ++pictures;
  }
  EXPECT_EQ(pictures, 5 * 2);  // five pictures at 2x and 3x
}

}  // namespace
