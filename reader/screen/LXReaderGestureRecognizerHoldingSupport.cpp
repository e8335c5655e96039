/*
 * Turns a finger resting in a corner of the recognizer's view into repeated actions. touchesMoved
 * finds the corner and starts a repeating timer, and each firing marks the corner as activated and
 * sends the recognizer's actions. Moving too far, a cancelled touch, a reset or destruction ends
 * the hold through resetHolding, which clears all of its state together.
 */
#include "reader/screen/LXReaderGestureRecognizerHoldingSupport.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIView.h"

Ref<LXReaderGestureRecognizerHoldingSupport> LXReaderGestureRecognizerHoldingSupport::create(
    const Ref<UIGestureRecognizer>& recognizer) {
  return std::make_shared<LXReaderGestureRecognizerHoldingSupport>(recognizer);
}

LXReaderGestureRecognizerHoldingSupport::LXReaderGestureRecognizerHoldingSupport(const Ref<UIGestureRecognizer>& recognizer)
    : gestureRecognizer_(recognizer) {}

LXReaderGestureRecognizerHoldingSupport::~LXReaderGestureRecognizerHoldingSupport() { resetHolding(); }

void LXReaderGestureRecognizerHoldingSupport::touchesMoved(const std::vector<Ref<UITouch>>& touches, UIEvent*) {
  Ref<UIGestureRecognizer> recognizer = gestureRecognizer_.lock();
  if (!recognizer || touches.empty()) return;
  UIView* view = recognizer->view();
  CGPoint location = touches.front()->locationInView(view);
  if (isHolding()) {
    // Distance is measured from where the hold began, so slow drift adds up: from (10, 10) to (13,
    // 14) is 5 points, still a hold if 5 are allowed.
    if (std::hypot(location.x - initialLocation_.x, location.y - initialLocation_.y) <= allowableHoldMovement_) return;
    // There is no return here: the new location is tested below and may start another hold in the
    // same event.
    resetHolding();
  }
  if (hotCorners_ == 0 || !view) return;

  // Touches on or outside the inner rectangle's lines count. With a 300 by 500 view and insets of
  // 40, the inner area runs from 40 to 260 across and 40 to 460 down, so (30, 470) is bottom left.
  CGRect inner = UIEdgeInsetsInsetRect(view->bounds(), effectiveEdgeInsets(*recognizer));
  bool left = location.x <= CGRectGetMinX(inner);
  bool right = location.x >= CGRectGetMaxX(inner);
  bool top = location.y <= CGRectGetMinY(inner);
  bool bottom = location.y >= CGRectGetMaxY(inner);
  uint64_t corner = 0;
  // Both directions must match, so the middle of an edge is no corner. If large insets make areas
  // overlap, the first match in this order wins.
  if (left && top) corner = UIRectCornerTopLeft;
  else if (right && top) corner = UIRectCornerTopRight;
  else if (left && bottom) corner = UIRectCornerBottomLeft;
  else if (right && bottom) corner = UIRectCornerBottomRight;
  if (corner == 0) {
    resetHolding();
    return;
  }
  startHoldingAtHotCorner(corner, location);
}

// The delegate's answer, if it gives one, replaces the configured insets; the minimum is then
// applied side by side. An asked top of 10 with a minimum of 20 becomes 20.
UIEdgeInsets LXReaderGestureRecognizerHoldingSupport::effectiveEdgeInsets(UIGestureRecognizer& recognizer) const {
  UIEdgeInsets insets = hotCornerEdgeInsets_;
  if (auto* delegate = dynamic_cast<LXReaderGestureRecognizerHoldingSupportDelegate*>(recognizer.delegate())) {
    if (std::optional<UIEdgeInsets> asked = delegate->hotCornerEdgeInsetsInGestureRecognizer(recognizer)) insets = *asked;
  }
  const UIEdgeInsets& least = minimumHotCornerEdgeInsets_;
  return UIEdgeInsetsMake(std::max(insets.top, least.top), std::max(insets.left, least.left),
                          std::max(insets.bottom, least.bottom), std::max(insets.right, least.right));
}

void LXReaderGestureRecognizerHoldingSupport::touchesCancelled(const std::vector<Ref<UITouch>>&, UIEvent*) {
  resetHolding();
}

void LXReaderGestureRecognizerHoldingSupport::reset() { resetHolding(); }

void LXReaderGestureRecognizerHoldingSupport::startHoldingAtHotCorner(uint64_t corner, CGPoint location) {
  // hotCorners_ is a bit mask, and a corner whose bit is not set starts no hold.
  if ((hotCorners_ & corner) == 0) return;
  currentHotCorner_ = corner;
  initialLocation_ = location;
  if (holdTimer_) holdTimer_->invalidate();
  // The object owns the timer, so a strong capture in its block would keep both alive for good.
  Weak<LXReaderGestureRecognizerHoldingSupport> weakSelf = weakSelfAs<LXReaderGestureRecognizerHoldingSupport>();
  // Repeats, so the actions are sent again after each further minimumHoldDuration_ for as long as
  // the hold lasts.
  holdTimer_ = NSTimer::create(minimumHoldDuration_, true, [weakSelf](const Ref<NSTimer>&) {
    if (Ref<LXReaderGestureRecognizerHoldingSupport> self = weakSelf.lock()) self->holdTimerDidFire();
  });
  // Common modes: the hold must also count while a scroll view tracks the finger.
  RunLoop::main()->addTimer(holdTimer_, kRunLoopCommonModes);
}

void LXReaderGestureRecognizerHoldingSupport::holdTimerDidFire() {
  if (!isHolding()) return;
  Ref<UIGestureRecognizer> recognizer = gestureRecognizer_.lock();
  if (!recognizer) return;
  // Set before the actions are sent, so that their handlers already find the corner activated.
  hotCornerActivated_ = true;
  recognizer->sendActions();
}

void LXReaderGestureRecognizerHoldingSupport::resetHolding() {
  // Dropping the reference would not be enough: the run loop holds the timer too and would go on
  // firing it.
  if (holdTimer_) holdTimer_->invalidate();
  holdTimer_ = nullptr;
  initialLocation_ = CGPointZero;
  hotCornerActivated_ = false;
  currentHotCorner_ = 0;
}
