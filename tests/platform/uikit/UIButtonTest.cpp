/*
 * Tests the button's content per control state, its sizing and alignment arithmetic, its touch
 * handling and its drawing. Most tests set content and insets and then compare the rectangles the
 * button reports with sums worked out from the image size and the measured title. The tap test
 * sends a touch through a window on a manual clock, and the drawing test reads pixels from a
 * snapshot of the window.
 */
#include "platform/uikit/UIButton.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"

namespace {

Ref<UIImage> solidImage(CGSize size, const CGColor& color) {
  // A scale of 1 makes one pixel per point, so the image's size is the size asked for. The image
  // has to be taken before the context is ended, and the begin and end calls must stay paired.
  UIGraphicsBeginImageContextWithOptions(size, false, 1);
  UIGraphicsGetCurrentContext()->setFillColor(color);
  UIGraphicsGetCurrentContext()->fillRect({CGPointZero, size});
  Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

bool sameRect(CGRect a, CGRect b) { return CGRectEqualToRect(a, b); }

TEST(UIButtonTest, EveryStateFallsBackToTheNormalStatesContent) {
  Ref<UIButton> button = UIButton::create(CGRectMake(0, 0, 120, 44));
  Ref<UIImage> normalImage = solidImage({10, 10}, {1, 0, 0, 1});
  Ref<UIImage> selectedImage = solidImage({12, 12}, {0, 0, 1, 1});
  button->setTitle("Buy", UIControlStateNormal);
  button->setTitle("Buying", UIControlStateHighlighted);
  button->setTitleColor(UIColor::redColor(), UIControlStateDisabled);
  button->setImage(normalImage, UIControlStateNormal);
  button->setImage(selectedImage, UIControlStateSelected);

  struct Case {
    // An integer rather than an enumerator, because a state can combine several bits, as in the
    // last row.
    uint64_t state;
    const char* title;
    Ref<UIColor> color;
    Ref<UIImage> image;
  } cases[] = {
      {UIControlStateNormal, "Buy", UIColor::whiteColor(), normalImage},
      {UIControlStateHighlighted, "Buying", UIColor::whiteColor(), normalImage},
      {UIControlStateDisabled, "Buy", UIColor::redColor(), normalImage},
      {UIControlStateSelected, "Buy", UIColor::whiteColor(), selectedImage},
      // A combined state without its own entry shows the normal one, not a part's.
      {UIControlStateSelected | UIControlStateHighlighted, "Buy", UIColor::whiteColor(), normalImage},
  };
  // The white in the table was never set on the button; it is the default title colour. Colours
  // are compared by value, images by identity.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    EXPECT_EQ(button->titleForState(c.state), c.title);
    EXPECT_TRUE(button->titleColorForState(c.state)->isEqual(*c.color));
    EXPECT_EQ(button->imageForState(c.state), c.image);
  }
  // A background image that was not set for the normal state has nothing to fall back to and is
  // null.
  EXPECT_EQ(button->backgroundImageForState(UIControlStateNormal), nullptr);

  // The subviews follow the state as it changes.
  EXPECT_EQ(button->titleLabel()->text(), "Buy");
  button->setHighlighted(true);
  EXPECT_EQ(button->currentTitle(), "Buying");
  EXPECT_EQ(button->titleLabel()->text(), "Buying");
  // Highlighting has to end before the button is selected: the combined state has no image of its
  // own and would show the normal image, failing the check below.
  button->setHighlighted(false);
  button->setSelected(true);
  EXPECT_EQ(button->imageView()->image(), selectedImage);
  // Selection is cleared for the same reason: disabled and selected together would not find the
  // red set for disabled alone.
  button->setSelected(false);
  button->setEnabled(false);
  EXPECT_TRUE(button->titleLabel()->textColor()->isEqual(*UIColor::redColor()));
}

TEST(UIButtonTest, AttributedTitlesWinAndSystemButtonsTakeTheTint) {
  Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeSystem);
  EXPECT_EQ(button->buttonType(), UIButtonTypeSystem);
  button->setTitle("plain", UIControlStateNormal);
  // No title colour was set, so the system button uses its tint; changing the tint below recolours
  // the label at once. The plain button at the end of the test has white instead.
  EXPECT_TRUE(button->currentTitleColor()->isEqual(*button->tintColor()));
  button->setTintColor(UIColor::greenColor());
  EXPECT_TRUE(button->titleLabel()->textColor()->isEqual(*UIColor::greenColor()));

