/*
 * Checks how a screen switches between its content, an error view and a loading indicator.
 * LXScreenLoadingStates changes the alphas of the three views it is given, with or without a fade,
 * and starts and stops the indicator around it. Alphas take their final value at once, so a fade
 * shows only in the layer's animations and in the indicator, which stops when the fade ends. Time
 * comes from a manual clock that the tests move forward themselves.
 */
#include "web/base/LXScreenLoadingStates.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIWindow.h"
#include "ui/controls/LXReaderActivityIndicatorView.h"
#include "ui/controls/LXScreenErrorView.h"

namespace {

// A screen with content, an error view and an indicator, as the family's
// carriers build them.
class LXScreenLoadingStatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    // Added in this order, the error view and the indicator lie above the content. The conversions
    // give the braced list a single element type.
    for (const Ref<UIView>& view : {content, Ref<UIView>(errorView), Ref<UIView>(indicator)}) {
      screen->view()->addSubview(view);
    }
    errorView->setAlpha(0);
    indicator->setAlpha(0);
    // A stopped indicator would otherwise hide itself; this way its alpha alone tells whether it
    // is shown.
    indicator->setHidesWhenStopped(false);
  }

  void advance(double seconds) {
    // Moves the clock first and then runs the main queue, so that work which has just come due is
    // done before the test looks.
    clock.advance(seconds);
    pumpMainUntilIdle();
  }
  bool animating(const Ref<UIView>& view) { return !view->layer()->animationKeys().empty(); }

  ScopedDeviceProfile profile{"iphone-4.7"};
  // Members are built in the order they stand: the device and the clock have to be in place before
  // the views, and the views before the states object that receives them.
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create();
  Ref<UIViewController> screen = std::make_shared<UIViewController>();
  Ref<UIView> content = UIView::create({0, 64, 375, 603});
  Ref<LXScreenErrorView> errorView = LXScreenErrorView::create("LXStoreWorksListViewController.refreshButton.title");
  Ref<LXReaderActivityIndicatorView> indicator = LXReaderActivityIndicatorView::create();
  LXScreenLoadingStates states{screen, content, errorView, indicator};
};

TEST_F(LXScreenLoadingStatesTest, TheErrorViewFadesInOverTheContentAndTheIndicatorThenTheIndicatorStops) {
  states._setShowsActivityIndicatorView(true, true);
  EXPECT_TRUE(indicator->isAnimating()) << "started before the fade";
  advance(0.3);
  EXPECT_TRUE(states._showsActivityIndicatorView());
  EXPECT_EQ(content->alpha(), 0);

  states._setShowsErrorView(true, true);
  // Read without advancing the clock: the views already hold their final alphas while the fade is
  // still running.
  EXPECT_EQ(errorView->alpha(), 1);
  EXPECT_EQ(content->alpha(), 0);
  EXPECT_EQ(indicator->alpha(), 0);
  EXPECT_TRUE(animating(errorView));
  EXPECT_TRUE(indicator->isAnimating()) << "until the fade ends";
  // Stops short of the fade's 0.3 seconds; the next step goes to 0.31, past its end.
  advance(0.29);
  EXPECT_TRUE(indicator->isAnimating());
  advance(0.02);
  EXPECT_FALSE(indicator->isAnimating());
  EXPECT_TRUE(states._showsErrorView());
  EXPECT_FALSE(states._showsActivityIndicatorView());
}

TEST_F(LXScreenLoadingStatesTest, ShowingTwiceAnimatesNothingAndHidingLeavesTheContentAlone) {
  states._setShowsErrorView(true, true);
  advance(0.3);
  // The first fade must be over, or its animation would be taken for one started by the second
  // call.
  ASSERT_FALSE(animating(errorView));
  states._setShowsErrorView(true, true);
  EXPECT_FALSE(animating(errorView));
  EXPECT_FALSE(animating(content));

  states._setShowsErrorView(false, true);
  EXPECT_EQ(errorView->alpha(), 0);
  EXPECT_EQ(content->alpha(), 0) << "the content stays as it was";
  EXPECT_TRUE(animating(errorView));
  EXPECT_FALSE(states._showsErrorView());
}

TEST_F(LXScreenLoadingStatesTest, HidingTheIndicatorBringsTheContentBackAndStopsItAtTheEnd) {
  states._setShowsActivityIndicatorView(true);
  // Runs what is waiting on the main queue without letting any time pass.
  advance(0);
  states._setShowsActivityIndicatorView(false, true);
  EXPECT_EQ(indicator->alpha(), 0);
  EXPECT_EQ(content->alpha(), 1);
  // Already transparent but still turning, as it stops only when the fade is done.
  EXPECT_TRUE(indicator->isAnimating());
  advance(0.3);
  EXPECT_FALSE(indicator->isAnimating());
}

TEST_F(LXScreenLoadingStatesTest, AViewCountsAsShownFromTheDoubleEpsilonAndNotWhenHidden) {
  const struct {
    const char* what;
    double alpha;
    bool hidden, shown;
  } cases[] = {
      {"opaque", 1, false, true},
      {"at epsilon", std::numeric_limits<double>::epsilon(), false, true},
      {"below epsilon", std::numeric_limits<double>::epsilon() / 2, false, false},
      {"hidden", 1, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Half an epsilon is above zero and still counts as not shown, so a trace of alpha left by
    // arithmetic does not matter. A hidden view is not shown even at full alpha.
    errorView->setAlpha(c.alpha);
    errorView->setHidden(c.hidden);
    EXPECT_EQ(states._showsErrorView(), c.shown);
  }
}

TEST(LXScreenLoadingStates, NothingHappensBeforeTheScreensViewLoads) {
  ScopedDeviceProfile profile{"iphone-4.7"};
  // Not placed in a window and never asked for its view, so the view stays unloaded.
  auto screen = std::make_shared<UIViewController>();
  auto content = UIView::create();
  auto errorView = UIView::create();
  auto indicator = LXReaderActivityIndicatorView::create();
  errorView->setAlpha(0);
  LXScreenLoadingStates states{screen, content, errorView, indicator};
  states._setShowsErrorView(true);
  states._setShowsActivityIndicatorView(true);
  EXPECT_EQ(errorView->alpha(), 0);
  EXPECT_EQ(content->alpha(), 1);
  EXPECT_FALSE(indicator->isAnimating());
  // The states object must check for the view without asking for it, since asking would load it.
  EXPECT_FALSE(screen->isViewLoaded());
}

}  // namespace
