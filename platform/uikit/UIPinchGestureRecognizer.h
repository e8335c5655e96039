#pragma once

#include "platform/uikit/UIGestureRecognizer.h"

// Two fingers moving apart or together: begins once their distance changed by
// kUIPinchHysteresis points; `scale` is the distance over the starting distance.
inline constexpr double kUIPinchHysteresis = 8;

class UIPinchGestureRecognizer : public UIGestureRecognizer {
 public:
  double scale() const { return scale_; }
  // Sets the current scale; later changes multiply from it.
  void setScale(double scale);
  // Scale per second of the last move.
  double velocity() const { return velocity_; }

  void touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesMoved(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesCancelled(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void reset() override;

 private:
  double span() const;

  double startSpan_ = 0;
  double scale_ = 1;
  double scaleBase_ = 1;
  double velocity_ = 0;
  double lastTime_ = 0;
};
