/*
 * Measures rotation speed by occupying the base class's action, which runs at each animator step.
 * The caller's action is therefore kept apart in originalAction_ and run at the end of stepAtTime.
 */
#include "ui/bars/ZKAttachmentBehavior.h"

#include <cmath>
#include <limits>

#include "platform/dispatch/Clock.h"

namespace {

// The rotation of an item's affine transform, in −π...π.
double angleOf(const UIView& item) {
  // A turn by t has a = cos t and b = sin t, so a quarter turn (0, 1) gives π/2.
  CGAffineTransform t = item.transform();
  return std::atan2(t.b, t.a);
}

// Blocks cannot be compared; two empty ones, or two holding the same plain
// function, count as the same block.
bool sameAction(const UIDynamicBehavior::Action& a, const UIDynamicBehavior::Action& b) {
  if (!a || !b) return !a && !b;
  // Lambdas are not plain functions, so setting one again counts as a change.
  auto* fa = a.target<void (*)()>();
  auto* fb = b.target<void (*)()>();
  return fa && fb && *fa == *fb;
}

}  // namespace

Ref<ZKAttachmentBehavior> ZKAttachmentBehavior::create(const Ref<UIView>& item, UIOffset offset, CGPoint anchor) {
  auto behavior = std::make_shared<ZKAttachmentBehavior>(item, offset, anchor);
  behavior->installStep();
  return behavior;
}

Ref<ZKAttachmentBehavior> ZKAttachmentBehavior::create(const Ref<UIView>& item, UIOffset offset,
                                                       const Ref<UIView>& other, UIOffset otherOffset) {
  auto behavior = std::make_shared<ZKAttachmentBehavior>(item, offset, other, otherOffset);
  behavior->installStep();
  return behavior;
}

void ZKAttachmentBehavior::installStep() {
  // Weak, because the behaviour owns this action and would otherwise keep itself alive.
  Weak<ZKAttachmentBehavior> weak = weakSelfAs<ZKAttachmentBehavior>();
  UIAttachmentBehavior::setAction([weak] {
    if (Ref<ZKAttachmentBehavior> behavior = weak.lock()) behavior->stepAtTime(Clock::currentTime());
  });
}

void ZKAttachmentBehavior::setAction(Action action) {
  if (sameAction(action, originalAction_)) return;
  changeValueForKey("action", [&] { originalAction_ = std::move(action); });
}

void ZKAttachmentBehavior::willMoveToAnimator(UIDynamicAnimator* animator) {
  UIAttachmentBehavior::willMoveToAnimator(animator);
  // Leaving an animator resets nothing, so the last speed can still be read.
  if (!animator) return;
  previousActionTime_ = 0;
  previousAngle_ = 0;
  angularVelocity_ = 0;
}

void ZKAttachmentBehavior::stepAtTime(double now) {
  // Items are held weakly: a step after one of them went measures nothing.
  std::vector<Ref<UIView>> items;
  for (const Weak<UIView>& weak : items_) {
    Ref<UIView> item = weak.lock();
    // The caller's action is skipped too.
    if (!item) return;
    items.push_back(std::move(item));
  }
  if (items.empty()) return;
  double angle = angleOf(*items[0]);
  if (items.size() > 1) angle -= angleOf(*items[1]);
  // A previous time of 0 means no step yet, and equal times would divide by zero. From 0.10 at
  // 5.00 s to 0.15 at 5.02 s gives 2.5 radians a second.
  if (previousActionTime_ >= std::numeric_limits<double>::epsilon() && previousActionTime_ < now) {
    double velocity = (angle - previousAngle_) / (now - previousActionTime_);
    changeValueForKey("angularVelocity", [&] { angularVelocity_ = velocity; });
  }
  previousActionTime_ = now;
  previousAngle_ = angle;
  // Runs a copy, so the action may replace itself through setAction.
  if (Action action = originalAction_) action();
}

Value ZKAttachmentBehavior::valueForKey(const std::string& key) const {
  if (key == "angularVelocity") return Value(angularVelocity_);
  return UIAttachmentBehavior::valueForKey(key);
}