  button->setAttributedTitle(std::make_shared<NSAttributedString>("fancy"), UIControlStateNormal);
  EXPECT_EQ(button->titleLabel()->text(), "fancy");
  // The attributed title changes what the label shows, while currentTitle still reports the plain
  // string.
  EXPECT_EQ(button->currentTitle(), "plain");
  EXPECT_EQ(UIButton::create()->currentTitleColor()->isEqual(*UIColor::whiteColor()), true);
}

TEST(UIButtonTest, SizeIsImageAndTitleSideBySidePlusTheContentInsets) {
  Ref<UIButton> button = UIButton::create();
  EXPECT_TRUE(CGSizeEqualToSize(button->intrinsicContentSize(), CGSizeZero));
  button->setContentEdgeInsets(UIEdgeInsetsMake(1, 2, 3, 4));
  // With no content the insets alone count: left 2 plus right 4 gives the width 6, top 1 plus
  // bottom 3 gives the height 4.
  EXPECT_TRUE(CGSizeEqualToSize(button->intrinsicContentSize(), CGSizeMake(6, 4)));

  button->setImage(solidImage({20, 16}, {0, 0, 0, 1}), UIControlStateNormal);
  button->setTitle("Share", UIControlStateNormal);
  // The limits are large enough not to constrain the title, so this is its natural size. It is
  // measured because it depends on the font.
  const CGSize title = button->titleLabel()->sizeThatFits({1e9, 1e9});
  ASSERT_GT(title.width, 0);
  const CGSize size = button->intrinsicContentSize();
  // The widths of image and title add up, while the height takes the taller of the two; the insets
  // then add 6 and 4.
  EXPECT_DOUBLE_EQ(size.width, 20 + title.width + 6);
  EXPECT_DOUBLE_EQ(size.height, std::max(16.0, title.height) + 4);

  // Title and image insets move the parts; they do not size the button.
  button->setTitleEdgeInsets(UIEdgeInsetsMake(0, 5, 0, 0));
  button->setImageEdgeInsets(UIEdgeInsetsMake(0, -5, 0, 0));
  EXPECT_TRUE(CGSizeEqualToSize(button->intrinsicContentSize(), size));

  // A larger background image is the least size.
  button->setBackgroundImage(solidImage({300, 60}, {0, 0, 0, 1}), UIControlStateNormal);
  EXPECT_TRUE(CGSizeEqualToSize(button->intrinsicContentSize(), CGSizeMake(300, 60)));
  button->sizeToFit();
  EXPECT_TRUE(CGSizeEqualToSize(button->bounds().size, CGSizeMake(300, 60)));
}

