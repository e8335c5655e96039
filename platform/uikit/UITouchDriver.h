#pragma once

#include <vector>

#include "platform/dispatch/ManualClock.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIWindow.h"

// Plays a user's fingers on a window for tests and demos: each step sends one
// event, then advances the manual clock and runs the main loop in the mode it
// is in (the tracking mode while a scroll view is dragged). Points are in the
// window's coordinates.
class UITouchDriver {
 public:
  // Steps are kStepSeconds apart: one frame.
  static constexpr double kStepSeconds = 1.0 / 60;

  UITouchDriver(Ref<UIWindow> window, ManualClock& clock) : window_(std::move(window)), clock_(clock) {}

  // Down and up at the point, `count` times a tenth of a second apart.
  void tap(CGPoint point, int count = 1);
  // Down, rest for `seconds`, up.
  void hold(CGPoint point, double seconds);
  // Down at `from`, `steps` moves evenly to `to` over `seconds`, then up
  // (or left down with `lift` false, for a later lift()).
  void drag(CGPoint from, CGPoint to, double seconds = 0.25, int steps = 15, bool lift = true);
  // Two fingers about `center` along the horizontal, from `fromSpan` apart to `toSpan`.
  void pinch(CGPoint center, double fromSpan, double toSpan, double seconds = 0.25, int steps = 15);

  // The parts the gestures are made of.
  void down(const std::vector<CGPoint>& points);
  void move(const std::vector<CGPoint>& points);
  void lift();
  void cancel();
  // Advances the clock and runs what became due.
  void wait(double seconds);
  const std::vector<Ref<UITouch>>& touches() const { return touches_; }

 private:
  void send(UITouchPhase phase);

  Ref<UIWindow> window_;
  ManualClock& clock_;
  std::vector<Ref<UITouch>> touches_;
  CGPoint lastTap_ = {-1e9, -1e9};
  double lastTapTime_ = -1e9;
  uint64_t tapCount_ = 0;
};
