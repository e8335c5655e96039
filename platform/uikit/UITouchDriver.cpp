/*
 * Turns scripted gestures into touch events with times from a manual clock. The gestures are built
 * from down, move, lift and wait; send stamps the current touches, delivers them and drains the
 * main loop. The touch objects made by down are reused until lift or cancel clears them, so a
 * gesture keeps its identity across events.
 */
#include "platform/uikit/UITouchDriver.h"

#include <cmath>

#include "platform/dispatch/PumpMain.h"

namespace {
constexpr double kTapGap = 0.1;
}

void UITouchDriver::wait(double seconds) {
  clock_.advance(seconds);
  // The mode is read after the clock advances and decides which work the loop may run.
  pumpMainUntilIdle(currentEventRunLoopMode());
}

void UITouchDriver::send(UITouchPhase phase) {
  double now = clock_.now();
  for (const auto& t : touches_) {
    t->setPhase(phase);
    t->setTimestamp(now);
  }
  UIEvent event(touches_, now);
  window_->sendEvent(&event);
  pumpMainUntilIdle(currentEventRunLoopMode());
}

void UITouchDriver::down(const std::vector<CGPoint>& points) {
  touches_.clear();
  double now = clock_.now();
  // A repeat needs one finger, at most 0.3 seconds since the last lift and less than 20 points of
  // distance. tap with a count of 2 waits 0.1 seconds between taps, so its second touch has tap
  // count 2.
  bool again = points.size() == 1 && now - lastTapTime_ <= kTapGap * 3 &&
               std::hypot(points[0].x - lastTap_.x, points[0].y - lastTap_.y) < 20;
  tapCount_ = again ? tapCount_ + 1 : 1;
  for (CGPoint p : points) {
    auto touch = std::make_shared<UITouch>();
    touch->setLocation(p);
    touch->setTapCount(tapCount_);
    touches_.push_back(touch);
  }
  send(UITouchPhaseBegan);
}

void UITouchDriver::move(const std::vector<CGPoint>& points) {
  // Surplus points are ignored; a finger without a point stays put but is still sent as moved.
  for (size_t i = 0; i < touches_.size() && i < points.size(); ++i) touches_[i]->moveTo(points[i]);
  send(UITouchPhaseMoved);
}

void UITouchDriver::lift() {
  if (touches_.empty()) return;
  lastTap_ = touches_.front()->locationInView(nullptr);
  lastTapTime_ = clock_.now();
  send(UITouchPhaseEnded);
  touches_.clear();
}

void UITouchDriver::cancel() {
  if (touches_.empty()) return;
  send(UITouchPhaseCancelled);
  touches_.clear();
}

void UITouchDriver::tap(CGPoint point, int count) {
  for (int i = 0; i < count; ++i) {
    if (i > 0) wait(kTapGap);
    down({point});
    wait(kStepSeconds);
    lift();
  }
}

void UITouchDriver::hold(CGPoint point, double seconds) {
  down({point});
  wait(seconds);
  lift();
}

void UITouchDriver::drag(CGPoint from, CGPoint to, double seconds, int steps, bool lift) {
  // At least one step, so the divisions below are never by zero.
  steps = std::max(1, steps);
  down({from});
  for (int i = 1; i <= steps; ++i) {
    wait(seconds / steps);
    // Going from 0 to 100 in 4 steps visits 25, 50, 75 and 100, ending exactly on the target.
    double f = double(i) / steps;
    move({{from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f}});
  }
  if (lift) this->lift();
}

void UITouchDriver::pinch(CGPoint center, double fromSpan, double toSpan, double seconds, int steps) {
  steps = std::max(1, steps);
  auto fingers = [&](double span) {
    // A span of 100 about x = 160 puts the fingers at 110 and 210.
    return std::vector<CGPoint>{{center.x - span / 2, center.y}, {center.x + span / 2, center.y}};
  };
  down(fingers(fromSpan));
  for (int i = 1; i <= steps; ++i) {
    wait(seconds / steps);
    move(fingers(fromSpan + (toSpan - fromSpan) * double(i) / steps));
  }
  lift();
}
