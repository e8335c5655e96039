#pragma once

#include "platform/uikit/CADisplayLink.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIViewControllerTransitioning.h"

// Lets a gesture scrub a transition's animations: starting freezes the
// container's layer time and starts the animations; updates move that time
// to the fraction; finishing runs the rest on the clock, cancelling runs it
// back to the start and ends the transition as not completed.
class UIPercentDrivenInteractiveTransition : public NSObject, public UIViewControllerInteractiveTransitioning {
 public:
  // The animations' duration; 0 before a transition starts.
  double duration() const { return duration_; }
  double percentComplete() const { return percent_; }
  // How much faster than the animations' own pace the rest runs after finish or cancel.
  double completionSpeed() const { return completionSpeed_; }
  void setCompletionSpeed(double speed) { completionSpeed_ = speed > 0 ? speed : 1; }
  // Whether a transition is being scrubbed or running to its end.
  bool isRunning() const { return context_ != nullptr; }

  void startInteractiveTransition(UIViewControllerContextTransitioning& context) override;
  // Clamped to 0...1; ignored when no transition is being scrubbed.
  void updateInteractiveTransition(double percent);
  void finishInteractiveTransition();
  void cancelInteractiveTransition();

 private:
  void runTo(double target);
  void setLayerPercent(double percent);
  void resumeLayer();

  Ref<UIViewControllerContextTransitioning> context_;
  Ref<CALayer> layer_;
  Ref<CADisplayLink> link_;
  double base_ = 0;
  double duration_ = 0;
  double percent_ = 0;
  double completionSpeed_ = 1;
  bool ending_ = false;
};
