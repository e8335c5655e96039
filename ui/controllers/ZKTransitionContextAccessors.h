#pragma once

#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIViewControllerTransitioning.h"

// The conveniences both transition drivers answer from the platform's context
// they keep. Outside a transition each accessor stops the process, naming the
// owner class and the call: asking then is a programming error.
class ZKTransitionContextAccessors {
 public:
  Ref<UIView> containerView() const;
  // The context's view where the system offers views (8.0 on) and it has one,
  // else the controller's view.
  Ref<UIView> fromView() const;
  Ref<UIView> toView() const;
  Ref<UIViewController> fromViewController() const;
  Ref<UIViewController> toViewController() const;
  CGRect initialFrameForViewController(const UIViewController* controller) const;
  CGRect finalFrameForViewController(const UIViewController* controller) const;
  bool isTransitionCancelled() const;

 protected:
  explicit ZKTransitionContextAccessors(const char* ownerClass) : ownerClass_(ownerClass) {}
  ~ZKTransitionContextAccessors() = default;

  UIViewControllerContextTransitioning& context(const char* call) const;

  Ref<UIViewControllerContextTransitioning> transitionContext_;

 private:
  Ref<UIView> viewFor(const char* call, const char* viewKey, const char* controllerKey) const;

  const char* ownerClass_;
};
