/*
 * Moves views by simple physics, with a display link that runs one fixed step of 1/60 s per
 * callback. Behaviours form trees: the animator pointer travels down from a parent to its
 * children, and a child without one is skipped. Forces change velocities in a Body record per
 * item, the animator turns those into new centres and transforms, and constraints then correct the
 * positions. Adding or removing top-level behaviours ends in updateLink, which starts or stops the
 * display link. A step walks copies of the behaviour lists, because hooks and actions may change
 * them.
 */
#include "platform/uikit/UIDynamicAnimator.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/MainThreadGuard.h"

void UIDynamicBehavior::addChildBehavior(const Ref<UIDynamicBehavior>& behavior) {
  requireMainThread("UIDynamicBehavior::addChildBehavior");
  if (!behavior || behavior.get() == this) return;
  if (std::find(children_.begin(), children_.end(), behavior) != children_.end()) return;
  children_.push_back(behavior);
  // A child added to a parent outside an animator gets its pointer later, when the parent joins
  // one.
  if (animator_) behavior->moveToAnimator(animator_);
}

void UIDynamicBehavior::removeChildBehavior(const UIDynamicBehavior* behavior) {
  requireMainThread("UIDynamicBehavior::removeChildBehavior");
  auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& b) { return b.get() == behavior; });
  if (it == children_.end()) return;
  // The list may hold the last reference, so this one keeps the child alive through its
  // willMoveToAnimator call.
  Ref<UIDynamicBehavior> gone = *it;
  children_.erase(it);
  if (gone->animator_) gone->moveToAnimator(nullptr);
}

void UIDynamicBehavior::willMoveToAnimator(UIDynamicAnimator* /*animator*/) {}

void UIDynamicBehavior::moveToAnimator(UIDynamicAnimator* animator) {
  // The hook runs first, so an override can still read the old animator from dynamicAnimator().
  willMoveToAnimator(animator);
  animator_ = animator;
  for (const Ref<UIDynamicBehavior>& child : std::vector(children_)) child->moveToAnimator(animator);
}

void UIDynamicBehavior::runStep() {
  // Keeps the behaviour alive should its action remove it.
  Ref<UIDynamicBehavior> self = selfAs<UIDynamicBehavior>();
  // The action is copied before the call, so it may replace itself through setAction while
  // running. The child list is copied afterwards: a child this action adds runs in the same step,
  // and one it removes does not.
  if (Action action = action_) action();
  for (const Ref<UIDynamicBehavior>& child : std::vector(children_))
    if (child->animator_) child->runStep();
}

void UIDynamicBehavior::runForces(UIDynamicAnimator& animator, double seconds) {
  applyForces(animator, seconds);
  for (const Ref<UIDynamicBehavior>& child : std::vector(children_))
    if (child->animator_) child->runForces(animator, seconds);
}

void UIDynamicBehavior::runConstraints(UIDynamicAnimator& animator, double seconds) {
  applyConstraints(animator, seconds);
  for (const Ref<UIDynamicBehavior>& child : std::vector(children_))
    if (child->animator_) child->runConstraints(animator, seconds);
}

namespace {

// The rotation of an item's transform, in −π...π.
double rotationOf(const UIView& item) {
  // A uniform scale cancels out in atan2. Since the result stays within half a turn, an item
  // turned by 270 degrees reads as -90 and a snap turns it back the short way.
  CGAffineTransform t = item.transform();
  return std::atan2(t.b, t.a);
}

// How fast a snap springs back: about two and a half swings a second.
constexpr double kSnapFrequency = 2.5;
// Where a snapped item rests: within a hundredth of a point, slower than a point a second.
constexpr double kSnapRestDistance = 0.01;
constexpr double kSnapRestSpeed = 1;
// In radians, about 0.006 of a degree.
constexpr double kSnapRestAngle = 1e-4;
constexpr double kSnapRestAngularSpeed = 1e-3;
constexpr double kGravityPerMagnitude = 1000;

}  // namespace

// The length is the distance from the tied point, not the centre, to the anchor. A centre at (100,
// 100) with offset (0, -20) and an anchor at (100, 0) gives 80. With no item it stays 0.
UIAttachmentBehavior::UIAttachmentBehavior(const Ref<UIView>& item, UIOffset offset, CGPoint anchor)
    : items_{item}, type_(UIAttachmentBehaviorTypeAnchor), offsets_{offset, {}}, anchorPoint_(anchor) {
  if (item) {
    CGPoint c = item->center();
    length_ = std::hypot(c.x + offset.horizontal - anchor.x, c.y + offset.vertical - anchor.y);
  }
}

