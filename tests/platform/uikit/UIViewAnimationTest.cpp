/*
 * Animates views and layers on a hand-moved clock and compares the model value, which changes at
 * once, with the presented value, which follows the clock. The fixture puts one view in a window;
 * a test starts an animation, moves time with advance and reads the presentation layer or the
 * completion result. Callbacks arrive when the main queue is pumped, so each check depends on the
 * order of start, advance and pump. Later tests go below the view calls to layer time,
 * transactions and display links, and the last ones cover begin/commit blocks.
 */
#include <cmath>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/CADisplayLink.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/UIWindow.h"

namespace {

class UIViewAnimationTest : public ::testing::Test {
 public:
  void SetUp() override {
    window = UIWindow::create(CGRectMake(0, 0, 100, 100));
    view = UIView::create(CGRectMake(0, 0, 10, 10));
    window->addSubview(view);
  }
  // Runs what is still queued while the fixture is alive, because record writes into its finished
  // member.
  void TearDown() override { pumpMainUntilIdle(); }

  // Fetches the presentation layer anew at each call, so the value belongs to the present moment.
  // LayerTime relies on this when it moves the time offset and reads again without pumping.
  double presentedAlpha() { return view->layer()->presentationLayer()->opacity(); }

  // Advances the clock and runs whatever became due.
  void advance(double seconds) {
    // One call is one jump with a single pump after it. To see values in between, as the spring
    // test does, a test has to call this in small steps.
    clock.advance(seconds);
    pumpMainUntilIdle();
  }

