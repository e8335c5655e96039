/*
 * Checks a separator view in two ways: by rendering it into a bitmap and reading single pixels
 * back, and by asking for its layout sizes, priorities and dirty flags. A local helper calls
 * drawRect directly, so the pixel tests need no display pass. Thickness depends on the size class,
 * the number of colours and the device scale, so tests of pixel-thin lines install a device
 * profile before they create the view.
 */
#include "ui/controls/ZKSeparatorView.h"

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Draws the view into a context of `scale` and answers its pixels as 0xRRGGBB.
struct Drawn {
  Ref<CGImage> image;
  double scale;
  // Points become pixels by multiplying and truncating: at scale 2, y 0 is row 0 and y 0.5 is row
  // 1. The mask drops the alpha byte, so an untouched pixel and a black one look the same here.
  uint32_t at(double x, double y) const { return image->pixelAt(size_t(x * scale), size_t(y * scale)) & 0xffffff; }
  uint32_t alphaAt(double x, double y) const { return image->pixelAt(size_t(x * scale), size_t(y * scale)) >> 24; }
};

Drawn draw(ZKSeparatorView& view, double scale) {
  CGSize size = view.bounds().size;
  Ref<CGContext> context = CGContext::createBitmap(UIGraphicsPixelsForPoints(size.width, scale),
                                                   UIGraphicsPixelsForPoints(size.height, scale), scale);
  // drawRect paints into the current UIKit context, so the bitmap has to be pushed before the call
  // and popped after it, or later drawing would land in it too.
  UIGraphicsPushContext(*context);
  view.drawRect(view.bounds());
  UIGraphicsPopContext();
  return {context->makeImage(), scale};
}

TEST(ZKSeparatorViewTest, PixelLinesStackFromTheTopInTheirColours) {
  ScopedDeviceProfile phone("iphone-4.7");
  Ref<UIWindow> window = UIWindow::create();
  auto view = ZKSeparatorView::create(CGRectMake(0, 0, 10, 1));
  view->setSeparatorSizeClass(1);
  view->setSeparatorColors({UIColor::redColor(), CGColor{0, 0, 1, 1}});
  window->addSubview(view);
  CGSize size = view->intrinsicContentSize();
  EXPECT_EQ(size.width, UIViewNoIntrinsicMetric);
  EXPECT_EQ(size.height, 1.0);
  Drawn drawn = draw(*view, 2);
  EXPECT_EQ(drawn.at(5, 0), 0xff0000u);
  EXPECT_EQ(drawn.at(5, 0.5), 0x0000ffu);
  EXPECT_EQ(view->contentHuggingPriorityForAxis(UILayoutConstraintAxisVertical), 1000);
  EXPECT_EQ(view->contentHuggingPriorityForAxis(UILayoutConstraintAxisHorizontal), 50);
  EXPECT_EQ(view->contentCompressionResistancePriorityForAxis(UILayoutConstraintAxisVertical), 1000);
  EXPECT_EQ(view->contentCompressionResistancePriorityForAxis(UILayoutConstraintAxisHorizontal), 50);
  EXPECT_FALSE(view->isUserInteractionEnabled());
  EXPECT_FALSE(view->isOpaque());
}

TEST(ZKSeparatorViewTest, ThicknessFollowsSizeClassAndScale) {
  // Size class 0 gives one point a line at the scales listed; size class 1 gives one pixel, so two
  // lines at scale 3 make 2/3 point. No colours make no thickness.
  struct Row {
    const char* profile;
    uint64_t sizeClass;
    size_t lines;
    double thickness;
  } rows[] = {
      {"iphone-5.5", 1, 2, 2.0 / 3},
      {"iphone-4.7", 0, 3, 3},
      {"iphone-5.5", 0, 3, 3},
      {"ipad", 1, 1, 1},
      {"iphone-4.7", 1, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.profile) + " class " + std::to_string(row.sizeClass));
    ScopedDeviceProfile profile(row.profile);
    auto view = ZKSeparatorView::create();
    view->setSeparatorSizeClass(row.sizeClass);
    view->setSeparatorColors(std::vector<ZKSeparatorColor>(row.lines, UIColor::blackColor()));
    EXPECT_DOUBLE_EQ(view->intrinsicContentSize().height, row.thickness);
  }
}

