/*
 * Lays out the web error view and the web loading view on one fixed device profile and compares
 * frames, hidden flags, colours and pictures with exact values. A recording delegate stands behind
 * the error view: its two answers decide which buttons show and how tall the centred block is, and
 * its list tells which taps got through. The loading view shares the style test, and its spinner
 * is checked both outside and inside a window.
 */
#include "web/base/LXWebErrorView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIWindow.h"
#include "ui/controls/LXIconButton.h"
#include "ui/controls/LXReaderActivityIndicatorView.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "web/base/LXWebLoadingView.h"

namespace {

// The two flags are what the view hears when it asks which buttons to show. Taps are kept in the
// order they arrive, so one that should not get through shows up as an extra entry.
struct Buttons : LXWebErrorViewDelegate {
  bool refresh = false;
  bool shelf = false;
  std::vector<std::string> selected;
  bool respondsToRefreshButton() const override { return refresh; }
  bool respondsToShelfButton() const override { return shelf; }
  void webErrorViewDidSelectRefreshButton(LXWebErrorView&) override { selected.push_back("refresh"); }
  void webErrorViewDidSelectShelfButton(LXWebErrorView&) override { selected.push_back("shelf"); }
};

Ref<UIImage> picture(double width, double height) {
  return zk_solidColorImageWithSize({width, height}, 1, UIColor::grayColor());
}

// The frames follow from the block's height, with halves rounded up. For both buttons the picture
// starts at (667 - 195) / 2 = 236, the refresh button at 236 + 80 + 35 = 351 and the shelf button
// at 351 + 35 + 10 = 396. A hidden button keeps its width and a height of 0, and the gap of 10
// after it still counts: the shelf button alone lands at 374 + 0 + 10 = 384.
TEST(LXWebErrorView, ThePictureAndTheButtonsTheDelegateAnswersAreCentredAsOneBlock) {
  ScopedDeviceProfile profile{"iphone-4.7"};
  struct Case {
    const char* what;
    bool hasDelegate, refresh, shelf;
    CGRect image, refreshButton, shelfButton;
  };
  // 375 x 667, a 100 x 80 picture: the block is 80, 150 or 195 high.
  const Case cases[] = {
      {"no delegate: the picture alone", false, false, false, {{138, 294}, {100, 80}}, {{58, 409}, {260, 0}}, {{58, 419}, {260, 0}}},
      {"a delegate of neither", true, false, false, {{138, 294}, {100, 80}}, {{58, 409}, {260, 0}}, {{58, 419}, {260, 0}}},
      {"refresh only: +70, the button 35 below", true, true, false, {{138, 259}, {100, 80}}, {{58, 374}, {260, 35}}, {{58, 419}, {260, 0}}},
      {"shelf only", true, false, true, {{138, 259}, {100, 80}}, {{58, 374}, {260, 0}}, {{58, 384}, {260, 35}}},
      {"both: +115, 10 apart", true, true, true, {{138, 236}, {100, 80}}, {{58, 351}, {260, 35}}, {{58, 396}, {260, 35}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto view = LXWebErrorView::create({0, 0, 375, 667});
    auto delegate = std::make_shared<Buttons>();
    delegate->refresh = c.refresh;
    delegate->shelf = c.shelf;
    if (c.hasDelegate) view->setDelegate(delegate);
    view->imageView()->setImage(picture(100, 80));
    view->layoutIfNeeded();
    EXPECT_EQ(view->imageView()->frame(), c.image);
    EXPECT_EQ(view->refreshButton()->frame(), c.refreshButton);
    EXPECT_EQ(view->shelfButton()->frame(), c.shelfButton);
    // The row without a delegate has both flags false, so the same expectation covers it: having
    // no delegate counts like having one that answers no.
    EXPECT_EQ(view->refreshButton()->isHidden(), !c.refresh);
    EXPECT_EQ(view->shelfButton()->isHidden(), !c.shelf);
    EXPECT_EQ(view->refreshButton()->layer()->cornerRadius(), c.refreshButton.size.height / 2);
    EXPECT_EQ(view->shelfButton()->layer()->cornerRadius(), c.shelfButton.size.height / 2);
  }
}

// The 600 wide picture is halved to fit between the side insets and keeps its proportions. The top
// inset has no counterpart at the bottom, so the centre moves down by 32: y is 64 + (416 - 60) / 2
// = 242.
TEST(LXWebErrorView, AWidePictureIsScaledToTheContentWidthAndTheInsetsMoveTheBlock) {
  ScopedDeviceProfile profile{"iphone-4.7"};
  auto view = LXWebErrorView::create({0, 0, 320, 480});
  view->setContentInsets({64, 10, 0, 10});
  view->imageView()->setImage(picture(600, 120));
  view->layoutIfNeeded();
  // 300 wide, 60 high, centred in {10, 64, 300, 416}.
  EXPECT_EQ(view->imageView()->frame(), (CGRect{{10, 242}, {300, 60}}));
}

TEST(LXWebErrorView, TheButtonsFollowTheDelegateAndReachIt) {
  ScopedDeviceProfile profile{"iphone-4.7"};
  auto view = LXWebErrorView::create({0, 0, 375, 667});
  EXPECT_TRUE(view->refreshButton()->isHidden());
  EXPECT_TRUE(view->shelfButton()->isHidden());
  EXPECT_EQ(view->subviews()[0], view->imageView());
  EXPECT_EQ(view->subviews()[1], view->refreshButton());
  EXPECT_EQ(view->subviews()[2], view->shelfButton());
  EXPECT_EQ(view->refreshButton()->titleForState(UIControlStateNormal), "Try again");
  EXPECT_EQ(view->shelfButton()->titleForState(UIControlStateNormal), "Go to local shelf");
  ASSERT_TRUE(view->refreshButton()->icon());
  EXPECT_EQ(view->refreshButton()->icon()->renderingMode(), UIImageRenderingModeAlwaysTemplate);

  auto refreshOnly = std::make_shared<Buttons>();
  refreshOnly->refresh = true;
  view->setDelegate(refreshOnly);
  EXPECT_FALSE(view->refreshButton()->isHidden());
  EXPECT_TRUE(view->shelfButton()->isHidden());
  view->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  // An action can be sent to a hidden button in code, so this checks that the delegate's answer
  // also guards the call and not just the button's visibility.
  view->shelfButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_EQ(refreshOnly->selected, (std::vector<std::string>{"refresh"})) << "only what the delegate answers";

  view->setDelegate({});
  EXPECT_TRUE(view->refreshButton()->isHidden());
}

TEST(LXWebErrorView, StyleOneIsNightAnyOtherDay) {
  ScopedDeviceProfile profile{"iphone-4.7"};
  auto view = LXWebErrorView::create();
  auto loading = LXWebLoadingView::create();
  struct Case {
    uint64_t style;
    bool dark;
  };
  for (Case c : {Case{1, true}, Case{0, false}, Case{2, false}}) {
    SCOPED_TRACE(c.style);
    view->setStyle(c.style);
    loading->setStyle(c.style);
    auto background = c.dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor();
    EXPECT_TRUE(view->backgroundColor()->isEqual(*background));
    EXPECT_TRUE(loading->backgroundColor()->isEqual(*background));
    EXPECT_EQ(loading->activityIndicatorView()->style(), c.dark ? 1u : 0u);
    auto expected = UIImage::imageNamed(c.dark ? "ic_mullo_scratch_wifi_night" : "ic_mullo_scratch_wifi_day");
    ASSERT_TRUE(expected);
    ASSERT_TRUE(view->imageView()->image());
    EXPECT_EQ(view->imageView()->image()->size(), (CGSize{72, 60}));
    // The day and night pictures have the same size, so a pixel compared with the named image has
    // to tell them apart.
    EXPECT_EQ(view->imageView()->image()->CGImage()->pixelAt(60, 60), expected->CGImage()->pixelAt(60, 60));
  }
}

TEST(LXWebLoadingView, TheSpinnerIsCentredByFloorAndTurnsOnlyInAWindow) {
  ScopedDeviceProfile profile{"iphone-4.7"};
  auto loading = LXWebLoadingView::create({0, 0, 375, 667});
  loading->layoutIfNeeded();
  CGSize size = loading->activityIndicatorView()->intrinsicContentSize();
  // The origin is floored here, whereas the error view's halves go up: a spinner 20 wide would
  // start at 177, from 187.5 - 10 = 177.5.
  EXPECT_EQ(loading->activityIndicatorView()->frame(),
            (CGRect{{std::floor(187.5 - size.width / 2), std::floor(333.5 - size.height / 2)}, size}));
  EXPECT_FALSE(loading->activityIndicatorView()->isAnimating());

  auto window = UIWindow::create();
  window->addSubview(loading);
  EXPECT_TRUE(loading->activityIndicatorView()->isAnimating());
  loading->removeFromSuperview();
  EXPECT_FALSE(loading->activityIndicatorView()->isAnimating());
}

}  // namespace
