#pragma once

#include <functional>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGGeometry.h"

class UIPresentationController;
class UIView;
class UIViewController;

inline constexpr const char* UITransitionContextFromViewControllerKey = "from";
inline constexpr const char* UITransitionContextToViewControllerKey = "to";
inline constexpr const char* UITransitionContextFromViewKey = "fromView";
inline constexpr const char* UITransitionContextToViewKey = "toView";

// What an animator is given for one transition between two controllers: the
// container the views live in, the two controllers and their views, and where
// the views start and end. The transition lasts until completeTransition.
class UIViewControllerContextTransitioning : public NSObject {
 public:
  UIViewControllerContextTransitioning(Ref<UIView> container, Ref<UIViewController> from, Ref<UIViewController> to,
                                       bool animated, bool interactive);

  const Ref<UIView>& containerView() const { return container_; }
  // By the keys above; nullptr for other keys.
  Ref<UIViewController> viewControllerForKey(const std::string& key) const;
  // The view of the controller coming (toView) or going (fromView); nullptr
  // when that view stays where it is (a form sheet's presenter).
  Ref<UIView> viewForKey(const std::string& key) const;
  CGRect initialFrameForViewController(const UIViewController* controller) const;
  CGRect finalFrameForViewController(const UIViewController* controller) const;
  bool isAnimated() const { return animated_; }
  bool isInteractive() const { return interactive_; }
  bool transitionWasCancelled() const { return cancelled_; }
  double percentComplete() const { return percent_; }

  // Interactive progress: fractions 0...1, then finish or cancel.
  void updateInteractiveTransition(double percent);
  void finishInteractiveTransition();
  void cancelInteractiveTransition();
  // Ends the transition (once; later calls are ignored). Whatever follows the
  // transition (appearance calls, completions) runs at the next main turn.
  void completeTransition(bool didComplete);
  bool isComplete() const { return completed_; }

  // Starts what moves the views: the animator's animateTransition or the
  // default animation. An interaction controller calls it once from
  // startInteractiveTransition; later calls do nothing.
  void startAnimations();
  // The animator's duration, or the default animation's.
  double transitionDuration();

  // For the kit.
  void setAnimations(std::function<void(UIViewControllerContextTransitioning&)> start, double duration) {
    startAnimations_ = std::move(start);
    duration_ = duration;
  }
  void setViews(Ref<UIView> fromView, Ref<UIView> toView);
  void setFrames(CGRect fromInitial, CGRect fromFinal, CGRect toInitial, CGRect toFinal);
  void setCompletionHandler(std::function<void(bool didComplete)> handler) { onComplete_ = std::move(handler); }

 private:
  Ref<UIView> container_;
  Ref<UIViewController> from_;
  Ref<UIViewController> to_;
  Ref<UIView> fromView_;
  Ref<UIView> toView_;
  CGRect fromInitial_ = CGRectZero, fromFinal_ = CGRectZero, toInitial_ = CGRectZero, toFinal_ = CGRectZero;
  bool animated_;
  bool interactive_;
  bool cancelled_ = false;
  bool completed_ = false;
  double percent_ = 0;
  std::function<void(bool)> onComplete_;
  std::function<void(UIViewControllerContextTransitioning&)> startAnimations_;
  double duration_ = 0;
};

// Moves the views of a transition; must call completeTransition when done.
class UIViewControllerAnimatedTransitioning {
 public:
  virtual ~UIViewControllerAnimatedTransitioning() = default;
  virtual double transitionDuration(UIViewControllerContextTransitioning& context) = 0;
  virtual void animateTransition(UIViewControllerContextTransitioning& context) = 0;
  virtual void animationEnded(bool /*transitionCompleted*/) {}
};

// Drives a transition from outside (a gesture): it calls the context's
// update, finish or cancel, and the transition's completeTransition.
class UIViewControllerInteractiveTransitioning {
 public:
  virtual ~UIViewControllerInteractiveTransitioning() = default;
  virtual void startInteractiveTransition(UIViewControllerContextTransitioning& context) = 0;
};

// Supplies animators for presenting and dismissing a controller; nullptr
// means the default animation.
class UIViewControllerTransitioningDelegate {
 public:
  virtual ~UIViewControllerTransitioningDelegate() = default;
  virtual Ref<UIViewControllerAnimatedTransitioning> animationControllerForPresentedController(
      UIViewController& /*presented*/, UIViewController& /*presenting*/, UIViewController& /*source*/) {
    return nullptr;
  }
  virtual Ref<UIViewControllerAnimatedTransitioning> animationControllerForDismissedController(
      UIViewController& /*dismissed*/) {
    return nullptr;
  }
  virtual Ref<UIViewControllerInteractiveTransitioning> interactionControllerForPresentation(
      UIViewControllerAnimatedTransitioning& /*animator*/) {
    return nullptr;
  }
  virtual Ref<UIViewControllerInteractiveTransitioning> interactionControllerForDismissal(
      UIViewControllerAnimatedTransitioning& /*animator*/) {
    return nullptr;
  }
  // Lays out a presentation in the custom style; nullptr means full screen.
  virtual Ref<UIPresentationController> presentationControllerForPresentedViewController(
      UIViewController& /*presented*/, UIViewController* /*presenting*/, UIViewController& /*source*/) {
    return nullptr;
  }
};
