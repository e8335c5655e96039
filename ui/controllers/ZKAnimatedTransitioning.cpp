#include "ui/controllers/ZKAnimatedTransitioning.h"

#include "foundation/ZKDeviceModel.h"
#include "foundation/ZKFatal.h"

double ZKAnimatedTransitioning::transitionDuration(UIViewControllerContextTransitioning&) { return duration_; }

void ZKAnimatedTransitioning::animateTransition(UIViewControllerContextTransitioning& context) {
  transitionContext_ = context.selfAs<UIViewControllerContextTransitioning>();
  initiallyInteractive_ = context.isInteractive();
  animate();
}

void ZKAnimatedTransitioning::animationEnded(bool transitionCompleted) {
  animationDidStop(transitionCompleted);
  transitionContext_ = nullptr;
  initiallyInteractive_ = false;
}

UIViewControllerContextTransitioning& ZKAnimatedTransitioning::context(const char* call) const {
  if (!transitionContext_) ZKFatal("ZKAnimatedTransitioning::%s called outside a transition.", call);
  return *transitionContext_;
}

Ref<UIView> ZKAnimatedTransitioning::viewFor(const char* call, const char* viewKey, const char* controllerKey) const {
  UIViewControllerContextTransitioning& c = context(call);
  // Contexts offer views of their own only from system 8.0 on.
  if (zk_isSystemVersionAtLeast("8.0")) {
    if (Ref<UIView> view = c.viewForKey(viewKey)) return view;
  }
  Ref<UIViewController> controller = c.viewControllerForKey(controllerKey);
  return controller ? controller->view() : nullptr;
}

Ref<UIView> ZKAnimatedTransitioning::containerView() const { return context("containerView").containerView(); }

Ref<UIView> ZKAnimatedTransitioning::fromView() const {
  return viewFor("fromView", UITransitionContextFromViewKey, UITransitionContextFromViewControllerKey);
}

Ref<UIView> ZKAnimatedTransitioning::toView() const {
  return viewFor("toView", UITransitionContextToViewKey, UITransitionContextToViewControllerKey);
}

Ref<UIViewController> ZKAnimatedTransitioning::fromViewController() const {
  return context("fromViewController").viewControllerForKey(UITransitionContextFromViewControllerKey);
}

Ref<UIViewController> ZKAnimatedTransitioning::toViewController() const {
  return context("toViewController").viewControllerForKey(UITransitionContextToViewControllerKey);
}

CGRect ZKAnimatedTransitioning::initialFrameForViewController(const UIViewController* controller) const {
  return context("initialFrameForViewController").initialFrameForViewController(controller);
}

CGRect ZKAnimatedTransitioning::finalFrameForViewController(const UIViewController* controller) const {
  return context("finalFrameForViewController").finalFrameForViewController(controller);
}

bool ZKAnimatedTransitioning::isTransitionCancelled() const {
  return context("isTransitionCancelled").transitionWasCancelled();
}

void ZKAnimatedTransitioning::completeTransition() {
  UIViewControllerContextTransitioning& c = context("completeTransition");
  c.completeTransition(!c.transitionWasCancelled());
}
