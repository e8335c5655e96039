#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/dispatch/NSTimer.h"
#include "platform/graphics/CGPath.h"
#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UIGestureRecognizer.h"

// What a recognizer's delegate may say about the hot corners of its view.
class LXReaderGestureRecognizerHoldingSupportDelegate {
 public:
  virtual ~LXReaderGestureRecognizerHoldingSupportDelegate() = default;
  // How far the corners reach in from the view's edges; nullopt keeps the
  // support's own insets. Either way the support's minimum applies.
  virtual std::optional<UIEdgeInsets> hotCornerEdgeInsetsInGestureRecognizer(UIGestureRecognizer& /*recognizer*/) {
    return std::nullopt;
  }
};

// Watches the touches of one recognizer for a finger resting in a hot corner
// of its view. Once the finger has rested there for the minimum hold, the
// corner is active and the recognizer's targets are called, again at every
// further hold interval while the finger stays, although the gesture's state
// does not change. Main thread only.
class LXReaderGestureRecognizerHoldingSupport : public NSObject {
 public:
  static constexpr uint64_t kDefaultHotCorners = UIRectCornerTopLeft | UIRectCornerBottomRight;

  // Made by the recognizer it serves, which it holds weakly.
  static Ref<LXReaderGestureRecognizerHoldingSupport> create(const Ref<UIGestureRecognizer>& recognizer);
  explicit LXReaderGestureRecognizerHoldingSupport(const Ref<UIGestureRecognizer>& recognizer);
  ~LXReaderGestureRecognizerHoldingSupport() override;
  LXReaderGestureRecognizerHoldingSupport(const LXReaderGestureRecognizerHoldingSupport&) = delete;
  LXReaderGestureRecognizerHoldingSupport& operator=(const LXReaderGestureRecognizerHoldingSupport&) = delete;

  UIGestureRecognizer* gestureRecognizer() const { return gestureRecognizer_.lock().get(); }

  // Whether the hold timer fired for the corner being held.
  bool isHotCornerActivated() const { return hotCornerActivated_; }
  void setHotCornerActivated(bool activated) { hotCornerActivated_ = activated; }
  // UIRectCorner bits of the corners that may be held.
  uint64_t hotCorners() const { return hotCorners_; }
  void setHotCorners(uint64_t corners) { hotCorners_ = corners; }
  // Seconds before a held corner activates, and between repeated calls.
  double minimumHoldDuration() const { return minimumHoldDuration_; }
  void setMinimumHoldDuration(double seconds) { minimumHoldDuration_ = seconds; }
  // Points the finger may move from where the hold began without ending it.
  double allowableHoldMovement() const { return allowableHoldMovement_; }
  void setAllowableHoldMovement(double points) { allowableHoldMovement_ = points; }
  // The UIRectCorner being held, 0 when none.
  uint64_t currentHotCorner() const { return currentHotCorner_; }
  void setCurrentHotCorner(uint64_t corner) { currentHotCorner_ = corner; }
  UIEdgeInsets hotCornerEdgeInsets() const { return hotCornerEdgeInsets_; }
  void setHotCornerEdgeInsets(UIEdgeInsets insets) { hotCornerEdgeInsets_ = insets; }
  // Insets are raised to these side by side, whoever gave them.
  UIEdgeInsets minimumHotCornerEdgeInsets() const { return minimumHotCornerEdgeInsets_; }
  void setMinimumHotCornerEdgeInsets(UIEdgeInsets insets) { minimumHotCornerEdgeInsets_ = insets; }

  bool isHolding() const { return holdTimer_ != nullptr; }

  // The recognizer's touches, as it receives them.
  void touchesBegan(const std::vector<Ref<UITouch>>& /*touches*/, UIEvent* /*event*/) {}
  void touchesMoved(const std::vector<Ref<UITouch>>& touches, UIEvent* event);
  void touchesEnded(const std::vector<Ref<UITouch>>& /*touches*/, UIEvent* /*event*/) {}
  void touchesCancelled(const std::vector<Ref<UITouch>>& touches, UIEvent* event);
  void reset();

 private:
  void startHoldingAtHotCorner(uint64_t corner, CGPoint location);
  void holdTimerDidFire();
  void resetHolding();
  UIEdgeInsets effectiveEdgeInsets(UIGestureRecognizer& recognizer) const;

  Ref<NSTimer> holdTimer_;
  CGPoint initialLocation_ = CGPointZero;
  bool hotCornerActivated_ = false;
  Weak<UIGestureRecognizer> gestureRecognizer_;
  uint64_t hotCorners_ = kDefaultHotCorners;
  double minimumHoldDuration_ = 0.5;
  double allowableHoldMovement_ = 30;
  uint64_t currentHotCorner_ = 0;
  UIEdgeInsets hotCornerEdgeInsets_ = UIEdgeInsetsMake(44, 44, 44, 44);
  UIEdgeInsets minimumHotCornerEdgeInsets_ = UIEdgeInsetsMake(44, 44, 44, 44);
};
