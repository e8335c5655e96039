/*
 * Tracks the centroid of the touches and reports how far and how fast it moved. Positions are
 * stored in window coordinates: translation is the latest sample minus origin_, and velocity comes
 * from the short run of samples that record keeps. Results are turned into a view's directions
 * only when asked for. Changing the number of fingers restarts the samples and shifts origin_, so
 * a running drag does not jump.
 */
#include "platform/uikit/UIPanGestureRecognizer.h"

#include <cmath>

#include "platform/dispatch/Clock.h"
#include "platform/uikit/UIView.h"

namespace {
constexpr double kVelocityWindow = 0.1;
}

CGPoint UIPanGestureRecognizer::directionInView(CGPoint windowDelta, const UIView* view) const {
  if (!view) return windowDelta;
  // Converting both ends and subtracting cancels the view's position. For an unscaled view at x =
  // 50, a delta of 10 becomes -40 - (-50) = 10; a scale or rotation would still show.
  CGPoint a = view->convertPointFromView(CGPointZero, nullptr);
  CGPoint b = view->convertPointFromView(windowDelta, nullptr);
  return {b.x - a.x, b.y - a.y};
}

CGPoint UIPanGestureRecognizer::translationInView(const UIView* view) const {
  CGPoint last = samples_.empty() ? origin_ : samples_.back().point;
  return directionInView({last.x - origin_.x, last.y - origin_.y}, view);
}

void UIPanGestureRecognizer::setTranslation(CGPoint translation, const UIView* view) {
  CGPoint last = samples_.empty() ? origin_ : samples_.back().point;
  CGPoint inWindow = translation;
  if (view) {
    CGPoint a = view->convertPointToView(CGPointZero, nullptr);
    CGPoint b = view->convertPointToView(translation, nullptr);
    inWindow = {b.x - a.x, b.y - a.y};
  }
  // Moves the starting point and leaves the samples alone, so velocity is unaffected. With the
  // finger at 130, a translation of 20 puts the origin at 110.
  origin_ = {last.x - inWindow.x, last.y - inWindow.y};
}

CGPoint UIPanGestureRecognizer::velocityInView(const UIView* view) const {
  if (samples_.size() < 2) return CGPointZero;
  const Sample& first = samples_.front();
  const Sample& last = samples_.back();
  double dt = last.time - first.time;
  // Samples with equal timestamps would divide by zero.
  if (dt <= 0) return CGPointZero;
  // A finger that stopped before lifting has no velocity left.
  if (Clock::currentTime() - last.time > kVelocityWindow) return CGPointZero;
  return directionInView({(last.point.x - first.point.x) / dt, (last.point.y - first.point.y) / dt}, view);
}

void UIPanGestureRecognizer::record(double time) {
  // Old samples go only while the second one is also at least a window old, so the kept span still
  // covers the window. With samples at 0, 0.05, 0.12 and 0.16, only the one at 0 is dropped.
  samples_.push_back({time, locationInView(nullptr)});
  while (samples_.size() > 2 && time - samples_[1].time >= kVelocityWindow) samples_.pop_front();
}

void UIPanGestureRecognizer::touchesBegan(const std::vector<Ref<UITouch>>&, UIEvent* event) {
  if (numberOfTouches() > maximumTouches_) {
    endContinuousGesture(false);
    return;
  }
  // A finger added or lifted moves the centroid; keep the translation where it was.
  CGPoint kept = translationInView(nullptr);
  // Samples from the old set of fingers would make the centroid's jump look like speed.
  samples_.clear();
  origin_ = locationInView(nullptr);
  samples_.push_back({event ? event->timestamp() : Clock::currentTime(), origin_});
  // If one finger dragged 30 points and a second lands 100 away, the centroid shifts by 50 but the
  // translation still reads 30.
  if (state() != UIGestureRecognizerStatePossible) setTranslation(kept, nullptr);
}

void UIPanGestureRecognizer::touchesMoved(const std::vector<Ref<UITouch>>&, UIEvent* event) {
  // Recorded before the state changes, so translation and velocity already include this move.
  record(event ? event->timestamp() : Clock::currentTime());
  if (state() != UIGestureRecognizerStatePossible) {
    setState(UIGestureRecognizerStateChanged);
    return;
  }
  if (numberOfTouches() < minimumTouches_) return;
  CGPoint t = translationInView(nullptr);
  // Straight-line distance, so a move of (6, 8) is exactly 10 and begins the drag.
  if (std::hypot(t.x, t.y) >= kUIPanHysteresis) setState(UIGestureRecognizerStateBegan);
}

void UIPanGestureRecognizer::touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent*) {
  // The drag goes on while enough fingers stay down: with a minimum of 1, lifting one of two keeps
  // it alive. The size test comes first so the unsigned subtraction cannot wrap.
  if (touches.size() < numberOfTouches() && numberOfTouches() - touches.size() >= minimumTouches_) return;
  endContinuousGesture(false);
}

void UIPanGestureRecognizer::touchesCancelled(const std::vector<Ref<UITouch>>&, UIEvent*) {
  endContinuousGesture(true);
}

void UIPanGestureRecognizer::reset() {
  samples_.clear();
  origin_ = CGPointZero;
}
