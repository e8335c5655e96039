#pragma once

#include "platform/uikit/UIDynamicAnimator.h"

// An attachment that also measures how fast its item turns (the first item's
// rotation less the second's), so that a screen can hand the spin on when the
// user lets go. The measurement restarts whenever the behaviour joins an
// animator: the first step records, the second gives the first rate.
class ZKAttachmentBehavior : public UIAttachmentBehavior {
 public:
  static Ref<ZKAttachmentBehavior> create(const Ref<UIView>& item, UIOffset offset, CGPoint anchor);
  static Ref<ZKAttachmentBehavior> create(const Ref<UIView>& item, UIOffset offset, const Ref<UIView>& other,
                                          UIOffset otherOffset);
  using UIAttachmentBehavior::UIAttachmentBehavior;

  // Radians a second at the last step; observable as "angularVelocity".
  double angularVelocity() const { return angularVelocity_; }
  // The caller's action, run after each measurement; the same block (by
  // identity of its target) again announces nothing. Observable as "action".
  void setAction(Action action) override;
  const Action& originalAction() const { return originalAction_; }
  void willMoveToAnimator(UIDynamicAnimator* animator) override;

  Value valueForKey(const std::string& key) const override;

  // One measurement at the time `now` (seconds); what each step of the
  // animator runs, with the clock's time.
  void stepAtTime(double now);

 private:
  void installStep();

  double previousActionTime_ = 0;
  double previousAngle_ = 0;
  Action originalAction_;
  double angularVelocity_ = 0;
};
