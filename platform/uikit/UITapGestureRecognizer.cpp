/*
 * Counts touches and taps until the required number is reached, failing on too much movement, a
 * wrong touch count or a long pause. Each completed tap but the last starts a timer that fails the
 * gesture, and the next touch-down stops it. reset clears the counts for a new attempt.
 */
#include "platform/uikit/UITapGestureRecognizer.h"

#include <cmath>

#include "platform/dispatch/RunLoop.h"

void UITapGestureRecognizer::stopTimer() {
  if (gapTimer_) gapTimer_->invalidate();
  gapTimer_ = nullptr;
}

void UITapGestureRecognizer::touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent*) {
  stopTimer();
  // Set by the first touch of the first tap only, so later taps are measured from that same point.
  if (taps_ == 0 && touchesSeen_ == 0) start_ = locationInView(nullptr);
  touchesSeen_ += touches.size();
  if (numberOfTouches() > touchesRequired_) setState(UIGestureRecognizerStateFailed);
}

void UITapGestureRecognizer::touchesMoved(const std::vector<Ref<UITouch>>& touches, UIEvent*) {
  for (const auto& t : touches) {
    CGPoint p = t->locationInView(nullptr);
    if (std::hypot(p.x - start_.x, p.y - start_.y) > kUITapAllowableMovement) {
      setState(UIGestureRecognizerStateFailed);
      return;
    }
  }
}

void UITapGestureRecognizer::touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent* event) {
  // The lift position is tested too, so a finger that ends too far away fails without an earlier
  // move.
  touchesMoved(touches, event);
  if (state() != UIGestureRecognizerStatePossible || touches.size() < numberOfTouches()) return;
  // Every finger of this tap is up.
  if (touchesSeen_ != touchesRequired_) {
    setState(UIGestureRecognizerStateFailed);
    return;
  }
  touchesSeen_ = 0;
  if (++taps_ >= tapsRequired_) {
    setState(UIGestureRecognizerStateEnded);
    return;
  }
  // The timer's block holds a weak reference, so a pending timer does not keep the recognizer
  // alive.
  Weak<UITapGestureRecognizer> weak = weakSelfAs<UITapGestureRecognizer>();
  gapTimer_ = RunLoop::main()->performAfterDelay(
      kUITapMaximumInterval,
      [weak] {
        if (auto self = weak.lock(); self && self->state() == UIGestureRecognizerStatePossible)
          self->setState(UIGestureRecognizerStateFailed);
      },
      {kRunLoopCommonModes});
}

void UITapGestureRecognizer::touchesCancelled(const std::vector<Ref<UITouch>>&, UIEvent*) {
  setState(UIGestureRecognizerStateFailed);
}

void UITapGestureRecognizer::reset() {
  stopTimer();
  taps_ = 0;
  touchesSeen_ = 0;
}
