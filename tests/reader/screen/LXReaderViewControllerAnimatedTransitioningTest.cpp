/*
 * Covers both how a controller gets its transition type and what the resulting animations show.
 * The type is stored with the transitioning delegate, so setting a type installs, keeps or removes
 * a delegate, and the first tests follow that object's lifetime. The later ones present and
 * dismiss a controller in a window, stop the manual clock partway and read the presentation
 * layers. Those times count from the moment the animation began, so the start is noted again for a
 * dismissal that is sampled.
 */
#include "reader/screen/LXReaderViewControllerAnimatedTransitioning.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIPercentDrivenInteractiveTransition.h"
#include "platform/uikit/UIWindow.h"
#include "reader/screen/LXReaderViewControllerAnimatedFadeTransitioning.h"
#include "reader/screen/LXReaderViewControllerAnimatedReaderTransitioning.h"

namespace {

constexpr double kScreenWidth = 375;  // the 4.7-inch phone
constexpr double kScreenHeight = 667;

bool isIdentity(const CATransform3D& t) { return CATransform3DIsIdentity(t); }

TEST(LXReaderViewControllerAnimatedTransitioningTest, EachTypeInstallsItsOwnDelegateThatLivesWithTheController) {
  auto controller = std::make_shared<UIViewController>();
  EXPECT_EQ(lx_reader_animatedTransitioningType(*controller), 0u);

  lx_reader_setAnimatedTransitioningType(*controller, 2);
  Ref<UIViewControllerTransitioningDelegate> reader = controller->transitioningDelegate();
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(lx_reader_animatedTransitioningType(*controller), 2u);
  // Asking for the dismissal animator of type 2 must give the same animator class in inverse mode.
  auto animator = reader->animationControllerForDismissedController(*controller);
  auto readerAnimator = std::dynamic_pointer_cast<LXReaderViewControllerAnimatedReaderTransitioning>(animator);
  ASSERT_NE(readerAnimator, nullptr);
  EXPECT_EQ(readerAnimator->mode(), ZKAnimatedTransitioningModeInverse);
  EXPECT_EQ(readerAnimator->duration(), 0.6);

  lx_reader_setAnimatedTransitioningType(*controller, 2);
  EXPECT_EQ(controller->transitioningDelegate(), reader);  // the same type keeps it

  // The test's own reference is dropped before the type changes, so expiry proves that the
  // controller let go of the old delegate too.
  Weak<UIViewControllerTransitioningDelegate> replaced = reader;
  reader = nullptr;
  lx_reader_setAnimatedTransitioningType(*controller, 1);
  EXPECT_TRUE(replaced.expired());
  Weak<UIViewControllerTransitioningDelegate> fade = controller->transitioningDelegate();
  ASSERT_FALSE(fade.expired());  // held by the controller alone
  EXPECT_EQ(lx_reader_animatedTransitioningType(*controller), 1u);
  // lock() holds the delegate just for this statement, so the later expiry check is not disturbed.
  auto fadeAnimator = std::dynamic_pointer_cast<LXReaderViewControllerAnimatedFadeTransitioning>(
      fade.lock()->animationControllerForPresentedController(*controller, *controller, *controller));
  ASSERT_NE(fadeAnimator, nullptr);
  EXPECT_EQ(fadeAnimator->duration(), 0.25);

  // Type 0 means no delegate: the controller's pointer is cleared and the fade delegate, which
  // nobody else holds, is destroyed.
  lx_reader_setAnimatedTransitioningType(*controller, 0);
  EXPECT_EQ(controller->transitioningDelegate(), nullptr);
  EXPECT_TRUE(fade.expired());
  EXPECT_EQ(lx_reader_animatedTransitioningType(*controller), 0u);
}

class OtherDelegate : public NSObject, public UIViewControllerTransitioningDelegate {};

TEST(LXReaderViewControllerAnimatedTransitioningTest, ADelegateSetByOtherMeansAnswersItsOwnStamp) {
  auto controller = std::make_shared<UIViewController>();
  auto other = std::make_shared<OtherDelegate>();
  controller->setTransitioningDelegate(other);
  // A foreign delegate without a stamp gives the special value, not 0, which is kept for a
  // controller with no delegate.
  EXPECT_EQ(lx_reader_animatedTransitioningType(*controller), kLXReaderNoTransitioningType);
  // The stamp goes on the delegate object; the controller's answer changes because it is read from
  // there.
  _lx_reader_setViewControllerAnimatedTransitioningType(*other, 1);
  EXPECT_EQ(lx_reader_animatedTransitioningType(*controller), 1u);
  // Type 1 is what it says already: nothing is replaced.
  lx_reader_setAnimatedTransitioningType(*controller, 1);
  EXPECT_EQ(controller->transitioningDelegate(), other);
  lx_reader_setAnimatedTransitioningType(*controller, 2);
  EXPECT_NE(controller->transitioningDelegate(), other);
}

TEST(LXReaderViewControllerAnimatedTransitioningDeathTest, TypesOutsideZeroToTwoStop) {
  auto controller = std::make_shared<UIViewController>();
  // The pattern is a regular expression, hence the escaped full stop. The special value has its
  // own wording and prints as the largest 64-bit unsigned number.
  EXPECT_DEATH(lx_reader_setAnimatedTransitioningType(*controller, 3), "Unrecognized transitioning type 3\\.");
  EXPECT_DEATH(lx_reader_setAnimatedTransitioningType(*controller, kLXReaderNoTransitioningType),
               "Unexpected transitioning type 18446744073709551615\\.");
}

// A screen in a window that presents a reader of the given transition type.
class TransitionTest : public ::testing::Test {
 public:
  void SetUp() override {
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    pumpMainUntilIdle();
  }
  void TearDown() override { pumpMainUntilIdle(); }
  // Advances the clock to `seconds` after the animation began and answers the
  // view's frame as it shows then.
  CGRect frameAt(const Ref<UIView>& view, double seconds) {
    // Advances by the difference from the present time, so `seconds` counts from `started` however
    // much time has already passed.
    clock.advance(started + seconds - clock.now());
    pumpMainUntilIdle();
    // The presentation layer has the values in mid-animation; the view's own frame would not show
    // where it appears at this moment.
    return view->layer()->presentationLayer()->frame();
  }
  double alphaAt(const Ref<UIView>& view, double seconds) {
    clock.advance(started + seconds - clock.now());
    pumpMainUntilIdle();
    return view->layer()->presentationLayer()->opacity();
  }
  void present(uint64_t type) {
    // The type must be set before presenting, because the presentation takes its animator from the
    // delegate installed here.
    lx_reader_setAnimatedTransitioningType(*reader, type);
    screen->presentViewController(reader, true);
    pumpMainUntilIdle();
    // Noted after the queue is drained, when the animation has been set going, so that time 0 is
    // its first moment.
    started = clock.now();
  }
  void finish() {
    // One second outlasts both the 0.6 second reader transition and the 0.25 second fade.
    clock.advance(1);
    pumpMainUntilIdle();
  }

  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, kScreenWidth, kScreenHeight));
  Ref<UIViewController> screen = std::make_shared<UIViewController>();
  Ref<UIViewController> reader = std::make_shared<UIViewController>();
  double started = 0;
};