TEST(ZKSeparatorViewTest, VerticalLinesGoLeftToRight) {
  auto view = ZKSeparatorView::create(CGRectMake(0, 0, 2, 6));
  view->setSeparatorAxis(1);
  view->setSeparatorColors({UIColor::redColor(), UIColor::greenColor()});
  // With the axis swapped the lines add up across the width, one point each in the initial size
  // class.
  EXPECT_EQ(view->intrinsicContentSize().width, 2);
  EXPECT_EQ(view->intrinsicContentSize().height, UIViewNoIntrinsicMetric);
  EXPECT_EQ(view->contentHuggingPriorityForAxis(UILayoutConstraintAxisHorizontal), 1000);
  EXPECT_EQ(view->contentHuggingPriorityForAxis(UILayoutConstraintAxisVertical), 50);
  Drawn drawn = draw(*view, 1);
  EXPECT_EQ(drawn.at(0, 3), 0xff0000u);
  EXPECT_EQ(drawn.at(1, 3), 0x00ff00u);
  EXPECT_EQ(view->sizeThatFits({320, 44}).width, 2);
  EXPECT_EQ(view->sizeThatFits({320, 44}).height, 44);
}

TEST(ZKSeparatorViewTest, NoColoursDrawNothing) {
  auto view = ZKSeparatorView::create(CGRectMake(0, 0, 10, 2));
  EXPECT_EQ(view->intrinsicContentSize().height, 0);
  Drawn drawn = draw(*view, 1);
  EXPECT_EQ(drawn.alphaAt(5, 0), 0u);
}

TEST(ZKSeparatorViewTest, SizeThatFitsKeepsTheOfferedLength) {
  auto view = ZKSeparatorView::create();
  view->setSeparatorColors({UIColor::blackColor()});
  // The horizontal view keeps the 320 offered along its lines and answers its own thickness, 1, in
  // place of 44.
  CGSize size = view->sizeThatFits({320, 44});
  EXPECT_EQ(size.width, 320);
  EXPECT_EQ(size.height, 1);
}

TEST(ZKSeparatorViewTest, SameCountRedrawsOtherCountResizes) {
  Ref<UIView> parent = UIView::create(CGRectMake(0, 0, 100, 100));
  auto view = ZKSeparatorView::create(CGRectMake(0, 0, 100, 2));
  parent->addSubview(view);
  view->setSeparatorColors({UIColor::redColor(), UIColor::blueColor()});
  parent->layoutIfNeeded();
  view->layer()->displayIfNeeded();
  // Both flags have to be clear here, or the checks below could pass on dirt left by the set-up.
  ASSERT_FALSE(view->layer()->needsLayout());
  ASSERT_FALSE(parent->layer()->needsLayout());
  view->setSeparatorColors({UIColor::greenColor(), UIColor::blackColor()});
  EXPECT_TRUE(view->layer()->needsDisplay());
  EXPECT_FALSE(parent->layer()->needsLayout());
  view->layer()->displayIfNeeded();
  // One colour in place of two changes the thickness from 2 points to 1, so the parent has to lay
  // out again; the equal count above only needed new pixels.
  view->setSeparatorColors({UIColor::greenColor()});
  EXPECT_TRUE(parent->layer()->needsLayout());
}

TEST(ZKSeparatorViewTest, MovingIntoAWindowRemeasuresPixelLinesOnly) {
  ScopedDeviceProfile phone("iphone-5.5");
  Ref<UIWindow> window = UIWindow::create();
  auto view = ZKSeparatorView::create();
  view->setSeparatorSizeClass(1);
  view->setSeparatorColors({UIColor::blackColor()});
  window->layoutIfNeeded();
  window->addSubview(view);
  EXPECT_TRUE(view->layer()->needsLayout());
  EXPECT_DOUBLE_EQ(view->intrinsicContentSize().height, 1.0 / 3);
}

TEST(ZKSeparatorViewDeathTest, UnknownAxisAndSizeClassStop) {
  auto view = ZKSeparatorView::create();
  // EXPECT_DEATH runs its statement in a child process, so this view never takes axis 2 on. The
  // axis is refused as it is set, the size class only when the view is measured.
  EXPECT_DEATH(view->setSeparatorAxis(2), "!!! ZKFatal: Unrecognized separator axis 2\\.");
  view->setSeparatorSizeClass(7);
  EXPECT_DEATH(view->intrinsicContentSize(), "!!! ZKFatal: Unrecognized separator size class 7\\.");
}

}  // namespace
