/*
 * Declares a swipe recognizer: its direction mask, its touch count, its two thresholds, and the
 * start point and time its touch handlers share.
 */
#pragma once

#include "platform/uikit/UIGestureRecognizer.h"

// Each direction has its own bit, so several can be joined with | and tested with a single &.
enum UISwipeGestureRecognizerDirection : uint64_t {
  UISwipeGestureRecognizerDirectionRight = 1 << 0,
  UISwipeGestureRecognizerDirectionLeft = 1 << 1,
  UISwipeGestureRecognizerDirectionUp = 1 << 2,
  UISwipeGestureRecognizerDirectionDown = 1 << 3,
};

// A discrete flick: kUISwipeMinimumDistance along an allowed direction within
// kUISwipeMaximumDuration, drifting sideways less than half as far.
inline constexpr double kUISwipeMinimumDistance = 50;
inline constexpr double kUISwipeMaximumDuration = 0.5;

class UISwipeGestureRecognizer : public UIGestureRecognizer {
 public:
  // A mask of directions; right by default.
  uint64_t direction() const { return direction_; }
  void setDirection(uint64_t direction) { direction_ = direction; }
  uint64_t numberOfTouchesRequired() const { return touchesRequired_; }
  // Zero is raised to one, since touchesMoved measures only while the touch count equals this
  // number.
  void setNumberOfTouchesRequired(uint64_t n) { touchesRequired_ = n ? n : 1; }

  void touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesMoved(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesCancelled(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;

 private:
  uint64_t direction_ = UISwipeGestureRecognizerDirectionRight;
  uint64_t touchesRequired_ = 1;
  // Set together in touchesBegan and meaningful only after it; the point is in the coordinates of
  // locationInView(nullptr).
  CGPoint start_ = CGPointZero;
  double startTime_ = 0;
};
