#pragma once

#include <vector>

#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/foundation/NSObject.h"

class UIGestureRecognizer;
class UIView;
class UIWindow;

enum UITouchPhase : int64_t {
  UITouchPhaseBegan = 0,
  UITouchPhaseMoved = 1,
  UITouchPhaseStationary = 2,
  UITouchPhaseEnded = 3,
  UITouchPhaseCancelled = 4,
};

// The run loop mode the main loop runs in while a scroll view is being dragged;
// it is one of the common modes.
inline const RunLoopMode UITrackingRunLoopMode = "UITrackingRunLoopMode";

// The mode the main loop runs in for events now: tracking while some drag
// holds it (enterTrackingMode/leaveTrackingMode pair up), else the default.
RunLoopMode currentEventRunLoopMode();
void enterTrackingMode();
void leaveTrackingMode();

// Whether a window is delivering an event now.
bool isDispatchingTouches();

// One finger on the screen, from touch-down to lift. Locations are kept in the
// window's coordinates and converted on request.
class UITouch : public NSObject {
 public:
  UITouchPhase phase() const { return phase_; }
  double timestamp() const { return timestamp_; }
  // Taps in quick succession at about the same place, counting this one.
  uint64_t tapCount() const { return tapCount_; }
  // The view hit at touch-down; the touch stays with it until it lifts.
  UIView* view() const { return view_.lock().get(); }
  UIWindow* window() const { return window_.lock().get(); }
  // In `view`'s coordinates; nullptr means the window's.
  CGPoint locationInView(const UIView* view) const;
  CGPoint previousLocationInView(const UIView* view) const;
  // The recognizers the touch is delivered to, innermost view's first.
  std::vector<Ref<UIGestureRecognizer>> gestureRecognizers() const;

  // For the event source (the window's dispatch and the test driver).
  void setPhase(UITouchPhase phase) { phase_ = phase; }
  void setTimestamp(double t) { timestamp_ = t; }
  void setTapCount(uint64_t count) { tapCount_ = count; }
  void setWindow(UIWindow* window);
  void setView(UIView* view);
  // Moves the touch, keeping the old place as the previous location.
  void moveTo(CGPoint windowPoint);
  void setLocation(CGPoint windowPoint) { location_ = previous_ = windowPoint; }
  void setGestureRecognizers(std::vector<Weak<UIGestureRecognizer>> recognizers) { recognizers_ = std::move(recognizers); }
  // Whether the view still gets the touch: a recognizer that cancels touches in
  // the view takes it away.
  bool isDeliveredToView() const { return deliveredToView_; }
  void setDeliveredToView(bool delivered) { deliveredToView_ = delivered; }
  // Whether the view has been told of the touch's beginning.
  bool viewBegan() const { return viewBegan_; }
  void setViewBegan(bool began) { viewBegan_ = began; }

 private:
  UITouchPhase phase_ = UITouchPhaseBegan;
  double timestamp_ = 0;
  uint64_t tapCount_ = 1;
  Weak<UIView> view_;
  Weak<UIWindow> window_;
  CGPoint location_ = CGPointZero;
  CGPoint previous_ = CGPointZero;
  std::vector<Weak<UIGestureRecognizer>> recognizers_;
  bool deliveredToView_ = true;
  bool viewBegan_ = false;
};

// What a touch or action was part of: the touches on the screen at one moment.
class UIEvent : public NSObject {
 public:
  UIEvent() = default;
  UIEvent(std::vector<Ref<UITouch>> touches, double timestamp) : touches_(std::move(touches)), timestamp_(timestamp) {}

  double timestamp() const { return timestamp_; }
  // Every touch on the screen, whatever its phase.
  const std::vector<Ref<UITouch>>& allTouches() const { return touches_; }
  std::vector<Ref<UITouch>> touchesForView(const UIView* view) const;
  std::vector<Ref<UITouch>> touchesForWindow(const UIWindow* window) const;
  std::vector<Ref<UITouch>> touchesForGestureRecognizer(const UIGestureRecognizer* recognizer) const;

 private:
  std::vector<Ref<UITouch>> touches_;
  double timestamp_ = 0;
};
