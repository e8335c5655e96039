#pragma once

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "store/categories/LXStoreThemedWebViewController.h"
#include "ui/look/LXLayoutConstants.h"

// A store screen's own title bar, laid out `width` points wide, as a user
// sees it: the shared bar hidden, a blurred band from the screen's top to the
// bottom of the 44-point bar, the hairline under both across the screen, back
// at the page inset, the category button at the other, search
// `searchToCategory` points before it and the title between them, centred.
inline void expectStoreTitleBar(LXStoreThemedWebViewController& screen, double width, double searchToCategory) {
  EXPECT_TRUE(screen.bar()->isHidden());
  const CGRect band = screen.titleBarOverlayView()->frame();
  const CGRect bar = screen.titleBarView()->frame();
  const CGRect line = screen.titleBarSeparatorView()->frame();
  EXPECT_EQ(band.origin.y, 0);
  EXPECT_EQ(bar.size.height, 44);
  EXPECT_EQ(CGRectGetMaxY(band), CGRectGetMaxY(bar));
  EXPECT_EQ(line.origin.y, CGRectGetMaxY(bar));
  EXPECT_GT(line.size.height, 0);
  EXPECT_EQ(line.size.width, width);

  const double inset = LXLayoutConstants::constantsForProfile(DeviceProfile::current())->pageInset();
  const CGRect back = screen.popButton()->frame();
  const CGRect search = screen.searchButton()->frame();
  const CGRect category = screen.categoryButton()->frame();
  const CGRect title = screen.titleLabel()->frame();
  EXPECT_EQ(back.origin.x, inset);
  EXPECT_EQ(back.size.height, 44);
  EXPECT_EQ(CGRectGetMaxX(category), width - inset);
  EXPECT_EQ(category.origin.x - CGRectGetMaxX(search), searchToCategory);
  // Within the half point that snapping to the screen's pixels may move it.
  EXPECT_NEAR(CGRectGetMidX(title), width / 2, 0.5);
  EXPECT_GE(title.origin.x, CGRectGetMaxX(back));
  EXPECT_LE(CGRectGetMaxX(title), search.origin.x);
}
