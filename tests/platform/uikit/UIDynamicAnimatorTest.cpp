/*
 * Runs a dynamic animator on a manual clock and checks first its bookkeeping, then its motion.
 * Behaviours are added to an animator, which steps them once a frame while it has any and moves
 * their items. Time passes only when a test advances the clock, and the frame's work runs when the
 * main queue is pumped, so both are needed in that order; runFor does this for whole stretches of
 * frames. One test calls step() directly and needs no clock.
 */
#include "platform/uikit/UIDynamicAnimator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"

namespace {

class RecordingBehavior : public UIDynamicBehavior {
 public:
  // Records each animator it is handed, with nullptr standing for removal, so a test sees the
  // order and the number of moves.
  void willMoveToAnimator(UIDynamicAnimator* animator) override { moves.push_back(animator); }
  std::vector<UIDynamicAnimator*> moves;
};

TEST(UIDynamicAnimatorTest, StepsRunActionsOncePerFrameOnTheClockWhileBehaviorsExist) {
  ScopedManualClock clock;
  Ref<UIView> reference = UIView::create(CGRectMake(0, 0, 100, 100));
  Ref<UIView> item = UIView::create(CGRectMake(10, 10, 20, 20));
  Ref<UIDynamicAnimator> animator = UIDynamicAnimator::create(reference);
  // The item's centre is (20, 20) and the anchor (20, 60), so the length starts at 40. The
  // attachment is already at that length, which is why the item stays put while the frames run.
  auto attachment = std::make_shared<UIAttachmentBehavior>(item, UIOffset{0, 0}, CGPoint{20, 60});
  EXPECT_EQ(attachment->attachedBehaviorType(), UIAttachmentBehaviorTypeAnchor);
  EXPECT_DOUBLE_EQ(attachment->length(), 40);
  auto child = std::make_shared<RecordingBehavior>();
  int parentSteps = 0, childSteps = 0;
  attachment->setAction([&] { ++parentSteps; });
  child->setAction([&] { ++childSteps; });
  attachment->addChildBehavior(child);
  EXPECT_FALSE(animator->isRunning());

  animator->addBehavior(attachment);
  animator->addBehavior(attachment);  // once only
  ASSERT_EQ(animator->behaviors().size(), 1u);
  EXPECT_EQ(child->dynamicAnimator(), animator.get());
  // A single entry shows that the second addBehavior did not move the child again, and that
  // children are told along with their parent.
  ASSERT_EQ(child->moves, std::vector<UIDynamicAnimator*>{animator.get()});
  EXPECT_TRUE(animator->isRunning());

  for (int frame = 0; frame < 3; ++frame) {
    clock.advance(1.0 / 60);
    pumpMainUntilIdle();
  }
  EXPECT_EQ(parentSteps, 3);
  EXPECT_EQ(childSteps, 3);
  EXPECT_NEAR(animator->elapsedTime(), 0.05, 1e-9);
  // Nothing moves by itself.
  EXPECT_EQ(item->frame(), CGRectMake(10, 10, 20, 20));

  animator->removeBehavior(attachment.get());
  EXPECT_FALSE(animator->isRunning());
  EXPECT_EQ(child->moves.back(), nullptr);
  // A full second with no behaviours adds no steps, so the frame callbacks have really stopped.
  clock.advance(1);
  pumpMainUntilIdle();
  EXPECT_EQ(parentSteps, 3);
}

TEST(UIDynamicAnimatorTest, AnActionMayRemoveItsOwnBehavior) {
  Ref<UIDynamicAnimator> animator = UIDynamicAnimator::create(UIView::create());
  auto first = std::make_shared<UIDynamicBehavior>();
  auto second = std::make_shared<UIDynamicBehavior>();
  int secondSteps = 0;
  // Empties the list of behaviours while step() is working through it, so the step has to cope
  // with the list changing under it and look again before it runs the next one.
  first->setAction([&] { animator->removeAllBehaviors(); });
  second->setAction([&] { ++secondSteps; });
  animator->addBehavior(first);
  animator->addBehavior(second);
  animator->step();
  EXPECT_TRUE(animator->behaviors().empty());
  EXPECT_EQ(secondSteps, 0);  // removed before its turn
}

TEST(UIDynamicAnimatorTest, TwoItemAttachmentKeepsItsItemsWeakly) {
  Ref<UIView> a = UIView::create(CGRectMake(0, 0, 10, 10));
  Ref<UIView> b = UIView::create(CGRectMake(30, 40, 10, 10));
  auto attachment = std::make_shared<UIAttachmentBehavior>(a, UIOffset{}, b, UIOffset{});
  EXPECT_EQ(attachment->attachedBehaviorType(), UIAttachmentBehaviorTypeItems);
  // The centres are (5, 5) and (35, 45), a 30-40-50 triangle.
  EXPECT_DOUBLE_EQ(attachment->length(), 50);
  b.reset();
  // The reset dropped the last strong reference to b. items() leaves a dead view out instead of
  // returning a null entry.
  ASSERT_EQ(attachment->items().size(), 1u);
  EXPECT_EQ(attachment->items()[0], a);
}

}  // namespace

