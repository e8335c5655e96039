// The sign-in or register prompt of `qor ui-render` against its goldens.
#include <gtest/gtest.h>

#include "tests/tools/UiRenderGoldens.h"

namespace {

TEST(PromptRenderCommand, ThePromptMatchesItsGoldens) {
  const UiRenderGolden renders[] = {
      {"prompt-iphone-4.7.png", "prompt OUT --device iphone-4.7"},
      {"prompt-modal-dark-iphone-4.png", "prompt OUT --device iphone-4 --modal --dark"},
      {"prompt-no-wechat-ipad.png", "prompt OUT --device ipad --no-wechat"},
  };
  expectUiRendersMatchGoldens(renders);
}

}  // namespace