TEST(UIButtonTest, ImageAndTitleAreAlignedAsOneGroup) {
  Ref<UIButton> button = UIButton::create(CGRectMake(0, 0, 200, 40));
  button->setImage(solidImage({20, 20}, {0, 0, 0, 1}), UIControlStateNormal);
  button->setTitle("Go", UIControlStateNormal);
  const CGSize title = button->titleLabel()->sizeThatFits({1e9, 1e9});
  // The order is top, left, bottom, right. The content rectangle therefore starts at (10, 4) and
  // measures 200 - 10 - 30 = 160 by 40 - 4 - 6 = 30.
  button->setContentEdgeInsets(UIEdgeInsetsMake(4, 10, 6, 30));
  const CGRect content = button->contentRectForBounds(button->bounds());
  ASSERT_TRUE(sameRect(content, CGRectMake(10, 4, 160, 30)));
  // Image and title are placed as one block of this width. If the title were 20 wide, the block
  // would be 40 and the image would start at 10 + 60 = 70 when centred, or at 170 - 40 = 130 when
  // aligned right.
  const double group = 20 + title.width;

  struct Case {
    UIControlContentHorizontalAlignment alignment;
    double imageX;
  } cases[] = {
      {UIControlContentHorizontalAlignmentCenter, 10 + (160 - group) / 2},
      {UIControlContentHorizontalAlignmentLeft, 10},
      {UIControlContentHorizontalAlignmentRight, 170 - group},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    button->setContentHorizontalAlignment(c.alignment);
    const CGRect image = button->imageRectForContentRect(content);
    const CGRect text = button->titleRectForContentRect(content);
    // Half a point of tolerance leaves room for rounding of the group's position, but the title
    // must still start exactly where the image ends.
    EXPECT_NEAR(image.origin.x, c.imageX, 0.5);
    EXPECT_DOUBLE_EQ(text.origin.x, image.origin.x + 20);
    // The image is centred vertically: the top inset of 4 plus half of the 30 - 20 points left
    // over.
    EXPECT_DOUBLE_EQ(image.origin.y, 4 + 5);
    EXPECT_TRUE(CGSizeEqualToSize(text.size, title));
  }

  // Fill gives the title the width the image leaves, and the full height.
  button->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentFill);
  button->setContentVerticalAlignment(UIControlContentVerticalAlignmentFill);
  // The title starts after the image at 10 + 20 = 30 and gets 160 - 20 = 140. The image keeps its
  // width of 20 and is stretched only in height.
  EXPECT_TRUE(sameRect(button->titleRectForContentRect(content), CGRectMake(30, 4, 140, 30)));
  EXPECT_TRUE(sameRect(button->imageRectForContentRect(content), CGRectMake(10, 4, 20, 30)));
  button->setContentVerticalAlignment(UIControlContentVerticalAlignmentBottom);
  // The content ends at y 34, and the image is 20 high again.
  EXPECT_DOUBLE_EQ(button->imageRectForContentRect(content).origin.y, 14);
}

TEST(UIButtonTest, OppositeInsetsMoveImageAndTitleApart) {
  Ref<UIButton> button = UIButton::create(CGRectMake(0, 0, 200, 40));
  button->setImage(solidImage({20, 20}, {0, 0, 0, 1}), UIControlStateNormal);
  button->setTitle("Share", UIControlStateNormal);
  button->layoutIfNeeded();
  const CGRect image = button->imageView()->frame(), title = button->titleLabel()->frame();
  // Without insets the title begins right at the image's edge.
  EXPECT_DOUBLE_EQ(CGRectGetMaxX(image), title.origin.x);

  // A left inset of 10 on the title narrows the space in which it is centred, so it moves by half
  // of that, 5 to the right. The image's right inset moves it 5 to the left, which opens a gap of
  // 10.
  button->setTitleEdgeInsets(UIEdgeInsetsMake(0, 10, 0, 0));
  button->setImageEdgeInsets(UIEdgeInsetsMake(0, 0, 0, 10));
  button->layoutIfNeeded();
  EXPECT_DOUBLE_EQ(button->imageView()->frame().origin.x, image.origin.x - 5);
  EXPECT_DOUBLE_EQ(button->titleLabel()->frame().origin.x, title.origin.x + 5);
}

TEST(UIButtonTest, ContentLargerThanTheButtonIsClampedNotOverflowed) {
  Ref<UIButton> button = UIButton::create(CGRectMake(0, 0, 30, 10));
  button->setImage(solidImage({100, 100}, {0, 0, 0, 1}), UIControlStateNormal);
  button->setTitle(std::string(100000, 'W'), UIControlStateNormal);
  // The insets take 40 points in each direction, more than the button's 30 by 10, so a plain
  // subtraction would give a negative size. The frames must stop at zero.
  button->setContentEdgeInsets(UIEdgeInsetsMake(20, 20, 20, 20));
  button->layoutIfNeeded();
  for (UIView* view : {static_cast<UIView*>(button->imageView()), static_cast<UIView*>(button->titleLabel())}) {
    EXPECT_GE(view->frame().size.width, 0);
    EXPECT_GE(view->frame().size.height, 0);
  }
  EXPECT_LE(button->imageView()->frame().size.width, 30);
}

