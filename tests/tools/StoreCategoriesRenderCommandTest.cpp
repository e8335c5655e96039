// The store's category picker in `qor ui-render` against its goldens.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/PictureGolden.h"
#include "tests/support/TempDir.h"

namespace {

TEST(StoreCategoriesRenderCommand, ThePickerMatchesItsGoldens) {
  const char* const renders[][2] = {
      {"store-categories-iphone-4.7.png", "--device iphone-4.7"},
      {"store-categories-dark-ipad.png", "--device ipad --dark"},
      {"store-categories-screen-iphone-4.7.png", "--device iphone-4.7 --screen"},
      {"store-categories-screen-dark-ipad.png", "--device ipad --screen --dark"},
  };
  // The file name serves twice: for the picture written into the temporary folder and for the
  // golden under ui-render/ it is compared with. A failed command ends the test at once, so the
  // renders after it are not tried.
  for (const auto& [golden, arguments] : renders) {
    // A new folder per render is both the app's home and the place of the output, so nothing
    // carries over from the render before.
    TempDir dir;
    std::string output;
    const int status = runCommand("APP_HOME='" + dir.path() + "' " + qorExecutable() + " ui-render store-categories " +
                                      dir.file(golden) + " " + arguments,
                                  &output, true);
    ASSERT_EQ(status, 0) << golden << ": " << output;
    expectPictureMatchesGolden(dir.file(golden), std::string("ui-render/") + golden);
  }
}

}  // namespace
