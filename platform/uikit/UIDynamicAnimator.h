#pragma once

#include <functional>
#include <map>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/uikit/CADisplayLink.h"
#include "platform/uikit/UIView.h"

class UIDynamicAnimator;

// A rule an animator applies to its items at each step. A step of 1/60 s
// first lets every behaviour push its items (applyForces: velocities), then
// moves the items pushed by their velocities, then lets every behaviour hold
// its items in place (applyConstraints), last runs the actions. The base
// behaviour moves nothing.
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
  // The step's two physical phases; `seconds` is the step's length.
  virtual void applyForces(UIDynamicAnimator& /*animator*/, double /*seconds*/) {}
  virtual void applyConstraints(UIDynamicAnimator& /*animator*/, double /*seconds*/) {}

 private:
  friend class UIDynamicAnimator;
  // This behaviour's action, then its children's, depth first.
  void runStep();
  // Each phase for this behaviour, then its children, depth first.
  void runForces(UIDynamicAnimator& animator, double seconds);
  void runConstraints(UIDynamicAnimator& animator, double seconds);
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
// second item. An anchored item is held at its length from the anchor as a
// rod would hold it (moved along the line between them, never turned); its
// velocity becomes what that move gave. Two tied items are recorded only.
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
  void applyConstraints(UIDynamicAnimator& animator, double seconds) override;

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

// Pulls an item's centre to a point on a damped spring and turns it back
// upright. Damping runs from 0 (rings long) to 1 (no overshoot); 0.5 by default.
class UISnapBehavior : public UIDynamicBehavior {
 public:
  UISnapBehavior(const Ref<UIView>& item, CGPoint snapToPoint);
  CGPoint snapPoint() const { return snapPoint_; }
  void setSnapPoint(CGPoint point) { snapPoint_ = point; }
  double damping() const { return damping_; }
  void setDamping(double damping) { damping_ = damping; }
  void applyForces(UIDynamicAnimator& animator, double seconds) override;

 private:
  Weak<UIView> item_;
  CGPoint snapPoint_;
  double damping_ = 0.5;
};

// Accelerates its items downward (or along `gravityDirection`) by 1000
// points/s² per unit of magnitude.
class UIGravityBehavior : public UIDynamicBehavior {
 public:
  explicit UIGravityBehavior(const std::vector<Ref<UIView>>& items);
  double magnitude() const { return magnitude_; }
  void setMagnitude(double magnitude) { magnitude_ = magnitude; }
  CGVector gravityDirection() const { return direction_; }
  void setGravityDirection(CGVector direction) { direction_ = direction; }
  void applyForces(UIDynamicAnimator& animator, double seconds) override;

 private:
  std::vector<Weak<UIView>> items_;
  double magnitude_ = 1;
  CGVector direction_{0, 1};
};

// Gives its items velocities at its first step (what addLinearVelocity and
// addAngularVelocity asked) and slows their turning by its angular resistance
// (per second) at every step.
class UIDynamicItemBehavior : public UIDynamicBehavior {
 public:
  explicit UIDynamicItemBehavior(const std::vector<Ref<UIView>>& items);
  void addLinearVelocity(CGPoint velocity, const Ref<UIView>& item);
  void addAngularVelocity(double velocity, const Ref<UIView>& item);
  double angularResistance() const { return angularResistance_; }
  void setAngularResistance(double resistance) { angularResistance_ = resistance; }
  void applyForces(UIDynamicAnimator& animator, double seconds) override;

 private:
  struct Push {
    Weak<UIView> item;
    CGPoint linear{};
    double angular = 0;
  };
  std::vector<Weak<UIView>> items_;
  std::vector<Push> pushes_;
  double angularResistance_ = 0;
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
  // One step of a frame now: the physics, then every behaviour's action, in
  // the order they were added.
  void step();

  // An item's motion as the behaviours left it; an item joins the physics
  // when a behaviour first pushes it and leaves it when every behaviour goes.
  CGPoint linearVelocityForItem(const UIView& item) const;
  double angularVelocityForItem(const UIView& item) const;
  // For behaviours: the item's motion, made at rest on first use; a pushed
  // item is moved by its velocities in this step.
  struct Body {
    Weak<UIView> item;
    CGPoint velocity{};
    double angularVelocity = 0;
    bool pushed = false;  // by a force of this step: moved by its velocities
  };
  Body& bodyForItem(const Ref<UIView>& item);

 private:
  void updateLink();

  Weak<UIView> referenceView_;
  std::vector<Ref<UIDynamicBehavior>> behaviors_;
  std::map<const UIView*, Body> bodies_;
  bool applyingForces_ = false;
  Ref<CADisplayLink> link_;
  double elapsed_ = 0;
};