UIAttachmentBehavior::UIAttachmentBehavior(const Ref<UIView>& item, UIOffset offset, const Ref<UIView>& other,
                                           UIOffset otherOffset)
    : items_{item, other}, type_(UIAttachmentBehaviorTypeItems), offsets_{offset, otherOffset} {
  if (item && other) {
    CGPoint a = item->center(), b = other->center();
    length_ = std::hypot(a.x + offset.horizontal - b.x - otherOffset.horizontal,
                         a.y + offset.vertical - b.y - otherOffset.vertical);
  }
}

// Puts the tied point back at length_ from the anchor and shifts the centre by the same amount.
// With length 80, offset (0, -20) and the anchor at (100, 0), a centre that fell to (100, 110) has
// its tied point 90 away; it goes back to (100, 100).
void UIAttachmentBehavior::applyConstraints(UIDynamicAnimator& animator, double seconds) {
  if (type_ != UIAttachmentBehaviorTypeAnchor) return;
  Ref<UIView> item = items_.empty() ? nullptr : items_[0].lock();
  if (!item) return;
  const CGPoint centre = item->center();
  const CGPoint tied{centre.x + offsets_[0].horizontal, centre.y + offsets_[0].vertical};
  const double dx = tied.x - anchorPoint_.x, dy = tied.y - anchorPoint_.y;
  const double distance = std::hypot(dx, dy);
  // An item already at its length keeps the velocity the forces gave it.
  if (std::abs(distance - length_) < 1e-9) return;
  // Along the line to the anchor; an item on the anchor itself stays put.
  const double scale = distance > 1e-9 ? length_ / distance : 0;
  const CGPoint held{anchorPoint_.x + dx * scale - offsets_[0].horizontal,
                     anchorPoint_.y + dy * scale - offsets_[0].vertical};
  UIDynamicAnimator::Body& body = animator.bodyForItem(item);
  // Replaces the velocity rather than adding to it: 10 points up in 1/60 s becomes -600 points/s.
  // Fetching the body in this phase doesn't mark the item as pushed, so an attachment alone never
  // makes it drift on that velocity.
  body.velocity = {(held.x - centre.x) / seconds, (held.y - centre.y) / seconds};
  item->setCenter(held);
}

UISnapBehavior::UISnapBehavior(const Ref<UIView>& item, CGPoint snapToPoint) : item_(item), snapPoint_(snapToPoint) {}

// A damped spring on position and rotation. With omega about 15.7, stiffness is about 247, and
// friction is about 15.7 at damping 0.5 and 31.4 at 1. An item at rest 100 points away gains about
// 411 points/s in its first step and moves almost 7 points.
void UISnapBehavior::applyForces(UIDynamicAnimator& animator, double seconds) {
  Ref<UIView> item = item_.lock();
  if (!item) return;
  UIDynamicAnimator::Body& body = animator.bodyForItem(item);
  const double omega = 2 * M_PI * kSnapFrequency;
  const double stiffness = omega * omega;
  const double friction = 2 * std::clamp(damping_, 0.0, 1.0) * omega;
  const CGPoint centre = item->center();
  // A spring never quite stops, and a centre a hair either side of the point
  // rounds a subview to another pixel: near enough and still enough, the item
  // rests on the point, as the platform's animator comes to rest.
  const double rotation = rotationOf(*item);
  // Distance, speed, angle and turning speed must all be small; an item that merely swings through
  // the point fails the speed test and keeps going.
  if (std::hypot(snapPoint_.x - centre.x, snapPoint_.y - centre.y) < kSnapRestDistance &&
      std::hypot(body.velocity.x, body.velocity.y) < kSnapRestSpeed && std::abs(rotation) < kSnapRestAngle &&
      std::abs(body.angularVelocity) < kSnapRestAngularSpeed) {
    body.velocity = {};
    body.angularVelocity = 0;
    if (centre.x != snapPoint_.x || centre.y != snapPoint_.y) item->setCenter(snapPoint_);
    if (rotation != 0) {
      const CGAffineTransform t = item->transform();
      // A transform that is nothing but a turn becomes the exact identity, with no rounding left
      // over. One that also scales or translates is only turned back, which keeps its scale and
      // translation.
      const bool turnOnly = std::abs(std::hypot(t.a, t.b) - 1) < 1e-9 && t.a == t.d && t.b == -t.c && t.tx == 0 && t.ty == 0;
      item->setTransform(turnOnly ? CGAffineTransformIdentity : CGAffineTransformRotate(t, -rotation));
    }
    return;
  }
  body.velocity.x += (stiffness * (snapPoint_.x - centre.x) - friction * body.velocity.x) * seconds;
  body.velocity.y += (stiffness * (snapPoint_.y - centre.y) - friction * body.velocity.y) * seconds;
  // The same spring with upright, angle 0, as its target.
  body.angularVelocity += (-stiffness * rotation - friction * body.angularVelocity) * seconds;
}