  // Declared first so that it is destroyed last, after the window and view whose animations run on
  // it.
  ScopedManualClock clock;
  Ref<UIWindow> window;
  Ref<UIView> view;
  // Three states: empty until a completion has run, then true for an animation that ran out or
  // false for one cut short. EXPECT_FALSE(finished) therefore means "not reported yet", while
  // EXPECT_FALSE(*finished) means "reported as unfinished".
  std::optional<bool> finished;
  std::function<void(bool)> record = [this](bool f) { finished = f; };
};

TEST_F(UIViewAnimationTest, FadeRunsOnTheClock) {
  UIView::animateWithDuration(0.3, 0, UIViewAnimationOptionCurveLinear, [&] { view->setAlpha(0); }, record);
  EXPECT_EQ(view->alpha(), 0);  // the model changes at once
  EXPECT_FALSE(finished);       // never inside the call
  // A pump without a clock step brings the fade no further: the presented alpha is still 1
  // although the model already says 0.
  pumpMainUntilIdle();
  EXPECT_FALSE(finished);
  EXPECT_DOUBLE_EQ(presentedAlpha(), 1);
  advance(0.15);
  EXPECT_NEAR(presentedAlpha(), 0.5, 1e-6);
  EXPECT_FALSE(finished);
  advance(0.15);
  ASSERT_TRUE(finished);
  EXPECT_TRUE(*finished);
  // The finished animation is taken off the layer, so the value presented next is the model's 0.
  EXPECT_TRUE(view->layer()->animationKeys().empty());
  EXPECT_EQ(presentedAlpha(), 0);
}

TEST_F(UIViewAnimationTest, InterruptionsFinishUnfinished) {
  struct Case {
    const char* sentence;
    std::function<void(UIViewAnimationTest&)> interrupt;
  } cases[] = {
      {"a new animation of the same property", [](UIViewAnimationTest& t) { UIView::animateWithDuration(0.3, [&] { t.view->setAlpha(1); }); }},
      {"removing every animation", [](UIViewAnimationTest& t) { t.view->layer()->removeAllAnimations(); }},
      {"leaving the window", [](UIViewAnimationTest& t) { t.view->removeFromSuperview(); }},
  };
  for (const Case& c : cases) {
    window->addSubview(view);
    // The fade needs a real change from 1 to 0. With the alpha left at 0 by an earlier row there
    // would be nothing to animate, and it would report true before the interruption.
    view->setAlpha(1);
    finished.reset();
    UIView::animateWithDuration(0.3, [&] { view->setAlpha(0); }, record);
    advance(0.1);
    EXPECT_FALSE(finished) << c.sentence;
    c.interrupt(*this);
    EXPECT_FALSE(finished) << c.sentence << ": reported inside the call";
    // Only a pump, no clock step: the report is due to the interruption, 0.2 seconds before the
    // fade would have ended.
    pumpMainUntilIdle();
    ASSERT_TRUE(finished) << c.sentence;
    EXPECT_FALSE(*finished) << c.sentence;
    // The first row leaves its own 0.3-second animation running. Half a second outlasts it, so the
    // next row starts from a still layer.
    advance(0.5);
    view->layer()->removeAllAnimations();
    pumpMainUntilIdle();
  }
}

TEST_F(UIViewAnimationTest, NothingToAnimateCompletesAtTheNextTurn) {
  UIView::animateWithDuration(0, [&] { view->setAlpha(0.2); }, record);
  EXPECT_FALSE(finished);
  EXPECT_DOUBLE_EQ(view->alpha(), 0.2);
  pumpMainUntilIdle();
  ASSERT_TRUE(finished);
  EXPECT_TRUE(*finished);
  finished.reset();
  // A whole second is asked for, yet the completion comes after a pump alone, because the alpha is
  // 0.2 already.
  UIView::animateWithDuration(1, [&] { view->setAlpha(0.2); }, record);  // no change
  pumpMainUntilIdle();
  EXPECT_TRUE(finished.value_or(false));
}

TEST_F(UIViewAnimationTest, DelayAndBeginFromCurrentState) {
  view->setCenter({0, 0});
  UIView::animateWithDuration(1, 0.5, UIViewAnimationOptionCurveLinear, [&] { view->setCenter({100, 0}); }, record);
  advance(0.25);
  EXPECT_NEAR(view->layer()->presentationLayer()->position().x, 0, 1e-9);  // still waiting
  // One second has passed in all. Less the 0.5 delay, that is half of the one-second move, hence x
  // = 50.
  advance(0.75);
  EXPECT_NEAR(view->layer()->presentationLayer()->position().x, 50, 1e-6);
  // From where it shows now, not from the old model value.
  UIView::animateWithDuration(1, 0, UIViewAnimationOptionCurveLinear | UIViewAnimationOptionBeginFromCurrentState,
                              [&] { view->setCenter({0, 0}); });
  // The old model value was 100 and the new one is 0. Starting from the shown 50 avoids a jump,
  // and half a second later x is halfway from 50 to 0, at 25.
  EXPECT_NEAR(view->layer()->presentationLayer()->position().x, 50, 1e-6);
  advance(0.5);
  EXPECT_NEAR(view->layer()->presentationLayer()->position().x, 25, 1e-6);
  // value_or(true) makes a missing report fail too; it takes an actual false from the replaced
  // first move to pass.
  EXPECT_FALSE(finished.value_or(true));
}

TEST_F(UIViewAnimationTest, CurvesSpringsAndKeyframes) {
  UIView::animateWithDuration(1, 0, UIViewAnimationOptionCurveEaseIn, [&] { view->setAlpha(0); });
  advance(0.5);
  // A linear fade would show 0.5 here.
  EXPECT_GT(presentedAlpha(), 0.6);  // slow start
  advance(1);

  view->setCenter({0, 0});
  UIView::animateWithDurationUsingSpring(1, 0, 0.2, 0, 0, [&] { view->setCenter({100, 0}); }, record);
  double farthest = 0;
  // The overshoot shows only between the ends, since the spring settles on exactly 100, so the
  // position is sampled at each frame and the largest kept.
  for (int i = 0; i < 59; ++i) {
    advance(1.0 / 60);
    farthest = std::max(farthest, view->layer()->presentationLayer()->position().x);
  }
  EXPECT_GT(farthest, 100);  // a light spring overshoots
  advance(1.0 / 60 + 1e-3);  // sixty steps of 1/60 may fall a hair short of a second
  EXPECT_TRUE(finished.value_or(false));
  EXPECT_EQ(view->layer()->presentationLayer()->position().x, 100);

  view->setAlpha(1);
  // The first keyframe fades 1 to 0 over the first half and the second brings it back, so the
  // samples at 0.25, 0.5 and 0.75 seconds are 0.5, 0 and 0.5. The model ends where it began, at 1.
  UIView::animateKeyframesWithDuration(1, 0, 0, [&] {
    UIView::addKeyframeWithRelativeStartTime(0, 0.5, [&] { view->setAlpha(0); });
    UIView::addKeyframeWithRelativeStartTime(0.5, 0.5, [&] { view->setAlpha(1); });
  });
  EXPECT_EQ(view->alpha(), 1);
  advance(0.25);
  EXPECT_NEAR(presentedAlpha(), 0.5, 1e-6);
  advance(0.25);
  EXPECT_NEAR(presentedAlpha(), 0, 1e-6);
  advance(0.25);
  EXPECT_NEAR(presentedAlpha(), 0.5, 1e-6);
}

TEST_F(UIViewAnimationTest, KeyframeCalculationModes) {
  struct Case {
    const char* name;
    uint64_t options;
    double quarter;  // alpha a quarter of the way into a fade from 1 to 0
  };
  // With just two values to pass through, cubic and paced give the same 1 - 0.25 = 0.75 as linear;
  // the table tells only discrete apart.
  const Case cases[] = {
      {"linear", UIViewKeyframeAnimationOptionCalculationModeLinear, 0.75},
      {"discrete holds the first value", UIViewKeyframeAnimationOptionCalculationModeDiscrete, 1},
      {"cubic interpolates", UIViewKeyframeAnimationOptionCalculationModeCubic, 0.75},
      {"paced interpolates", UIViewKeyframeAnimationOptionCalculationModePaced, 0.75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->setAlpha(1);
    UIView::animateKeyframesWithDuration(1, 0, c.options, [&] {
      UIView::addKeyframeWithRelativeStartTime(0, 1, [&] { view->setAlpha(0); });
    });
    advance(0.25);
    EXPECT_NEAR(presentedAlpha(), c.quarter, 1e-6);
    advance(1);
  }
}

TEST_F(UIViewAnimationTest, LayerTransformsAnimateLikeTheAffineOne) {
  CATransform3D leaning = CATransform3DMakeScale(0.5, 0.5, 1);
  // An entry that no affine transform can hold, so the final comparison shows that the full matrix
  // arrives.
  leaning.m34 = -0.001;
  UIView::animateWithDuration(1, 0, UIViewAnimationOptionCurveLinear, [&] { view->setLayerTransform(leaning); });
  EXPECT_EQ(view->layer()->transform(), leaning);
  advance(0.5);
  EXPECT_NEAR(view->layer()->presentationLayer()->transform().m11, 0.75, 1e-6);
  advance(0.6);
  EXPECT_EQ(view->layer()->presentationLayer()->transform(), leaning);
}

TEST_F(UIViewAnimationTest, LayerTime) {
  auto fade = CABasicAnimation::animationWithKeyPath("opacity");
  fade->setFromValue(1.0);
  fade->setToValue(0.0);
  fade->setDuration(1);
  view->layer()->addAnimation(fade, "fade");
  advance(0.25);
  EXPECT_NEAR(presentedAlpha(), 0.75, 1e-6);
  // Pausing: speed 0 with the time offset at the paused moment.
  double paused = view->layer()->localTime();
  // At speed 0 the layer's local time is its offset alone, so five more clock seconds change
  // nothing. The local time has to be read before this line, while it still follows the clock.
  view->layer()->setSpeed(0);
  view->layer()->setTimeOffset(paused);
  advance(5);
  EXPECT_NEAR(presentedAlpha(), 0.75, 1e-6);
  EXPECT_FALSE(view->layer()->animationKeys().empty());
  // Scrubbing through the offset.
  view->layer()->setTimeOffset(paused + 0.5);
  // The fade was paused at 0.25 and is moved on by 0.5, so it stands at 0.75 of its second and
  // shows 0.25.
  EXPECT_NEAR(presentedAlpha(), 0.25, 1e-6);
  // Resuming at double speed from where it shows.
  double now = CACurrentMediaTime();
  view->layer()->setSpeed(2);
  view->layer()->setTimeOffset(paused + 0.5);
  // Local time is now (clock - now) * 2 + offset, which equals the offset at this instant, so
  // nothing jumps. After 0.0625 clock seconds the fade is at 0.75 + 0.125 = 0.875 and shows 0.125.
  view->layer()->setBeginTime(now);
  advance(0.0625);
  EXPECT_NEAR(presentedAlpha(), 0.125, 1e-6);
  advance(0.0625);
  // Ended and removed: the layer shows its model value again.
  EXPECT_TRUE(view->layer()->animationKeys().empty());
  EXPECT_EQ(presentedAlpha(), 1);

  auto ease = CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut);
  EXPECT_EQ(ease->controlPointAtIndex(1), CGPointMake(0.42, 0));
  EXPECT_EQ(ease->controlPointAtIndex(2), CGPointMake(0.58, 1));
  EXPECT_NEAR(ease->solve(0.5), 0.5, 1e-9);
  EXPECT_LT(ease->solve(0.1), 0.1);
}

TEST_F(UIViewAnimationTest, TransactionCompletionWaitsForItsAnimations) {
  bool done = false;
  CATransaction::begin();
  // Set before the animation is added, so that the animation counts among those the block waits
  // for.
  CATransaction::setCompletionBlock([&] { done = true; });
  auto move = CABasicAnimation::animationWithKeyPath("position.x");
  move->setToValue(50.0);
  move->setDuration(0.5);
  view->layer()->addAnimation(move, "");
  CATransaction::commit();
  pumpMainUntilIdle();
  EXPECT_FALSE(done);
  advance(0.5);
  EXPECT_TRUE(done);
  done = false;
  CATransaction::begin();
  CATransaction::setCompletionBlock([&] { done = true; });
  CATransaction::commit();
  EXPECT_FALSE(done);
  pumpMainUntilIdle();
  EXPECT_TRUE(done);
}

TEST_F(UIViewAnimationTest, DisplayLinkTicksSixtyTimesASecond) {
  std::vector<double> durations;
  std::vector<double> stamps;
  Ref<CADisplayLink> link = CADisplayLink::displayLinkWithTarget([&](CADisplayLink& l) {
    durations.push_back(l.duration());
    stamps.push_back(l.timestamp());
  });
  link->addToRunLoop(RunLoop::main());
  for (int i = 0; i < 6; ++i) advance(1.0 / 60);
  ASSERT_EQ(durations.size(), 6u);
  EXPECT_DOUBLE_EQ(durations[0], 1.0 / 60);
  EXPECT_NEAR(stamps[5] - stamps[0], 5.0 / 60, 1e-6);
  link->setPaused(true);
  // The paused second is dropped, not made up: the next frame after resuming adds one tick, from 6
  // to 7.
  advance(1);
  EXPECT_EQ(durations.size(), 6u);
  link->setPaused(false);
  advance(1.0 / 60);
  EXPECT_EQ(durations.size(), 7u);
  // The callback writes to vectors local to this test, so the link has to stop before they go out
  // of scope.
  link->invalidate();
  advance(1);
  EXPECT_EQ(durations.size(), 7u);
}

}  // namespace

