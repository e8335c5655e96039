#pragma once

#include "platform/dispatch/NSTimer.h"
#include "platform/uikit/UIGestureRecognizer.h"

// A discrete tap: the required touches down and up, the required number of
// times, without moving farther than kUITapAllowableMovement from the first
// touch-down and with at most kUITapMaximumInterval between the taps.
inline constexpr double kUITapAllowableMovement = 10;
inline constexpr double kUITapMaximumInterval = 0.35;

class UITapGestureRecognizer : public UIGestureRecognizer {
 public:
  uint64_t numberOfTapsRequired() const { return tapsRequired_; }
  void setNumberOfTapsRequired(uint64_t n) { tapsRequired_ = n ? n : 1; }
  uint64_t numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(uint64_t n) { touchesRequired_ = n ? n : 1; }

  void touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesMoved(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesCancelled(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void reset() override;

 private:
  void stopTimer();

  uint64_t tapsRequired_ = 1;
  uint64_t touchesRequired_ = 1;
  uint64_t taps_ = 0;
  uint64_t touchesSeen_ = 0;
  CGPoint start_ = CGPointZero;
  Ref<NSTimer> gapTimer_;
};
