/*
 * Turns the distance between two touches into a scale and its speed. touchesBegan records the
 * starting span and base scale, and touchesMoved derives each scale from that pair rather than
 * from the previous move, so rounding does not build up.
 */
#include "platform/uikit/UIPinchGestureRecognizer.h"

#include <cmath>

#include "platform/dispatch/Clock.h"

double UIPinchGestureRecognizer::span() const {
  if (numberOfTouches() < 2) return 0;
  CGPoint a = locationOfTouch(0, nullptr), b = locationOfTouch(1, nullptr);
  return std::hypot(a.x - b.x, a.y - b.y);
}

void UIPinchGestureRecognizer::setScale(double scale) {
  scaleBase_ = scale;
  scale_ = scale;
  // Measures anew from the present span: after setScale(1) at span 150, moving to 300 gives 2.
  startSpan_ = span();
}

void UIPinchGestureRecognizer::touchesBegan(const std::vector<Ref<UITouch>>&, UIEvent* event) {
  if (numberOfTouches() > 2) {
    if (state() == UIGestureRecognizerStatePossible) setState(UIGestureRecognizerStateFailed);
    return;
  }
  if (numberOfTouches() == 2) {
    startSpan_ = span();
    // A new pair of touches carries on from the scale reached so far.
    scaleBase_ = scale_;
    lastTime_ = event ? event->timestamp() : Clock::currentTime();
  }
}

void UIPinchGestureRecognizer::touchesMoved(const std::vector<Ref<UITouch>>&, UIEvent* event) {
  // A third finger suspends a running pinch; a zero starting span would divide by zero below.
  if (numberOfTouches() != 2 || startSpan_ <= 0) return;
  double now = event ? event->timestamp() : Clock::currentTime();
  double current = span();
  double scale = scaleBase_ * current / startSpan_;
  velocity_ = now > lastTime_ ? (scale - scale_) / (now - lastTime_) : 0;
  lastTime_ = now;
  scale_ = scale;
  if (state() != UIGestureRecognizerStatePossible) {
    setState(UIGestureRecognizerStateChanged);
  } else if (std::fabs(current - startSpan_) >= kUIPinchHysteresis) {
    // From a starting span of 100, 107 stays Possible while 108 begins, already at scale 1.08.
    setState(UIGestureRecognizerStateBegan);
  }
}

void UIPinchGestureRecognizer::touchesEnded(const std::vector<Ref<UITouch>>&, UIEvent*) {
  endContinuousGesture(false);
}

void UIPinchGestureRecognizer::touchesCancelled(const std::vector<Ref<UITouch>>&, UIEvent*) {
  endContinuousGesture(true);
}

void UIPinchGestureRecognizer::reset() {
  startSpan_ = 0;
  scale_ = scaleBase_ = 1;
  velocity_ = 0;
}
