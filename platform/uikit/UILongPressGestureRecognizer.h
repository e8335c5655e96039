/*
 * Declares a recognizer whose touch callbacks drive the base class's state, with one timer
 * deciding when a press begins. The duration is read when that timer starts, so changing it does
 * not affect a press already being timed, while the allowable movement is read at each move.
 */
#pragma once

#include "platform/dispatch/NSTimer.h"
#include "platform/uikit/UIGestureRecognizer.h"

// A continuous press: begins once the touches have rested for the minimum
// duration within the allowable movement, then reports each move until lifted.
class UILongPressGestureRecognizer : public UIGestureRecognizer {
 public:
  double minimumPressDuration() const { return minimumPressDuration_; }
  void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds; }
  double allowableMovement() const { return allowableMovement_; }
  void setAllowableMovement(double points) { allowableMovement_ = points; }
  uint64_t numberOfTouchesRequired() const { return touchesRequired_; }
  // Zero is raised to 1, because otherwise the first touch would already be one too many and fail
  // the gesture.
  void setNumberOfTouchesRequired(uint64_t n) { touchesRequired_ = n ? n : 1; }

  void touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesMoved(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesCancelled(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void reset() override;

 private:
  void stopTimer();

  double minimumPressDuration_ = 0.5;
  double allowableMovement_ = 10;
  uint64_t touchesRequired_ = 1;
  CGPoint start_ = CGPointZero;
  // Stays set after it has fired, until stopTimer clears it, so the state and not this field tells
  // whether the press has begun.
  Ref<NSTimer> timer_;
};
