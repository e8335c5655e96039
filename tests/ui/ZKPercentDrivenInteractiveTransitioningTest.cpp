/*
 * Checks the driver that lets a gesture scrub an animated transition. Starting it runs the
 * animation once and freezes the container's layer at speed 0; from then on the layer's time
 * offset, which is the fraction times the duration, decides what is shown. Finishing or cancelling
 * hands over to a display link that moves the offset frame by frame to the end or back to the
 * start, tells the animated transitioning, and so completes the context. The tests use a manual
 * clock wherever frames matter, which makes frame counts exact.
 */
#include "ui/controllers/ZKPercentDrivenInteractiveTransitioning.h"

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Adds its view at once; the end of an interactive run completes the context.
class Slide : public ZKAnimatedTransitioning {
 public:
  using ZKAnimatedTransitioning::ZKAnimatedTransitioning;
  // Only the forward direction has a view to add; the counter shows how often the driver started
  // the animation.
  void animate() override {
    ++animations;
    if (mode() == ZKAnimatedTransitioningModeForward) containerView()->addSubview(toView());
  }
  void interactiveAnimationDidStop(bool completed) override {
    stopped = completed;
    // The time is read inside the callback because the layer runs at normal speed again from here
    // on, and a later reading would have moved on.
    stopTime = containerView()->layer()->localTime();
    completeTransition();
  }
  int animations = 0;
  std::optional<bool> stopped;
  double stopTime = 0;
};

// A transition that has already been started, with its parts held in separate Refs so that a test
// can drop one of them. The members are built in order: the context needs the container and
// controllers, and the driver needs the slide.
struct Scrub {
  Ref<UIView> container = UIView::create(CGRectMake(0, 0, 100, 100));
  Ref<UIViewController> from = std::make_shared<UIViewController>();
  Ref<UIViewController> to = std::make_shared<UIViewController>();
  Ref<UIViewControllerContextTransitioning> context =
      std::make_shared<UIViewControllerContextTransitioning>(container, from, to, true, true);
  Ref<Slide> slide = ZKAnimatedTransitioning::forwardTransitioning<Slide>();
  Ref<ZKPercentDrivenInteractiveTransitioning> driver =
      std::make_shared<ZKPercentDrivenInteractiveTransitioning>(slide);
  std::optional<bool> completed;

  Scrub() {
    // The handler captures this, so a Scrub must stay where it was built and not be copied or
    // moved while its context can still complete.
    context->setCompletionHandler([this](bool didComplete) { completed = didComplete; });
    driver->startInteractiveTransition(*context);
  }
  double offset() const { return container->layer()->timeOffset(); }
};

// Frames of the display link until `done`, one 60 Hz frame at a time.
int framesUntil(ScopedManualClock& clock, const std::function<bool()>& done) {
  // The limit turns a transition that never ends into a result of -1 instead of a hang.
  for (int frame = 1; frame <= 1000; ++frame) {
    clock.advance(1.0 / 60);
    // The clock only makes the frame due; the main queue must be pumped before asking whether the
    // run is done.
    pumpMainUntilIdle();
    if (done()) return frame;
  }
  return -1;
}

TEST(ZKPercentDrivenInteractiveTransitioningTest, StartingFreezesTheContainerAtZero) {
  Scrub scrub;
  EXPECT_EQ(scrub.slide->animations, 1);
  // At speed 0 the layer's clock stands still, so the offset alone picks the moment of the
  // animation that is shown.
  EXPECT_EQ(scrub.container->layer()->speed(), 0);
  EXPECT_EQ(scrub.offset(), 0);
  EXPECT_EQ(scrub.driver->duration(), 0.25);
  EXPECT_EQ(scrub.driver->completionSpeed(), 1);
  EXPECT_EQ(scrub.driver->completionCurve(), 0);
  EXPECT_EQ(scrub.driver->transitionContext(), scrub.context);
  EXPECT_EQ(scrub.driver->toViewController(), scrub.to);
}

// Records the changes it is told of.
class DurationObserver : public NSObject {
 public:
  void observeValueForKeyPath(const std::string& keyPath, NSObject* object, const NSKeyValueChangeRecord&,
                              void*) override {
    // The value is read back from the object during the notification, so the driver must already
    // report the new duration when it announces it. std::to_string prints six decimals, hence
    // 0.500000 in the expected text.
    seen.push_back(keyPath + " = " + std::to_string(object->valueForKey(keyPath).asDouble()));
  }
  std::vector<std::string> seen;
};

