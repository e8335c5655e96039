#pragma once

#include <cstdint>

#include "platform/uikit/CADisplayLink.h"
#include "platform/uikit/UIViewControllerTransitioning.h"
#include "ui/controllers/ZKAnimatedTransitioning.h"
#include "ui/controllers/ZKTransitionContextAccessors.h"

// Lets a gesture scrub a ZKAnimatedTransitioning through the layer clock: the
// container's layer stands still (speed 0) and the fraction complete becomes
// its time offset; finishing or cancelling moves the offset forward or back
// one display frame (times the completion speed) at a time until it leaves
// the duration, then restarts the clock and tells the animated transitioning
// how it ended. Subclasses add the gesture and call update, finish or cancel.
// Main thread only.
class ZKPercentDrivenInteractiveTransitioning : public NSObject,
                                                public UIViewControllerInteractiveTransitioning,
                                                public ZKTransitionContextAccessors {
 public:
  // The animated transitioning is not kept alive here: whoever made the pair
  // keeps it. Once it is gone the driver has nothing to drive.
  explicit ZKPercentDrivenInteractiveTransitioning(const Ref<ZKAnimatedTransitioning>& animatedTransitioning);
  ZKPercentDrivenInteractiveTransitioning() = delete;
  ~ZKPercentDrivenInteractiveTransitioning() override;

  Ref<ZKAnimatedTransitioning> animatedTransitioning() const { return animatedTransitioning_.lock(); }
  // The animated transitioning's duration; 0 once it is gone. Observable as
  // "duration", which follows the animated transitioning's.
  double duration() const;
  // The last fraction set, 0...1; completion moves only the layer's offset.
  double percentComplete() const { return percentComplete_; }
  // Animation seconds per second while completing or cancelling (default 1).
  double completionSpeed() const { return completionSpeed_; }
  void setCompletionSpeed(double speed) { completionSpeed_ = speed; }
  // Reported to the platform; the completion steps do not use it.
  int64_t completionCurve() const { return completionCurve_; }
  void setCompletionCurve(int64_t curve) { completionCurve_ = curve; }

  // Keeps the context (until the next transition), then starts.
  void startInteractiveTransition(UIViewControllerContextTransitioning& context) override;
  // Starts the animations and freezes them at 0.
  virtual void startInteractiveTransition();
  void updateInteractiveTransition(double percentComplete);
  void finishInteractiveTransition();
  void cancelInteractiveTransition();

  // The kept context; stops the process before the first transition.
  Ref<UIViewControllerContextTransitioning> transitionContext() const;
  // The running display link, for tests; nullptr outside completion.
  const Ref<CADisplayLink>& displayLink() const { return displayLink_; }

  Value valueForKey(const std::string& key) const override;
  Ref<NSObject> objectValueForKey(const std::string& key) const override;
  std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;

 private:
  void setPercentComplete(double percentComplete);
  void startDisplayLink();
  void displayLinkDidFire(CADisplayLink& link);
  // Restarts the container's clock; a finished transition keeps its time.
  void thawContainer(bool resumeClock);

  Ref<CADisplayLink> displayLink_;
  Weak<ZKAnimatedTransitioning> animatedTransitioning_;
  double percentComplete_ = 0;
  double completionSpeed_ = 1;
  int64_t completionCurve_ = 0;
};
