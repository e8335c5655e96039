/*
 * Lays the store toolbar out in a 375 by 44 frame and checks that its search bar ends where the
 * visible button begins in both statuses, and that touches beside its controls fall through.
 */
#include "store/search/LXStoreToolbar.h"

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIWindow.h"

namespace {

Ref<LXStoreToolbar> laidOutToolbar() {
  auto toolbar = LXStoreToolbar::create();
  toolbar->setFrame(CGRectMake(0, 0, 375, 44));
  toolbar->layoutIfNeeded();
  return toolbar;
}

TEST(LXStoreToolbarTest, BrowsingThenSearching) {
  ScopedDeviceProfile phone("iphone-4.7");
  auto toolbar = laidOutToolbar();
  EXPECT_EQ(toolbar->status(), LXStoreToolbarStatusBrowsing);
  EXPECT_EQ(toolbar->categoryButton()->alpha(), 1);
  EXPECT_EQ(toolbar->cancellationButton()->alpha(), 0);
  const CGRect bar = toolbar->searchBar()->frame();
  EXPECT_EQ(bar.origin.x, 15);
  EXPECT_EQ(bar.size.height, 44);
  EXPECT_DOUBLE_EQ(CGRectGetMaxX(bar), toolbar->categoryButton()->frame().origin.x);

  // No layout call follows, so the status change itself must already have moved the search bar's
  // right edge by the time the frames are read.
  toolbar->setStatus(LXStoreToolbarStatusSearching);
  EXPECT_EQ(toolbar->categoryButton()->alpha(), 0);
  EXPECT_EQ(toolbar->cancellationButton()->alpha(), 1);
  EXPECT_DOUBLE_EQ(CGRectGetMaxX(toolbar->searchBar()->frame()), toolbar->cancellationButton()->frame().origin.x);
  EXPECT_GT(toolbar->searchBar()->frame().size.width, 0);
}

TEST(LXStoreToolbarTest, ItsEmptyAreaTakesNoTouches) {
  auto toolbar = laidOutToolbar();
  EXPECT_EQ(toolbar->intrinsicContentSize().height, 44);
  const CGRect button = toolbar->categoryButton()->frame();
  // Two points inside the button's left edge, at half the height of 44.
  EXPECT_EQ(toolbar->hitTest({button.origin.x + 2, 22}, nullptr) != nullptr, true);
  // Between the search bar and the screen's edge there is nothing to touch.
  EXPECT_EQ(toolbar->hitTest({2, 22}, nullptr), nullptr);
}

}  // namespace