TEST(ZKPercentDrivenInteractiveTransitioningTest, TheDurationFollowsTheAnimatedTransitioningsForObservers) {
  Scrub scrub;
  auto observer = std::make_shared<DurationObserver>();
  scrub.driver->addObserver(observer.get(), "duration", NSKeyValueObservingOptions{}, nullptr);
  // The duration is set on the slide, but the observer listens to the driver, which has to pass
  // the change on under its own key.
  scrub.slide->setDuration(0.5);
  EXPECT_EQ(scrub.driver->duration(), 0.5);
  EXPECT_EQ(observer->seen, std::vector<std::string>{"duration = 0.500000"});
  scrub.driver->updateInteractiveTransition(0.5);
  // Half of the new 0.5 s duration; with the old 0.25 s the offset would be 0.125.
  EXPECT_DOUBLE_EQ(scrub.offset(), 0.25);
  scrub.driver->removeObserver(observer.get(), "duration");
}

TEST(ZKPercentDrivenInteractiveTransitioningTest, FractionsAreClampedAndNotANumberIsIgnored) {
  struct Row {
    double fraction;
    double percent;
    double offset;
  };
  // Each offset is the clamped fraction times 0.25 s: 0.4 gives 0.1, and 1.5 is cut to 1 and gives
  // 0.25. The order matters, because all rows share one transition and the last row expects the
  // percentage and offset of the row before it to be kept.
  const Row rows[] = {
      {0.4, 0.4, 0.1},
      {1.5, 1, 0.25},
      {-0.2, 0, 0},
      {0.5, 0.5, 0.125},
      {std::nan(""), 0.5, 0.125},
  };
  Scrub scrub;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fraction);
    scrub.driver->updateInteractiveTransition(row.fraction);
    EXPECT_EQ(scrub.driver->percentComplete(), row.percent);
    EXPECT_DOUBLE_EQ(scrub.offset(), row.offset);
  }
}

