// The review sheets' demos of `qor ui-render` against their goldens.
#include <gtest/gtest.h>

#include "tests/tools/UiRenderGoldens.h"

namespace {

TEST(WriteReviewRenderCommand, EachLookMatchesItsGolden) {
  const UiRenderGolden renders[] = {
      {"write-review-iphone-4.7.png", "write-review OUT --device iphone-4.7"},
      {"write-review-edit-dark-iphone-4.7.png", "write-review OUT --device iphone-4.7 --edit --dark"},
      {"write-review-edit-ipad.png", "write-review OUT --device ipad --edit"},
      {"review-comment-iphone-4.7.png", "review-comment OUT --device iphone-4.7"},
      {"review-comment-dark-ipad.png", "review-comment OUT --device ipad --dark"},
  };
  expectUiRendersMatchGoldens(renders);
}

}  // namespace