UIGravityBehavior::UIGravityBehavior(const std::vector<Ref<UIView>>& items) {
  for (const Ref<UIView>& item : items) items_.push_back(item);
}

void UIGravityBehavior::applyForces(UIDynamicAnimator& animator, double seconds) {
  for (const Weak<UIView>& weak : items_) {
    Ref<UIView> item = weak.lock();
    if (!item) continue;
    UIDynamicAnimator::Body& body = animator.bodyForItem(item);
    // With the defaults, each step adds 1000 / 60, about 16.7 points/s, downward, so an item that
    // starts at rest reaches 1000 points/s after 60 steps.
    body.velocity.x += direction_.dx * magnitude_ * kGravityPerMagnitude * seconds;
    body.velocity.y += direction_.dy * magnitude_ * kGravityPerMagnitude * seconds;
  }
}

UIDynamicItemBehavior::UIDynamicItemBehavior(const std::vector<Ref<UIView>>& items) {
  for (const Ref<UIView>& item : items) items_.push_back(item);
}

// Only queues the push, so it can be called before the behaviour has an animator; the next
// applyForces hands it over.
void UIDynamicItemBehavior::addLinearVelocity(CGPoint velocity, const Ref<UIView>& item) {
  pushes_.push_back({item, velocity, 0});
}

void UIDynamicItemBehavior::addAngularVelocity(double velocity, const Ref<UIView>& item) {
  pushes_.push_back({item, {}, velocity});
}

void UIDynamicItemBehavior::applyForces(UIDynamicAnimator& animator, double seconds) {
  for (const Push& push : pushes_) {
    Ref<UIView> item = push.item.lock();
    if (!item) continue;
    UIDynamicAnimator::Body& body = animator.bodyForItem(item);
    body.velocity.x += push.linear.x;
    body.velocity.y += push.linear.y;
    body.angularVelocity += push.angular;
  }
  // Each push counts once. Those whose item is gone are dropped as well.
  pushes_.clear();
  for (const Weak<UIView>& weak : items_)
    if (Ref<UIView> item = weak.lock()) {
      // Fetching the body marks the item as pushed, so listed items keep coasting on their
      // velocity even when nothing accelerates them.
      UIDynamicAnimator::Body& body = animator.bodyForItem(item);
      // Resistance 6 leaves 0.9 of the spin after a step. From 60 up the factor would be zero or
      // negative, and the clamp stops the item instead of reversing its turn.
      body.angularVelocity *= std::max(0.0, 1 - angularResistance_ * seconds);
    }
}

std::vector<Ref<UIView>> UIAttachmentBehavior::items() const {
  std::vector<Ref<UIView>> items;
  for (const Weak<UIView>& weak : items_)
    if (Ref<UIView> item = weak.lock()) items.push_back(std::move(item));
  return items;
}

Ref<UIDynamicAnimator> UIDynamicAnimator::create(const Ref<UIView>& referenceView) {
  return std::make_shared<UIDynamicAnimator>(referenceView);
}

UIDynamicAnimator::UIDynamicAnimator(const Ref<UIView>& referenceView) : referenceView_(referenceView) {}

UIDynamicAnimator::~UIDynamicAnimator() {
  if (link_) link_->invalidate();
  // Behaviours may outlive the animator and hold a plain pointer to it, so that pointer is cleared
  // throughout each tree.
  for (const Ref<UIDynamicBehavior>& behavior : behaviors_) behavior->moveToAnimator(nullptr);
}

void UIDynamicAnimator::addBehavior(const Ref<UIDynamicBehavior>& behavior) {
  requireMainThread("UIDynamicAnimator::addBehavior");
  if (!behavior || std::find(behaviors_.begin(), behaviors_.end(), behavior) != behaviors_.end()) return;
  behaviors_.push_back(behavior);
  behavior->moveToAnimator(this);
  updateLink();
}