TEST(ZKPercentDrivenInteractiveTransitioningTest, CompletionRunsFrameByFrameToTheEndOrBackToTheStart) {
  struct Row {
    const char* what;
    bool cancel;
    double speed;
    int frames;
  };
  const Row rows[] = {
      {"finishing at half of 0.25 s ends on the 8th frame", false, 1, 8},
      {"cancelling at half runs back over as many frames", true, 1, 8},
      {"twice the speed finishes in half the frames", false, 2, 4},
      {"twice the speed cancels in half the frames", true, 2, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The clock is declared before the transition, so it is in place for the whole life of the
    // display link.
    ScopedManualClock clock;
    Scrub scrub;
    scrub.driver->setCompletionSpeed(row.speed);
    scrub.driver->setCompletionCurve(3);
    scrub.driver->updateInteractiveTransition(0.5);
    if (row.cancel) {
      scrub.driver->cancelInteractiveTransition();
    } else {
      scrub.driver->finishInteractiveTransition();
    }
    ASSERT_TRUE(scrub.driver->displayLink());
    double lastOffset = scrub.offset();
    int frames = framesUntil(clock, [&] {
      // Sampling stops once the slide has been told, because that last frame sets the layer
      // running again. lastOffset therefore belongs to the frame before it.
      if (!scrub.slide->stopped) lastOffset = scrub.offset();
      return scrub.slide->stopped.has_value();
    });
    // From the middle, 0.125 s remain either way. At speed 1, seven frames cover 0.1167 s and the
    // eighth passes the end; at speed 2, three frames cover 0.1 s and the fourth passes it.
    EXPECT_EQ(frames, row.frames);
    EXPECT_EQ(*scrub.slide->stopped, !row.cancel);
    EXPECT_EQ(scrub.container->layer()->speed(), 1);
    EXPECT_FALSE(scrub.driver->displayLink());
    // The last offset inside the duration is where the layer stands or resumes.
    const double steps = (row.frames - 1) * row.speed / 60;
    EXPECT_NEAR(lastOffset, 0.125 + (row.cancel ? -steps : steps), 1e-9);
    if (row.cancel) {
      // A cancelled run leaves its last offset on the layer, whereas a finished one is checked
      // through the layer's local time as seen in the callback.
      EXPECT_EQ(scrub.offset(), lastOffset);
    } else {
      EXPECT_NEAR(scrub.slide->stopTime, lastOffset, 1e-6);  // read back through a clock near 1.7e9 s
    }
    // The percentage records the last scrub; running out to the end or back does not change it.
    EXPECT_EQ(scrub.driver->percentComplete(), 0.5);
    // The context's completion is read only after the main queue has been pumped once more.
    pumpMainUntilIdle();
    EXPECT_EQ(scrub.completed, !row.cancel);
  }
}

TEST(ZKPercentDrivenInteractiveTransitioningTest, ADriverLeftAloneStillRunsOut) {
  ScopedManualClock clock;
  Scrub scrub;
  Weak<ZKPercentDrivenInteractiveTransitioning> weak = scrub.driver;
  scrub.driver->updateInteractiveTransition(0.9);
  scrub.driver->finishInteractiveTransition();
  // The test gives up its reference in the middle of the run. The driver must stay alive until the
  // run is over and be freed right after it.
  scrub.driver = nullptr;
  EXPECT_FALSE(weak.expired());
  // At 0.9 the offset is 0.225 s, so 0.025 s remain: one frame covers 0.0167 s and the second
  // passes the end.
  EXPECT_EQ(framesUntil(clock, [&] { return scrub.slide->stopped.has_value(); }), 2);
  EXPECT_TRUE(weak.expired());
}

TEST(ZKPercentDrivenInteractiveTransitioningTest, AFrameThatFindsTheAnimatedTransitioningGoneStopsTheLink) {
  ScopedManualClock clock;
  Scrub scrub;
  scrub.driver->updateInteractiveTransition(0.5);
  scrub.driver->finishInteractiveTransition();
  Weak<Slide> weak = scrub.slide;
  scrub.slide = nullptr;
  // This also shows that neither the driver nor the context owns the slide; whoever starts a
  // transition has to hold it.
  ASSERT_TRUE(weak.expired());
  EXPECT_EQ(framesUntil(clock, [&] { return !scrub.driver->displayLink(); }), 1);
  // Even with nobody left to tell, the layer is set running again, so the container does not stay
  // frozen. The duration, which comes from the slide, falls to 0, and the context is never
  // completed.
  EXPECT_EQ(scrub.container->layer()->speed(), 1);
  EXPECT_EQ(scrub.driver->duration(), 0);
  EXPECT_FALSE(scrub.completed.has_value());
}

// Hands the presentation to a driver.
class InteractiveDelegate : public NSObject, public UIViewControllerTransitioningDelegate {
 public:
  Ref<UIViewControllerAnimatedTransitioning> animationControllerForPresentedController(UIViewController&,
                                                                                     UIViewController&,
                                                                                     UIViewController&) override {
    return slide;
  }
  Ref<UIViewControllerInteractiveTransitioning> interactionControllerForPresentation(
      UIViewControllerAnimatedTransitioning&) override {
    return driver;
  }
  // The same slide is handed out as the animation and given to the driver, so it must be declared
  // first. The delegate also keeps it alive for the driver.
  Ref<Slide> slide = ZKAnimatedTransitioning::forwardTransitioning<Slide>();
  Ref<ZKPercentDrivenInteractiveTransitioning> driver =
      std::make_shared<ZKPercentDrivenInteractiveTransitioning>(slide);
};

TEST(ZKPercentDrivenInteractiveTransitioningTest, AScrubbedPresentationFinishesOnScreen) {
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create();
  auto root = std::make_shared<UIViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  pumpMainUntilIdle();

  auto delegate = std::make_shared<InteractiveDelegate>();
  auto sheet = std::make_shared<UIViewController>();
  sheet->setModalPresentationStyle(UIModalPresentationCustom);
  sheet->setTransitioningDelegate(delegate);
  bool presented = false;
  root->presentViewController(sheet, true, [&] { presented = true; });
  // The presentation starts while the main queue is pumped, and the driver may not be updated
  // before it has started.
  pumpMainUntilIdle();
  ASSERT_EQ(delegate->slide->animations, 1);
  delegate->driver->updateInteractiveTransition(0.3);
  delegate->driver->finishInteractiveTransition();
  // The count is not needed here: if the frames run out, presented is still false and the next
  // check fails.
  framesUntil(clock, [&] { return presented; });
  EXPECT_TRUE(presented);
  EXPECT_EQ(delegate->slide->stopped, true);
  EXPECT_TRUE(sheet->view()->window());
  EXPECT_EQ(root->presentedViewController(), sheet);
}

TEST(ZKPercentDrivenInteractiveTransitioningDeathTest, ConveniencesBeforeAnyTransitionStop) {
  auto driver = std::make_shared<ZKPercentDrivenInteractiveTransitioning>(
      ZKAnimatedTransitioning::forwardTransitioning<Slide>());
  // No transition has been started, so the driver has no context to work on. Both calls stop the
  // process with a message that names the method, instead of returning null or ignoring the
  // update.
  EXPECT_DEATH(driver->containerView(),
               "ZKPercentDrivenInteractiveTransitioning::containerView called outside a transition");
  EXPECT_DEATH(driver->updateInteractiveTransition(0.5), "updateInteractiveTransition called outside a transition");
}

}  // namespace
