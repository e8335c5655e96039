/*
 * Checks text insets in measuring and in drawing, then the status bar's frame as seen from
 * different views. Measuring is compared with a plain label given the same text and font, drawing
 * by looking for inked pixels in an offscreen image. The frame test moves from a window to nested
 * views, an offset window and a view in no window.
 */
#include "ui/widgets/LXLabel.h"

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIWindow.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/LXStatusBarFrame.h"

namespace {

TEST(LXLabelTest, InsetsFitAroundTheText) {
  const std::string text = "A label with some words that wrap across lines in a narrow box";
  auto label = LXLabel::create();
  auto plain = UILabel::create();
  for (UILabel* l : {static_cast<UILabel*>(label.get()), plain.get()}) {
    l->setText(text);
    l->setNumberOfLines(0);
    l->setFont(zk_systemFontOfSize(15));
  }
  EXPECT_EQ(label->sizeThatFits({200, 100}), plain->sizeThatFits({200, 100}));  // no insets yet
  label->setLxTextInsets({5, 10, 5, 10});
  // The insets take 10 + 10 from the width and 5 + 5 from the height, so 200 x 100 leaves 180 x 90
  // for the text; the same amounts are added back to the result.
  const CGSize text180 = plain->sizeThatFits({180, 90});
  EXPECT_EQ(label->sizeThatFits({200, 100}), (CGSize{text180.width + 20, text180.height + 10}));
}

TEST(LXLabelTest, DrawsInsideTheInsets) {
  auto label = LXLabel::create(CGRectMake(0, 0, 120, 40));
  label->setText("MMMMMMMMMMMMMMMMMMMMMM");
  label->setTextColor(UIColor::blackColor());
  label->setLxTextInsets({0, 30, 0, 0});
  // Not opaque, so untouched pixels keep alpha 0; at scale 1 a pixel column equals a point.
  UIGraphicsBeginImageContextWithOptions({120, 40}, false, 1);
  label->drawRect(label->bounds());
  Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  // 120 means no ink found, which fails the upper bound below.
  size_t firstInked = 120;
  for (size_t x = 0; x < 120 && firstInked == 120; ++x)
    for (size_t y = 0; y < 40; ++y)
      if (image->CGImage()->pixelAt(x, y) >> 24) {
        firstInked = x;
        break;
      }
  EXPECT_GE(firstInked, 30u);
  EXPECT_LT(firstInked, 40u);
}

TEST(LXStatusBarFrameTest, InTheViewsCoordinates) {
  ScopedDeviceProfile phone("iphone-4.7");
  const CGRect statusBar = UIApplication::sharedApplication()->statusBarFrame();
  ASSERT_FALSE(CGRectIsEmpty(statusBar));
  Ref<UIWindow> window = UIWindow::create();
  window->makeKeyAndVisible();
  Ref<UIView> root = UIView::create(window->bounds());
  window->addSubview(root);
  Ref<UIView> inner = UIView::create(CGRectMake(10, 30, 100, 100));
  root->addSubview(inner);
  EXPECT_EQ(lx_statusBarFrameInView(*window), statusBar);
  EXPECT_EQ(lx_statusBarFrameInView(*root), statusBar);
  // Inner starts at (10, 30), so the same screen area has an origin smaller by that much.
  CGRect shifted = statusBar;
  shifted.origin = {statusBar.origin.x - 10, statusBar.origin.y - 30};
  EXPECT_EQ(lx_statusBarFrameInView(*inner), shifted);
  // A window away from the screen's origin.
  Ref<UIWindow> lower = UIWindow::create(CGRectMake(0, 100, 375, 300));
  EXPECT_EQ(lx_statusBarFrameInView(*lower).origin.y, statusBar.origin.y - 100);
  EXPECT_EQ(lx_statusBarFrameInView(*UIView::create()), CGRectZero);
}

}  // namespace
