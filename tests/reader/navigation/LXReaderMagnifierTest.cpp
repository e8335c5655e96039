/*
 * Tests the loupe that shows an enlarged piece of a page above a touched point. A test begins
 * magnifying a target, moves the point, and ends, checking the loupe's frame, the point its layer
 * magnifies and whether that layer wants a redraw. Page supplies a window with a striped page, so
 * that enlargement can be measured in the pixels of a snapshot.
 */
#include "reader/navigation/LXReaderMagnifier.h"

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIWindow.h"

namespace {

// A white page with a black stripe 10 points wide, centred at x 100.
struct Page {
  Page() {
    window->makeKeyAndVisible();
    page->setBackgroundColor(UIColor::whiteColor());
    window->addSubview(page);
    auto stripe = UIView::create(CGRectMake(95, 0, 10, 667));
    stripe->setBackgroundColor(UIColor::blackColor());
    page->addSubview(stripe);
  }
  // The members below are created in this order, so window, page and magnifier are all made under
  // the phone profile.
  ScopedDeviceProfile phone{"iphone-4.7"};
  Ref<UIWindow> window = UIWindow::create();
  Ref<UIView> page = UIView::create(CGRectMake(0, 0, 375, 667));
  Ref<LXReaderMagnifier> magnifier = LXReaderMagnifier::create();
};

TEST(LXReaderMagnifierTest, TheDiscFollowsTheArtworkOfTheScreensScale) {
  for (auto [device, radius] : {std::pair{"iphone-4.7", 57.0}, std::pair{"iphone-5.5", 57.0}, std::pair{"ipad", 58.0}}) {
    SCOPED_TRACE(device);
    ScopedDeviceProfile profile(device);
    auto magnifier = LXReaderMagnifier::create();
    // Layout is forced here because no window is there to run it before the layers' frames are
    // read.
    magnifier->layoutIfNeeded();
    EXPECT_EQ(magnifier->frame().size, (CGSize{119, 119}));
    EXPECT_EQ(magnifier->magnifierLayer()->cornerRadius(), radius);
    EXPECT_EQ(magnifier->backgroundLayer()->frame(), magnifier->magnifierLayer()->frame());
    EXPECT_EQ(magnifier->magnificationLevel(), 1.2);
  }
}

TEST(LXReaderMagnifierTest, TheLoupeSitsAboveThePointAndRisesAtMostHalfwayOverTheTop) {
  Page shown;
  shown.magnifier->beginMagnifyingTarget(shown.page, {100, 200}, true);
  EXPECT_EQ(shown.magnifier->superview().get(), shown.window.get());
  // The loupe is 119 points wide, so x is 100 - 59.5 = 40.5. Its bottom edge is at 76 + 119 = 195,
  // five points above the touched y of 200.
  EXPECT_EQ(shown.magnifier->frame().origin, (CGPoint{40.5, 76}));
  shown.magnifier->continueMagnifyingTarget(shown.page, {100, 10});
  // The same distance would put the top at 10 - 124 = -114, but it stops at half the loupe's
  // height, -59.5.
  EXPECT_EQ(shown.magnifier->frame().origin, (CGPoint{40.5, -59.5}));
  // Beyond the page the loupe follows the finger but shows the nearest point inside.
  shown.magnifier->continueMagnifyingTarget(shown.page, {420, 700});
  EXPECT_EQ(shown.magnifier->frame().origin.x, 420 - 59.5);
  EXPECT_EQ(shown.magnifier->magnifierLayer()->magnificationPoint(), (CGPoint{375, 667}));
  shown.magnifier->endMagnifying(true);
  EXPECT_EQ(shown.magnifier->superview(), nullptr);
  // Ending takes the loupe out of the window but leaves the last target set.
  EXPECT_EQ(shown.magnifier->target(), shown.page);
}

TEST(LXReaderMagnifierTest, ThePageShowsEnlargedInTheDiscAndTheSamePointDrawsNothingNew) {
  Page shown;
  shown.magnifier->beginMagnifyingTarget(shown.page, {100, 300}, true);
  // Taking the snapshot draws the loupe, which clears the flag checked on the next line.
  Ref<CGImage> shot = shown.window->snapshotImage();
  EXPECT_FALSE(shown.magnifier->magnifierLayer()->needsDisplay());
  // Across the middle of the disc: dark pixels, two to a point.
  CGRect disc = shown.magnifier->magnifierLayer()->frame();
  const CGRect onScreen = shown.magnifier->convertRectToView(disc, nullptr);
  const size_t row = static_cast<size_t>(CGRectGetMidY(onScreen) * 2);
  size_t dark = 0;
  for (size_t x = static_cast<size_t>(CGRectGetMinX(onScreen) * 2); x < CGRectGetMaxX(onScreen) * 2; ++x) {
    // The low byte of a pixel is enough to tell the black stripe from the white page, and the
    // threshold leaves room for blended edges.
    if ((shot->pixelAt(x, row) & 0xff) < 0x40) ++dark;
  }
  // Two pixels make a point, and the stripe of 10 points enlarged 1.2 times is 12 points wide.
  EXPECT_NEAR(dark / 2.0, 12, 0.5);

  shown.magnifier->continueMagnifyingTarget(shown.page, {100, 300});
  EXPECT_FALSE(shown.magnifier->magnifierLayer()->needsDisplay());
  // One point of movement is enough to ask for a redraw, whereas repeating the same point above
  // was not.
  shown.magnifier->continueMagnifyingTarget(shown.page, {101, 300});
  EXPECT_TRUE(shown.magnifier->magnifierLayer()->needsDisplay());
}

TEST(LXReaderMagnifierTest, ATargetWithoutABackgroundKeepsTheDiscsColour) {
  Page shown;
  auto plain = UIView::create(CGRectMake(0, 0, 375, 667));
  shown.window->addSubview(plain);
  shown.page->setBackgroundColor(UIColor::colorWithRed(1, 0.9, 0.8, 1));
  // This first round gives the disc the page's colour, which the target without a background must
  // then leave in place.
  shown.magnifier->beginMagnifyingTarget(shown.page, {100, 300}, true);
  shown.magnifier->endMagnifying(true);
  shown.magnifier->beginMagnifyingTarget(plain, {100, 300}, true);
  EXPECT_EQ(shown.magnifier->backgroundLayer()->backgroundColor(), (CGColor{1, 0.9, 0.8, 1}));
  EXPECT_EQ(shown.magnifier->target(), plain);
}

}  // namespace
