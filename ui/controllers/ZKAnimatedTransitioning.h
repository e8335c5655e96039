#pragma once

#include <cstdint>
#include <functional>

#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIViewControllerTransitioning.h"
#include "ui/controllers/ZKTransitionContextAccessors.h"

enum ZKAnimatedTransitioningMode : uint64_t {
  ZKAnimatedTransitioningModeForward = 0,  // presenting or pushing
  ZKAnimatedTransitioningModeInverse = 1,  // dismissing or popping
};

// The base of the app's custom controller transitions: one class for both
// directions, chosen by the mode. A subclass writes `animate` and ends it with
// completeTransition; the base keeps the platform's context while the
// transition runs and answers the accessors from it. Main thread only.
class ZKAnimatedTransitioning : public NSObject,
                                public UIViewControllerAnimatedTransitioning,
                                public ZKTransitionContextAccessors {
 public:
  explicit ZKAnimatedTransitioning(ZKAnimatedTransitioningMode mode)
      : ZKTransitionContextAccessors("ZKAnimatedTransitioning"), mode_(mode) {}
  ZKAnimatedTransitioning() = delete;

  // New instances of T in either mode.
  template <class T>
  static Ref<T> forwardTransitioning() {
    return std::make_shared<T>(ZKAnimatedTransitioningModeForward);
  }
  template <class T>
  static Ref<T> inverseTransitioning() {
    return std::make_shared<T>(ZKAnimatedTransitioningModeInverse);
  }
  // A delegate handing out a new forward T for each presentation and a new
  // inverse T for each dismissal, never an interaction controller. The caller
  // keeps it: controllers hold their transitioning delegate weakly.
  template <class T>
  static Ref<UIViewControllerTransitioningDelegate> transitioningDelegate();

  ZKAnimatedTransitioningMode mode() const { return mode_; }
  // Whether the running transition started interactively; false outside one.
  bool isInitiallyInteractive() const { return initiallyInteractive_; }
  // Observable as "duration".
  double duration() const { return duration_; }
  void setDuration(double duration) {
    changeValueForKey("duration", [&] { duration_ = duration; });
  }
  Value valueForKey(const std::string& key) const override;

  // UIViewControllerAnimatedTransitioning
  double transitionDuration(UIViewControllerContextTransitioning& context) override;
  void animateTransition(UIViewControllerContextTransitioning& context) override;
  void animationEnded(bool transitionCompleted) override;

  // The subclass's animation; it ends with completeTransition.
  virtual void animate() = 0;
  virtual void animationDidStop(bool /*completed*/) {}
  // Called by the interactive driver when its completion animation ends.
  virtual void interactiveAnimationDidStop(bool /*completed*/) {}

  // Completes the context: YES unless the transition was cancelled. Like the
  // context accessors, valid only while a transition runs.
  void completeTransition();

 private:
  ZKAnimatedTransitioningMode mode_;
  bool initiallyInteractive_ = false;
  double duration_ = 0.25;
};

// Hands out new instances of one transitioning class for modal presentations.
class _ZKAnimatedTransitioningDelegate : public NSObject, public UIViewControllerTransitioningDelegate {
 public:
  using Maker = std::function<Ref<ZKAnimatedTransitioning>(ZKAnimatedTransitioningMode)>;
  explicit _ZKAnimatedTransitioningDelegate(Maker transitioningClass) : make_(std::move(transitioningClass)) {}
  _ZKAnimatedTransitioningDelegate() = delete;

  Ref<UIViewControllerAnimatedTransitioning> animationControllerForPresentedController(UIViewController&,
                                                                                     UIViewController&,
                                                                                     UIViewController&) override {
    return make_(ZKAnimatedTransitioningModeForward);
  }
  Ref<UIViewControllerAnimatedTransitioning> animationControllerForDismissedController(UIViewController&) override {
    return make_(ZKAnimatedTransitioningModeInverse);
  }

 private:
  Maker make_;
};

template <class T>
Ref<UIViewControllerTransitioningDelegate> ZKAnimatedTransitioning::transitioningDelegate() {
  return std::make_shared<_ZKAnimatedTransitioningDelegate>(
      [](ZKAnimatedTransitioningMode mode) -> Ref<ZKAnimatedTransitioning> { return std::make_shared<T>(mode); });
}