TEST(UIButtonTest, ATapHighlightsWhileDownAndSendsTouchUpInside) {
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 320, 480));
  window->makeKeyAndVisible();
  // The button covers x 100 to 220 and y 100 to 144, so the tap at (160, 122) lands on its centre.
  Ref<UIButton> button = UIButton::create(CGRectMake(100, 100, 120, 44));
  button->setTitle("Tap", UIControlStateNormal);
  button->setTitle("Down", UIControlStateHighlighted);
  window->addSubview(button);
  int taps = 0;
  std::string titleWhileDown;
  auto receiver = std::make_shared<UIResponder>();
  // The title is read inside the touch-down action because the highlight is over by the time the
  // tap returns. Reading "Down" here shows that the button is highlighted before the action is
  // sent.
  button->addTarget(receiver, "down", UIControlEventTouchDown,
                    [&](UIResponder&, NSObject*, UIEvent*) { titleWhileDown = button->titleLabel()->text(); });
  button->addTarget(receiver, "tapped", UIControlEventTouchUpInside, [&](UIResponder&, NSObject*, UIEvent*) { ++taps; });
  UITouchDriver driver{window, clock.clock()};
  // The title label and image view never take the touch from the button.
  EXPECT_EQ(window->hitTest({160, 122}, nullptr), button.get());
  driver.tap({160, 122});
  pumpMainUntilIdle();
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(titleWhileDown, "Down");
  EXPECT_EQ(button->titleLabel()->text(), "Tap");
}

TEST(UIButtonTest, DrawsBackgroundImageAndTitle) {
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 160, 60));
  window->makeKeyAndVisible();
  window->setBackgroundColor(UIColor::whiteColor());
  Ref<UIButton> button = UIButton::create(CGRectMake(10, 10, 140, 40));
  button->setBackgroundImage(solidImage({4, 4}, {0, 0, 1, 1}), UIControlStateNormal);
  button->setImage(solidImage({16, 16}, {1, 0, 0, 1}), UIControlStateNormal);
  button->setTitle("OK", UIControlStateNormal);
  window->addSubview(button);
  window->layoutIfNeeded();
  Ref<CGImage> image = window->snapshotImage();
  ASSERT_TRUE(image);
  // Writes the snapshot to the path in this variable, for looking at it by eye. When the variable
  // is unset nothing is written, and the checks do not depend on it.
  if (const char* out = std::getenv("QOR_UIBUTTON_PNG")) image->pngData().writeToFile(out);
  // The snapshot may have more than one pixel per point, so points are scaled before a pixel is
  // read. The mask drops the top byte and leaves 24 bits of colour to compare.
  const double scale = double(image->width()) / 160;
  auto pixel = [&](double x, double y) { return image->pixelAt(size_t(x * scale), size_t(y * scale)) & 0xffffff; };
  EXPECT_EQ(pixel(5, 5), 0xffffffu);    // the window
  // Two points inside the button's corner, away from the centred icon and title.
  EXPECT_EQ(pixel(12, 12), 0x0000ffu);  // the stretched background image
  // The image view's frame is relative to the button, which sits at (10, 10) in the window, so
  // both offsets are added. The title scan below does the same.
  const CGRect icon = [&] {
    CGRect r = button->imageView()->frame();
    r.origin.x += 10;
    r.origin.y += 10;
    return r;
  }();
  EXPECT_EQ(pixel(CGRectGetMidX(icon), CGRectGetMidY(icon)), 0xff0000u);
  // Somewhere in the title's frame the white text shows on the blue.
  const CGRect title = button->titleLabel()->frame();
  // Counts samples that are fully white, taken at half-point steps; blended glyph edges do not
  // count. The low threshold keeps the check independent of the exact glyph shapes.
  int white = 0;
  for (double y = title.origin.y; y < CGRectGetMaxY(title); y += 0.5)
    for (double x = title.origin.x; x < CGRectGetMaxX(title); x += 0.5)
      if (pixel(x + 10, y + 10) == 0xffffffu) ++white;
  EXPECT_GT(white, 5);
}

}  // namespace