namespace {

struct DidStop {
  std::optional<std::string> identifier;
  bool finished = false;
  const void* context = nullptr;
  int calls = 0;
};

TEST_F(UIViewAnimationTest, OldStyleBlocksAnimateTheirChangesWhenCommitted) {
  DidStop stopped;
  int context = 0;
  UIView::beginAnimations(std::string("fade"), &context);
  UIView::setAnimationDuration(0.4);
  UIView::setAnimationCurve(UIViewAnimationCurveLinear);
  UIView::setAnimationDidStopHandler([&](const std::optional<std::string>& identifier, bool f, const void* c) {
    // The right-hand side is built before the assignment, so calls + 1 reads the old count and
    // repeated calls add up.
    stopped = {identifier, f, c, stopped.calls + 1};
  });
  view->setAlpha(0);
  EXPECT_TRUE(view->layer()->animationKeys().empty());  // nothing moves before the commit
  UIView::commitAnimations();
  advance(0.2);
  EXPECT_NEAR(presentedAlpha(), 0.5, 1e-6);
  EXPECT_EQ(stopped.calls, 0);
  advance(0.2);
  EXPECT_EQ(stopped.calls, 1);
  EXPECT_EQ(stopped.identifier, "fade");
  EXPECT_TRUE(stopped.finished);
  EXPECT_EQ(stopped.context, &context);
}

TEST_F(UIViewAnimationTest, OldStyleBlocksNestAndEachThreadHasItsOwn) {
  DidStop outer;
  UIView::beginAnimations(std::nullopt, nullptr);
  UIView::setAnimationDuration(1);
  UIView::setAnimationDidStopHandler(
      [&](const std::optional<std::string>& identifier, bool f, const void* c) { outer = {identifier, f, c, 1}; });
  UIView::beginAnimations(std::string("inner"), nullptr);
  UIView::setAnimationDuration(0.2);
  view->setCenter(CGPointMake(50, 50));
  UIView::commitAnimations();
  // A block opened and set on another thread leaves this thread's block alone.
  std::thread([] {
    UIView::beginAnimations(std::string("elsewhere"), nullptr);
    UIView::setAnimationDuration(5);
    UIView::commitAnimations();
  }).join();
  // Set after the inner commit, so it falls to the outer block and its one second, while the
  // centre set inside took 0.2. The join above makes sure the other thread's 5 seconds and commit
  // came first.
  view->setAlpha(0);
  UIView::commitAnimations();
  EXPECT_DOUBLE_EQ(view->layer()->animationForKey("position")->duration(), 0.2);
  EXPECT_DOUBLE_EQ(view->layer()->animationForKey("opacity")->duration(), 1);
  advance(1);
  EXPECT_EQ(outer.calls, 1);
  EXPECT_FALSE(outer.identifier.has_value());
}

TEST_F(UIViewAnimationTest, ACommitWithoutABlockAndSettersOutsideOneDoNothing) {
  UIView::setAnimationDuration(3);
  UIView::commitAnimations();
  view->setAlpha(0);
  EXPECT_TRUE(view->layer()->animationKeys().empty());
  UIView::beginAnimations(std::nullopt, nullptr);
  view->setAlpha(1);
  UIView::commitAnimations();
  // A block that sets no duration runs for 0.2 seconds; the 3 set outside a block was not kept for
  // it.
  EXPECT_DOUBLE_EQ(view->layer()->animationForKey("opacity")->duration(), 0.2);
}

}  // namespace
