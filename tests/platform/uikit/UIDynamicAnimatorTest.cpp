#include "platform/uikit/UIDynamicAnimator.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"

namespace {

class RecordingBehavior : public UIDynamicBehavior {
 public:
  void willMoveToAnimator(UIDynamicAnimator* animator) override { moves.push_back(animator); }
  std::vector<UIDynamicAnimator*> moves;
};

TEST(UIDynamicAnimatorTest, StepsRunActionsOncePerFrameOnTheClockWhileBehaviorsExist) {
  ScopedManualClock clock;
  Ref<UIView> reference = UIView::create(CGRectMake(0, 0, 100, 100));
  Ref<UIView> item = UIView::create(CGRectMake(10, 10, 20, 20));
  Ref<UIDynamicAnimator> animator = UIDynamicAnimator::create(reference);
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
  clock.advance(1);
  pumpMainUntilIdle();
  EXPECT_EQ(parentSteps, 3);
}

TEST(UIDynamicAnimatorTest, AnActionMayRemoveItsOwnBehavior) {
  Ref<UIDynamicAnimator> animator = UIDynamicAnimator::create(UIView::create());
  auto first = std::make_shared<UIDynamicBehavior>();
  auto second = std::make_shared<UIDynamicBehavior>();
  int secondSteps = 0;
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
  EXPECT_DOUBLE_EQ(attachment->length(), 50);
  b.reset();
  ASSERT_EQ(attachment->items().size(), 1u);
  EXPECT_EQ(attachment->items()[0], a);
}

}  // namespace