TEST_F(TransitionTest, TheReaderRisesFromBelowTheScreenOvershootsByThirtyPointsAndSettles) {
  present(2);
  Ref<UIView> readerView = reader->view();
  Ref<UIView> below = screen->view();
  struct Stop {
    double seconds;
    double readerY;
    double belowAlpha;
  };
  // The screen below dims first, from 1 to 0.6 by 0.24, with 0.8 at the halfway point. The reader
  // stays off screen until 0.36, is up 15 points at 0.42 and 30 at 0.48, then covers the rest by
  // 0.6: at 0.54 it is at (667 - 30) / 2 = 318.5.
  const Stop stops[] = {{0.0, kScreenHeight, 1},          {0.12, kScreenHeight, 0.8},
                        {0.24, kScreenHeight, 0.6},       {0.36, kScreenHeight, 0.6},
                        {0.42, kScreenHeight - 15, 0.6},  {0.48, kScreenHeight - 30, 0.6},
                        {0.54, (kScreenHeight - 30) / 2, 0.6}, {0.6, 0, 0.6}};
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.seconds);
    EXPECT_NEAR(frameAt(readerView, stop.seconds).origin.y, stop.readerY, 0.01);
    // Read directly, since frameAt() has already brought the clock to this stop.
    EXPECT_NEAR(below->layer()->presentationLayer()->opacity(), stop.belowAlpha, 0.01);
  }
  finish();
  EXPECT_EQ(readerView->frame(), CGRectMake(0, 0, kScreenWidth, kScreenHeight));
  EXPECT_EQ(readerView->window(), window.get());
  EXPECT_EQ(below->superview(), nullptr);
  // Left leaning back, dimmed, for the dismissal to bring forward.
  EXPECT_EQ(below->alpha(), 0.6);
  CATransform3D recede = below->layer()->transform();
  EXPECT_EQ(recede.m34, -0.001);
  EXPECT_NEAR(recede.m11, 0.8, 1e-9);
  EXPECT_NEAR(recede.m22, 0.8, 1e-9);
  // Moved up by 8 percent of the height, 53.36 points, on top of the scaling to 0.8.
  EXPECT_NEAR(recede.m42, -0.08 * kScreenHeight, 1e-9);
}

