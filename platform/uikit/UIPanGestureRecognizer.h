#pragma once

#include <deque>

#include "platform/uikit/UIGestureRecognizer.h"

// A drag: begins once the touches moved kUIPanHysteresis points from where they
// went down. The translation counts from the touch-down point, so a view that
// follows it moves 1:1 with the finger from the start.
inline constexpr double kUIPanHysteresis = 10;

class UIPanGestureRecognizer : public UIGestureRecognizer {
 public:
  uint64_t minimumNumberOfTouches() const { return minimumTouches_; }
  void setMinimumNumberOfTouches(uint64_t n) { minimumTouches_ = n ? n : 1; }
  uint64_t maximumNumberOfTouches() const { return maximumTouches_; }
  void setMaximumNumberOfTouches(uint64_t n) { maximumTouches_ = n; }

  // In `view`'s coordinate directions (the window's for nullptr).
  CGPoint translationInView(const UIView* view) const;
  void setTranslation(CGPoint translation, const UIView* view);
  // Points per second over the last tenth of a second of moves.
  CGPoint velocityInView(const UIView* view) const;

  void touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesMoved(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesCancelled(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void reset() override;

 private:
  struct Sample {
    double time;
    CGPoint point;
  };
  CGPoint directionInView(CGPoint windowDelta, const UIView* view) const;
  void record(double time);

  uint64_t minimumTouches_ = 1;
  uint64_t maximumTouches_ = UINT64_MAX;
  // Window coordinates: where the translation counts from, and recent centroids.
  CGPoint origin_ = CGPointZero;
  std::deque<Sample> samples_;
};
