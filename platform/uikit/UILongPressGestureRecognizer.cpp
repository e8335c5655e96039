/*
 * Turns resting touches into a press with a delayed call on the main run loop: the last required
 * touch starts it, and if the state is still possible when it fires, the gesture begins. Moving
 * too far before that fails the gesture, while later moves are reported as changes.
 */
#include "platform/uikit/UILongPressGestureRecognizer.h"

#include <cmath>

#include "platform/dispatch/RunLoop.h"

void UILongPressGestureRecognizer::stopTimer() {
  if (timer_) timer_->invalidate();
  timer_ = nullptr;
}

void UILongPressGestureRecognizer::touchesBegan(const std::vector<Ref<UITouch>>&, UIEvent*) {
  // An extra touch fails only a press that has not begun; afterwards it is ignored.
  if (numberOfTouches() > touchesRequired_) {
    if (state() == UIGestureRecognizerStatePossible) setState(UIGestureRecognizerStateFailed);
    return;
  }
  if (numberOfTouches() < touchesRequired_) return;
  start_ = locationInView(nullptr);
  stopTimer();
  // A weak reference keeps the pending timer from holding the recognizer alive.
  Weak<UILongPressGestureRecognizer> weak = weakSelfAs<UILongPressGestureRecognizer>();
  timer_ = RunLoop::main()->performAfterDelay(
      minimumPressDuration_,
      [weak] {
        if (auto self = weak.lock(); self && self->state() == UIGestureRecognizerStatePossible)
          self->setState(UIGestureRecognizerStateBegan);
      },
      {kRunLoopCommonModes});
}

void UILongPressGestureRecognizer::touchesMoved(const std::vector<Ref<UITouch>>&, UIEvent*) {
  if (state() != UIGestureRecognizerStatePossible) {
    setState(UIGestureRecognizerStateChanged);
    return;
  }
  CGPoint p = locationInView(nullptr);
  // Without a timer there is no start point to measure from. With the default of 10, a move by (6,
  // 8) is exactly 10 and passes; (8, 8) is about 11.3 and fails.
  if (timer_ && std::hypot(p.x - start_.x, p.y - start_.y) > allowableMovement_) {
    stopTimer();
    setState(UIGestureRecognizerStateFailed);
  }
}

void UILongPressGestureRecognizer::touchesEnded(const std::vector<Ref<UITouch>>&, UIEvent*) {
  stopTimer();
  endContinuousGesture(false);
}

void UILongPressGestureRecognizer::touchesCancelled(const std::vector<Ref<UITouch>>&, UIEvent*) {
  stopTimer();
  endContinuousGesture(true);
}

void UILongPressGestureRecognizer::reset() { stopTimer(); }
