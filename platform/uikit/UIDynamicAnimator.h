#pragma once

#include <functional>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/uikit/CADisplayLink.h"
#include "platform/uikit/UIView.h"

class UIDynamicAnimator;

// A rule an animator applies to its items at each step. There is no physics
// here: a step runs the behaviours' actions and moves nothing by itself, so
// what moves an item is the code that sets its centre or transform.
class UIDynamicBehavior : public NSObject {
 public:
  using Action = std::function<void()>;

  UIDynamicBehavior() = default;

  // Run at every step while the behaviour is in an animator.
  const Action& action() const { return action_; }
  virtual void setAction(Action action) { action_ = std::move(action); }

  const std::vector<Ref<UIDynamicBehavior>>& childBehaviors() const { return children_; }
  void addChildBehavior(const Ref<UIDynamicBehavior>& behavior);
  void removeChildBehavior(const UIDynamicBehavior* behavior);

  // The animator the behaviour (or the behaviour it is a child of) belongs to.
  UIDynamicAnimator* dynamicAnimator() const { return animator_; }
  // Called when the behaviour joins an animator (or leaves it: nullptr).
  virtual void willMoveToAnimator(UIDynamicAnimator* animator);

 private:
  friend class UIDynamicAnimator;
  // This behaviour's action, then its children's, depth first.
  void runStep();
  void moveToAnimator(UIDynamicAnimator* animator);

  Action action_;
  std::vector<Ref<UIDynamicBehavior>> children_;
  UIDynamicAnimator* animator_ = nullptr;
};

enum UIAttachmentBehaviorType : int64_t {
  UIAttachmentBehaviorTypeItems = 0,
  UIAttachmentBehaviorTypeAnchor = 1,
};

// Ties an item (a point offset from its centre) to an anchor point or to a
// second item. The tie is recorded for the code that moves the items.
class UIAttachmentBehavior : public UIDynamicBehavior {
 public:
  UIAttachmentBehavior(const Ref<UIView>& item, UIOffset offset, CGPoint anchor);
  UIAttachmentBehavior(const Ref<UIView>& item, UIOffset offset, const Ref<UIView>& other, UIOffset otherOffset);

  // The attached items (held weakly: an item that is gone is left out).
  std::vector<Ref<UIView>> items() const;
  UIAttachmentBehaviorType attachedBehaviorType() const { return type_; }
  CGPoint anchorPoint() const { return anchorPoint_; }
  void setAnchorPoint(CGPoint point) { anchorPoint_ = point; }
  double length() const { return length_; }
  void setLength(double length) { length_ = length; }
  double damping() const { return damping_; }
  void setDamping(double damping) { damping_ = damping; }
  double frequency() const { return frequency_; }
  void setFrequency(double frequency) { frequency_ = frequency; }

 protected:
  std::vector<Weak<UIView>> items_;

 private:
  UIAttachmentBehaviorType type_;
  UIOffset offsets_[2]{};
  CGPoint anchorPoint_{};
  double length_ = 0;
  double damping_ = 0;
  double frequency_ = 0;
};

// Runs the steps of its behaviours, one a frame (60 a second on the clock)
// while it holds any, on the main run loop. Main thread only.
class UIDynamicAnimator : public NSObject {
 public:
  static Ref<UIDynamicAnimator> create(const Ref<UIView>& referenceView);
  explicit UIDynamicAnimator(const Ref<UIView>& referenceView);
  ~UIDynamicAnimator() override;

  Ref<UIView> referenceView() const { return referenceView_.lock(); }
  const std::vector<Ref<UIDynamicBehavior>>& behaviors() const { return behaviors_; }
  // Adding a behaviour that is already here does nothing.
  void addBehavior(const Ref<UIDynamicBehavior>& behavior);
  void removeBehavior(const UIDynamicBehavior* behavior);
  void removeAllBehaviors();
  // Whether steps are running: there are behaviours.
  bool isRunning() const { return link_ != nullptr; }
  // Seconds of steps since the animator last started running.
  double elapsedTime() const { return elapsed_; }
  // One step now: every behaviour's action, in the order they were added.
  void step();

 private:
  void updateLink();

  Weak<UIView> referenceView_;
  std::vector<Ref<UIDynamicBehavior>> behaviors_;
  Ref<CADisplayLink> link_;
  double elapsed_ = 0;
};