void UIDynamicAnimator::removeBehavior(const UIDynamicBehavior* behavior) {
  requireMainThread("UIDynamicAnimator::removeBehavior");
  auto it = std::find_if(behaviors_.begin(), behaviors_.end(), [&](const auto& b) { return b.get() == behavior; });
  if (it == behaviors_.end()) return;
  Ref<UIDynamicBehavior> gone = *it;
  behaviors_.erase(it);
  // Velocities last until the final behaviour leaves; removing one of several keeps the motion of
  // its items.
  if (behaviors_.empty()) bodies_.clear();
  gone->moveToAnimator(nullptr);
  updateLink();
}

void UIDynamicAnimator::removeAllBehaviors() {
  requireMainThread("UIDynamicAnimator::removeAllBehaviors");
  std::vector<Ref<UIDynamicBehavior>> gone;
  // The list is emptied before any hook runs, so a hook that adds or removes behaviours works on
  // the new list and not on the one being walked.
  gone.swap(behaviors_);
  bodies_.clear();
  for (const Ref<UIDynamicBehavior>& behavior : gone) behavior->moveToAnimator(nullptr);
  updateLink();
}

// Finds or creates the item's record. The reference stays valid while other items are added, as
// map insertion moves no entries, but not once the record is erased. During the force phase the
// call itself marks the item as pushed, and the mark holds until the next step.
UIDynamicAnimator::Body& UIDynamicAnimator::bodyForItem(const Ref<UIView>& item) {
  Body& body = bodies_[item.get()];
  body.item = item;
  body.pushed = body.pushed || applyingForces_;
  return body;
}

CGPoint UIDynamicAnimator::linearVelocityForItem(const UIView& item) const {
  auto found = bodies_.find(&item);
  return found == bodies_.end() ? CGPoint{} : found->second.velocity;
}

double UIDynamicAnimator::angularVelocityForItem(const UIView& item) const {
  auto found = bodies_.find(&item);
  return found == bodies_.end() ? 0 : found->second.angularVelocity;
}

void UIDynamicAnimator::step() {
  requireMainThread("UIDynamicAnimator::step");
  constexpr double seconds = 1.0 / 60;
  // The copy keeps these behaviours alive for both physics phases, and the animator_ checks skip
  // any that is removed in between.
  const std::vector<Ref<UIDynamicBehavior>> present = behaviors_;
  for (auto& [item, body] : bodies_) body.pushed = false;
  applyingForces_ = true;
  for (const Ref<UIDynamicBehavior>& behavior : present)
    if (behavior->animator_ == this) behavior->runForces(*this, seconds);
  applyingForces_ = false;
  for (auto it = bodies_.begin(); it != bodies_.end();) {
    Ref<UIView> item = it->second.item.lock();
    if (!item) {
      // The records hold their items weakly; those of destroyed views are dropped here.
      it = bodies_.erase(it);
      continue;
    }
    const Body& body = it->second;
    // An item no force touched in this step stays where it is, though its recorded velocity can
    // still be read.
    if (!body.pushed) {
      ++it;
      continue;
    }
    const CGPoint centre = item->center();
    // The velocity already includes this step's forces: 600 points/s moves the centre by 10
    // points.
    item->setCenter({centre.x + body.velocity.x * seconds, centre.y + body.velocity.y * seconds});
    if (body.angularVelocity != 0)
      item->setTransform(CGAffineTransformRotate(item->transform(), body.angularVelocity * seconds));
    ++it;
  }
  // Constraints come after the move so that they have the last word on position before the actions
  // see it.
  for (const Ref<UIDynamicBehavior>& behavior : present)
    if (behavior->animator_ == this) behavior->runConstraints(*this, seconds);
  // Actions may add or remove behaviours; this step runs those present at its start.
  for (const Ref<UIDynamicBehavior>& behavior : std::vector(behaviors_))
    if (behavior->animator_ == this) behavior->runStep();
}

// Must follow each change to behaviors_. A running link is kept, so adding a second behaviour
// doesn't reset the elapsed time; starting again after the list was empty does.
void UIDynamicAnimator::updateLink() {
  if (behaviors_.empty()) {
    if (link_) link_->invalidate();
    link_ = nullptr;
    return;
  }
  if (link_) return;
  elapsed_ = 0;
  // The callback holds the animator weakly, so the link doesn't keep it alive. The lock inside the
  // callback then keeps it alive for the whole step, even if an action drops the last outside
  // reference.
  Weak<UIDynamicAnimator> weak = weakSelfAs<UIDynamicAnimator>();
  link_ = CADisplayLink::displayLinkWithTarget([weak](CADisplayLink& link) {
    Ref<UIDynamicAnimator> animator = weak.lock();
    if (!animator) return;
    animator->elapsed_ += link.duration();
    animator->step();
  });
  link_->addToRunLoop(RunLoop::main());
}