namespace {

// Steps the animator for `seconds` of frames on the clock.
void runFor(ScopedManualClock& clock, double seconds) {
  // Rounds to the nearest frame, because a product such as 0.1 * 60 may fall just short of a whole
  // number and the cast would then lose a frame. Thus 0.1 gives 6 frames and 1.0 / 60 gives 1.
  // Pumping after each advance gives every frame its own step.
  for (int frame = 0; frame < static_cast<int>(seconds * 60 + 0.5); ++frame) {
    clock.advance(1.0 / 60);
    pumpMainUntilIdle();
  }
}

TEST(UIDynamicAnimatorPhysicsTest, ASnapSettlesOnItsPointUpright) {
  ScopedManualClock clock;
  Ref<UIView> item = UIView::create(CGRectMake(0, 0, 270, 378));
  // Half the height is 189, so unrotated the item would sit just above the top edge. It starts far
  // from its point and turned, and the snap must correct both.
  item->setCenter({187, -189});
  item->setTransform(CGAffineTransformMakeRotation(0.4));
  Ref<UIDynamicAnimator> animator = UIDynamicAnimator::create(UIView::create(CGRectMake(0, 0, 375, 667)));
  auto snap = std::make_shared<UISnapBehavior>(item, CGPoint{187.5, 333.5});
  EXPECT_DOUBLE_EQ(snap->damping(), 0.5);
  animator->addBehavior(snap);
  runFor(clock, 0.1);
  EXPECT_GT(item->center().y, -189) << "on its way";
  runFor(clock, 3);
  // At rest on the point itself, not a hair either side, which would round
  // its subviews to one pixel or the next by how long it swung.
  EXPECT_EQ(item->center().x, 187.5);
  // Compared for exact equality, as are the identity transform and the zero speeds: a spring that
  // only approaches its target would fail here, so the snap has to end by setting the final
  // values.
  EXPECT_EQ(item->center().y, 333.5);
  EXPECT_TRUE(CGAffineTransformIsIdentity(item->transform()));
  EXPECT_EQ(animator->linearVelocityForItem(*item).x, 0);
  EXPECT_EQ(animator->linearVelocityForItem(*item).y, 0);
  EXPECT_EQ(animator->angularVelocityForItem(*item), 0);
  runFor(clock, 1);
  EXPECT_EQ(item->center().y, 333.5) << "and stays there";
}

TEST(UIDynamicAnimatorPhysicsTest, AThrownItemKeepsItsVelocityFallsAndSlowsItsTurn) {
  ScopedManualClock clock;
  Ref<UIView> item = UIView::create(CGRectMake(0, 0, 10, 10));
  item->setCenter({0, 0});
  Ref<UIDynamicAnimator> animator = UIDynamicAnimator::create(UIView::create());
  auto throwing = std::make_shared<UIDynamicItemBehavior>(std::vector<Ref<UIView>>{item});
  // Both velocities are given before the behaviour has an animator, so it must keep them until it
  // is added.
  throwing->addLinearVelocity({600, 0}, item);
  throwing->addAngularVelocity(2, item);
  throwing->setAngularResistance(1.25);
  auto gravity = std::make_shared<UIGravityBehavior>(std::vector<Ref<UIView>>{item});
  gravity->setMagnitude(0.7);
  animator->addBehavior(throwing);
  animator->addBehavior(gravity);
  runFor(clock, 1);
  EXPECT_NEAR(item->center().x, 600, 1);
  // 700 points/s² for a second, stepped: between 350 and 700·61/120.
  EXPECT_GT(item->center().y, 340);
  // Adding speed before position over 60 frames gives 700 × 61 / 120, about 355.8, and the other
  // order gives 700 × 59 / 120, about 344.2. The bounds admit either.
  EXPECT_LT(item->center().y, 365);
  EXPECT_NEAR(animator->linearVelocityForItem(*item).y, 700, 1);
  // Resistance of 1.25 for one second leaves about e^-1.25 = 0.29 of the turn, some 0.57 of the
  // original 2, below the limit of 0.7.
  EXPECT_LT(animator->angularVelocityForItem(*item), 2 * 0.35);
  EXPECT_GT(animator->angularVelocityForItem(*item), 0);
  animator->removeAllBehaviors();
  // With no behaviours left the animator no longer tracks the item and reports zero, though it was
  // falling at 700.
  EXPECT_EQ(animator->linearVelocityForItem(*item), (CGPoint{0, 0}));
}

TEST(UIDynamicAnimatorPhysicsTest, AnAnchoredItemFollowsItsAnchorAndMeasuresItsSpeed) {
  ScopedManualClock clock;
  Ref<UIView> item = UIView::create(CGRectMake(0, 0, 100, 100));
  item->setCenter({100, 100});
  Ref<UIDynamicAnimator> animator = UIDynamicAnimator::create(UIView::create());
  // Held 20 points right of its centre, where the finger is.
  auto attachment = std::make_shared<UIAttachmentBehavior>(item, UIOffset{20, 0}, CGPoint{120, 100});
  EXPECT_DOUBLE_EQ(attachment->length(), 0);
  animator->addBehavior(attachment);
  runFor(clock, 0.1);
  EXPECT_EQ(item->center(), (CGPoint{100, 100}));
  attachment->setAnchorPoint({130, 110});
  runFor(clock, 1.0 / 60);
  // The centre is the anchor less the grip offset, (130 - 20, 110), and it gets there within a
  // single frame. Ten points in 1/60 of a second make the measured speed of 600.
  EXPECT_EQ(item->center(), (CGPoint{110, 110}));
  EXPECT_NEAR(animator->linearVelocityForItem(*item).x, 600, 1e-6);
  runFor(clock, 0.1);
  // The measured speed must not be carried on into later frames, or the item would slide past an
  // anchor that has stopped.
  EXPECT_EQ(item->center(), (CGPoint{110, 110})) << "a held item does not drift";
}

}  // namespace
