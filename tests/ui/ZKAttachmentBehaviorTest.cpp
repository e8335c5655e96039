/*
 * Checks how an attachment behavior works out an angular velocity: the change of its item's
 * rotation, or of the difference between two items, divided by the time between two steps. One
 * step therefore sets a baseline and the next yields a rate. Most steps are made by hand with
 * chosen times, while one test lets an animator make them from a manual clock. Key-value observers
 * count which changes are announced.
 */
#include "ui/bars/ZKAttachmentBehavior.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "tests/support/KeyPathRecorder.h"

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"

namespace {

TEST(ZKAttachmentBehaviorTest, SecondStepGivesTheFirstRateAndEqualTimesChangeNothing) {
  Ref<UIView> item = UIView::create(CGRectMake(0, 0, 10, 10));
  Ref<ZKAttachmentBehavior> behavior = ZKAttachmentBehavior::create(item, UIOffset{}, CGPoint{50, 50});
  Ref<UIDynamicAnimator> animator = UIDynamicAnimator::create(UIView::create());
  auto recorder = std::make_shared<KeyPathRecorder>();
  behavior->addObserver(recorder.get(), "angularVelocity", NSKeyValueObservingOptions{}, nullptr);
  int calls = 0;
  behavior->setAction([&] { ++calls; });
  animator->addBehavior(behavior);

  item->setTransform(CGAffineTransformMakeRotation(0.1));
  behavior->stepAtTime(100);
  EXPECT_EQ(behavior->angularVelocity(), 0);  // the first step only records
  EXPECT_TRUE(recorder->heard.empty());
  // The angle grows by 0.4 - 0.1 = 0.3 in half a second, so the rate is 0.6.
  item->setTransform(CGAffineTransformMakeRotation(0.4));
  behavior->stepAtTime(100.5);
  EXPECT_NEAR(behavior->angularVelocity(), 0.6, 1e-9);
  EXPECT_EQ(recorder->heard.size(), 1u);
  item->setTransform(CGAffineTransformMakeRotation(0.9));
  // Dividing by a zero interval would give no usable rate, so the old one stays and observers hear
  // nothing, though the action still runs.
  behavior->stepAtTime(100.5);  // no time passed
  EXPECT_NEAR(behavior->angularVelocity(), 0.6, 1e-9);
  EXPECT_EQ(recorder->heard.size(), 1u);
  EXPECT_EQ(calls, 3);  // the caller's action runs at every step

  // Joining an animator again starts over.
  animator->removeBehavior(behavior.get());
  animator->addBehavior(behavior);
  EXPECT_EQ(behavior->angularVelocity(), 0);
  // The behavior was handed a raw pointer, so the observer is taken off before the recorder goes.
  behavior->removeObserver(recorder.get(), "angularVelocity");
}

TEST(ZKAttachmentBehaviorTest, TwoItemsMeasureTheirDifferenceAndAnglesAreNotUnwrapped) {
  Ref<UIView> a = UIView::create(), b = UIView::create();
  Ref<ZKAttachmentBehavior> behavior = ZKAttachmentBehavior::create(a, UIOffset{}, b, UIOffset{});
  // The difference starts at 3.0 - 0.5 = 2.5 and ends at -3.0 - 0.5 = -3.5. That is -6 in 0.1 s,
  // or -60 a second, although the short way round is only about 0.28 radians.
  a->setTransform(CGAffineTransformMakeRotation(3.0));
  b->setTransform(CGAffineTransformMakeRotation(0.5));
  behavior->stepAtTime(10);
  a->setTransform(CGAffineTransformMakeRotation(-3.0));  // crossed ±π
  behavior->stepAtTime(10.1);
  EXPECT_NEAR(behavior->angularVelocity(), (-3.0 - 3.0) / 0.1, 1e-6);
  // A step after an item went measures nothing and runs no action.
  int calls = 0;
  behavior->setAction([&] { ++calls; });
  // Drops the last strong reference, since the behavior does not keep its items alive.
  b.reset();
  behavior->stepAtTime(11);
  EXPECT_EQ(calls, 0);
}

TEST(ZKAttachmentBehaviorTest, StepsOfTheAnimatorReadTheClock) {
  ScopedManualClock clock;
  Ref<UIView> item = UIView::create();
  Ref<ZKAttachmentBehavior> behavior = ZKAttachmentBehavior::create(item, UIOffset{}, CGPoint{});
  Ref<UIDynamicAnimator> animator = UIDynamicAnimator::create(UIView::create());
  animator->addBehavior(behavior);
  double angle = 0;
  behavior->setAction([&] { item->setTransform(CGAffineTransformMakeRotation(angle += std::numbers::pi / 60)); });
  // The first frame only records, and the other two measure. A double near 1.7e9 moves in steps of
  // about 2.4e-7 s, which can shift a rate taken over 1/60 s by some 4.5e-5; hence the wide
  // tolerance below.
  for (int frame = 0; frame < 3; ++frame) {
    clock.advance(1.0 / 60);
    pumpMainUntilIdle();
  }
  // The item turns π/60 after each step, measured at the next: π radians a second.
  EXPECT_NEAR(behavior->angularVelocity(), std::numbers::pi, 1e-4);  // clock times near 1.7e9 s
}

// A named function, because its pointer can be compared with the one already held, while
// std::function has no equality between two callables.
void plainAction() {}

TEST(ZKAttachmentBehaviorTest, SettingTheSameActionAnnouncesNothing) {
  Ref<ZKAttachmentBehavior> behavior = ZKAttachmentBehavior::create(UIView::create(), UIOffset{}, CGPoint{});
  auto recorder = std::make_shared<KeyPathRecorder>();
  behavior->addObserver(recorder.get(), "action", NSKeyValueObservingOptions{}, nullptr);
  // There was no action before, so this changes nothing. Only the first plainAction counts, which
  // gives the single notice expected below.
  behavior->setAction(nullptr);
  behavior->setAction(plainAction);
  behavior->setAction(plainAction);
  EXPECT_EQ(recorder->heard.size(), 1u);
  // The step block stays installed as the inherited action.
  EXPECT_TRUE(behavior->action());
  behavior->removeObserver(recorder.get(), "action");
}

}  // namespace