TEST_F(TransitionTest, DismissingSinksTheReaderAndBringsTheScreenBelowForward) {
  present(2);
  finish();
  Ref<UIView> readerView = reader->view();
  Ref<UIView> below = screen->view();
  screen->dismissViewControllerAnimated(true);
  pumpMainUntilIdle();
  // A new animation has begun, so sampling times count from here.
  started = clock.now();
  ASSERT_EQ(below->superview().get(), static_cast<UIView*>(window.get()));
  // Halfway through its 0.3 second descent the reader is at 333.5, while the screen below is still
  // at 0.6. At 0.315 that screen is halfway from 0.6 to 1, so it brightens mostly after the reader
  // has gone.
  EXPECT_NEAR(frameAt(readerView, 0.15).origin.y, kScreenHeight / 2, 0.01);
  EXPECT_NEAR(alphaAt(below, 0.15), 0.6, 0.01);
  EXPECT_NEAR(alphaAt(below, 0.21 + 0.105), 0.8, 0.01);
  EXPECT_NEAR(frameAt(readerView, 0.3).origin.y, kScreenHeight, 0.01);
  finish();
  EXPECT_EQ(readerView->superview(), nullptr);
  EXPECT_EQ(below->alpha(), 1);
  // Checked along with the frame, because a view's frame is only meaningful while its transform is
  // the identity.
  EXPECT_TRUE(isIdentity(below->layer()->transform()));
  // Upright at its full size again, whatever transform it went away with.
  EXPECT_EQ(below->frame(), CGRectMake(0, 0, kScreenWidth, kScreenHeight));
  EXPECT_EQ(screen->presentedViewController(), nullptr);
}

// Hands out the reader's animators and lets the test drive dismissals.
class InteractiveDismissal : public NSObject, public UIViewControllerTransitioningDelegate {
 public:
  explicit InteractiveDismissal(Ref<UIViewControllerTransitioningDelegate> animators) : animators(std::move(animators)) {}
  Ref<UIViewControllerAnimatedTransitioning> animationControllerForDismissedController(UIViewController& c) override {
    return animators->animationControllerForDismissedController(c);
  }
  Ref<UIViewControllerInteractiveTransitioning> interactionControllerForDismissal(
      UIViewControllerAnimatedTransitioning&) override {
    // The same driver each time, so the test can move or cancel the transition through the member.
    return driver;
  }
  // Keeps the reader's original delegate alive after this object has taken its place on the
  // controller, which otherwise was its one owner.
  Ref<UIViewControllerTransitioningDelegate> animators;
  Ref<UIPercentDrivenInteractiveTransition> driver = std::make_shared<UIPercentDrivenInteractiveTransition>();
};

TEST_F(TransitionTest, ACancelledDismissalLeavesTheScreenBelowUprightOpaqueAndRemoved) {
  present(2);
  finish();
  // Built while the original delegate is still installed; after the next line the reader would
  // hand back this object instead.
  auto interactive = std::make_shared<InteractiveDismissal>(reader->transitioningDelegate());
  reader->setTransitioningDelegate(interactive);
  screen->dismissViewControllerAnimated(true);
  pumpMainUntilIdle();
  // Stops at 40 percent, with the screen below back in the window, so the cancel has something to
  // undo.
  interactive->driver->updateInteractiveTransition(0.4);
  Ref<UIView> below = screen->view();
  EXPECT_EQ(below->superview().get(), static_cast<UIView*>(window.get()));
  interactive->driver->cancelInteractiveTransition();
  finish();
  EXPECT_EQ(below->superview(), nullptr);
  // A completed presentation leaves this view at 0.6 and leaning back; after a cancelled dismissal
  // it is opaque and upright, though again out of the window.
  EXPECT_EQ(below->alpha(), 1);
  EXPECT_TRUE(isIdentity(below->layer()->transform()));
  EXPECT_EQ(screen->presentedViewController(), reader);
  EXPECT_EQ(reader->view()->superview().get(), static_cast<UIView*>(window.get()));
  EXPECT_EQ(reader->view()->frame(), CGRectMake(0, 0, kScreenWidth, kScreenHeight));
}

TEST_F(TransitionTest, TheFadeBringsTheComingViewInOverAQuarterSecondBothWays) {
  present(1);
  Ref<UIView> readerView = reader->view();
  Ref<UIView> below = screen->view();
  EXPECT_EQ(readerView->superview().get(), static_cast<UIView*>(window.get()));
  EXPECT_NEAR(alphaAt(readerView, 0.0), 0, 0.01);
  // Half of the quarter second gives half the opacity.
  EXPECT_NEAR(alphaAt(readerView, 0.125), 0.5, 0.01);
  finish();
  EXPECT_EQ(readerView->alpha(), 1);
  EXPECT_EQ(below->superview(), nullptr);

  screen->dismissViewControllerAnimated(true);
  pumpMainUntilIdle();
  started = clock.now();
  EXPECT_EQ(below->superview().get(), static_cast<UIView*>(window.get()));
  // On the way back it is the screen below that fades in; the reader is taken out once that is
  // done.
  EXPECT_NEAR(alphaAt(below, 0.125), 0.5, 0.01);
  finish();
  EXPECT_EQ(below->alpha(), 1);
  EXPECT_EQ(readerView->superview(), nullptr);
  EXPECT_EQ(screen->presentedViewController(), nullptr);
}

}  // namespace
