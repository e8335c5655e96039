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
  if (animator_) behavior->moveToAnimator(animator_);
}

void UIDynamicBehavior::removeChildBehavior(const UIDynamicBehavior* behavior) {
  requireMainThread("UIDynamicBehavior::removeChildBehavior");
  auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& b) { return b.get() == behavior; });
  if (it == children_.end()) return;
  Ref<UIDynamicBehavior> gone = *it;
  children_.erase(it);
  if (gone->animator_) gone->moveToAnimator(nullptr);
}

void UIDynamicBehavior::willMoveToAnimator(UIDynamicAnimator* /*animator*/) {}

void UIDynamicBehavior::moveToAnimator(UIDynamicAnimator* animator) {
  willMoveToAnimator(animator);
  animator_ = animator;
  for (const Ref<UIDynamicBehavior>& child : std::vector(children_)) child->moveToAnimator(animator);
}

void UIDynamicBehavior::runStep() {
  // Keeps the behaviour alive should its action remove it.
  Ref<UIDynamicBehavior> self = selfAs<UIDynamicBehavior>();
  if (Action action = action_) action();
  for (const Ref<UIDynamicBehavior>& child : std::vector(children_))
    if (child->animator_) child->runStep();
}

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
  gone->moveToAnimator(nullptr);
  updateLink();
}

void UIDynamicAnimator::removeAllBehaviors() {
  requireMainThread("UIDynamicAnimator::removeAllBehaviors");
  std::vector<Ref<UIDynamicBehavior>> gone;
  gone.swap(behaviors_);
  for (const Ref<UIDynamicBehavior>& behavior : gone) behavior->moveToAnimator(nullptr);
  updateLink();
}

void UIDynamicAnimator::step() {
  requireMainThread("UIDynamicAnimator::step");
  // Actions may add or remove behaviours; this step runs those present at its start.
  for (const Ref<UIDynamicBehavior>& behavior : std::vector(behaviors_))
    if (behavior->animator_ == this) behavior->runStep();
}

void UIDynamicAnimator::updateLink() {
  if (behaviors_.empty()) {
    if (link_) link_->invalidate();
    link_ = nullptr;
    return;
  }
  if (link_) return;
  elapsed_ = 0;
  Weak<UIDynamicAnimator> weak = weakSelfAs<UIDynamicAnimator>();
  link_ = CADisplayLink::displayLinkWithTarget([weak](CADisplayLink& link) {
    Ref<UIDynamicAnimator> animator = weak.lock();
    if (!animator) return;
    animator->elapsed_ += link.duration();
    animator->step();
  });
  link_->addToRunLoop(RunLoop::main());
}
