/*
 * Turns a touch sequence into one verdict, ended or failed. touchesBegan records where and when it
 * started, and touchesMoved measures from there and decides once the travel is long enough,
 * without waiting for the lift.
 */
#include "platform/uikit/UISwipeGestureRecognizer.h"

#include <cmath>

#include "platform/dispatch/Clock.h"

void UISwipeGestureRecognizer::touchesBegan(const std::vector<Ref<UITouch>>&, UIEvent* event) {
  if (numberOfTouches() > touchesRequired_) {
    setState(UIGestureRecognizerStateFailed);
    return;
  }
  // With several touches required, a later finger restarts both measures, so distance and time
  // count from the last one down.
  start_ = locationInView(nullptr);
  startTime_ = event ? event->timestamp() : Clock::currentTime();
}

void UISwipeGestureRecognizer::touchesMoved(const std::vector<Ref<UITouch>>&, UIEvent* event) {
  if (numberOfTouches() != touchesRequired_) return;
  double now = event ? event->timestamp() : Clock::currentTime();
  if (now - startTime_ > kUISwipeMaximumDuration) {
    setState(UIGestureRecognizerStateFailed);
    return;
  }
  CGPoint p = locationInView(nullptr);
  double dx = p.x - start_.x, dy = p.y - start_.y;
  bool horizontal = std::fabs(dx) >= std::fabs(dy);
  double along = horizontal ? std::fabs(dx) : std::fabs(dy);
  double across = horizontal ? std::fabs(dy) : std::fabs(dx);
  if (along < kUISwipeMinimumDistance) return;
  uint64_t moved = horizontal ? (dx > 0 ? UISwipeGestureRecognizerDirectionRight : UISwipeGestureRecognizerDirectionLeft)
                              : (dy > 0 ? UISwipeGestureRecognizerDirectionDown : UISwipeGestureRecognizerDirectionUp);
  // With right allowed, 60 across and 20 down passes since 40 is below 60; 60 and 30 fails because
  // 60 is not.
  bool allowed = (direction_ & moved) != 0 && across * 2 < along;
  setState(allowed ? UIGestureRecognizerStateEnded : UIGestureRecognizerStateFailed);
}

void UISwipeGestureRecognizer::touchesEnded(const std::vector<Ref<UITouch>>&, UIEvent*) {
  setState(UIGestureRecognizerStateFailed);
}

void UISwipeGestureRecognizer::touchesCancelled(const std::vector<Ref<UITouch>>&, UIEvent*) {
  setState(UIGestureRecognizerStateFailed);
}
