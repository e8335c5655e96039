// The account profile demos of `qor ui-render` against their goldens.
#include <gtest/gtest.h>

#include "tests/tools/UiRenderGoldens.h"

namespace {

// Unlike the notes screen's pictures, these share a single test. The avatar choices have a demo
// name for each form, a sheet on the iPhone and a popover on the iPad, so --device alone does not
// switch between them.
TEST(ProfileRenderCommand, TheProfileAndItsEditorsMatchTheirGoldens) {
  const UiRenderGolden renders[] = {
      {"profile-iphone-4.7.png", "profile OUT --device iphone-4.7"},
      {"profile-dark-anonymous-iphone-4.7.png", "profile OUT --device iphone-4.7 --dark --anonymous"},
      {"profile-ipad.png", "profile OUT --device ipad"},
      {"edit-nickname-iphone-4.7.png", "edit-nickname OUT --device iphone-4.7"},
      {"edit-nickname-ipad.png", "edit-nickname OUT --device ipad"},
      {"avatar-sheet-iphone-4.7.png", "avatar-sheet OUT --device iphone-4.7"},
      {"avatar-popover-ipad.png", "avatar-popover OUT --device ipad"},
  };
  expectUiRendersMatchGoldens(renders);
}

}  // namespace
