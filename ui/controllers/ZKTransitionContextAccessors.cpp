/*
 * Answers questions about the running transition from the one context pointer that the owning
 * driver sets. Each accessor goes through context(), which checks the pointer and passes on the
 * accessor's name for the failure message. The two view accessors share viewFor, which tries the
 * context's view before the controller's.
 */
#include "ui/controllers/ZKTransitionContextAccessors.h"

#include "foundation/ZKDeviceModel.h"
#include "foundation/ZKFatal.h"

UIViewControllerContextTransitioning& ZKTransitionContextAccessors::context(const char* call) const {
  // ownerClass_ is a bare pointer that is not copied, so a driver must pass a string that outlives
  // it, such as a literal.
  if (!transitionContext_) ZKFatal("%s::%s called outside a transition.", ownerClass_, call);
  return *transitionContext_;
}

Ref<UIView> ZKTransitionContextAccessors::viewFor(const char* call, const char* viewKey,
                                                  const char* controllerKey) const {
  UIViewControllerContextTransitioning& c = context(call);
  // Contexts offer views of their own only from system 8.0 on.
  if (zk_isSystemVersionAtLeast("8.0")) {
    // A context may have no view for the key even on these systems; the lookup then goes on to the
    // controller.
    if (Ref<UIView> view = c.viewForKey(viewKey)) return view;
  }
  // A transition may lack a controller on one side; the result is then null, and callers have to
  // expect that.
  Ref<UIViewController> controller = c.viewControllerForKey(controllerKey);
  return controller ? controller->view() : nullptr;
}

Ref<UIView> ZKTransitionContextAccessors::containerView() const { return context("containerView").containerView(); }

Ref<UIView> ZKTransitionContextAccessors::fromView() const {
  return viewFor("fromView", UITransitionContextFromViewKey, UITransitionContextFromViewControllerKey);
}

Ref<UIView> ZKTransitionContextAccessors::toView() const {
  return viewFor("toView", UITransitionContextToViewKey, UITransitionContextToViewControllerKey);
}

Ref<UIViewController> ZKTransitionContextAccessors::fromViewController() const {
  return context("fromViewController").viewControllerForKey(UITransitionContextFromViewControllerKey);
}

Ref<UIViewController> ZKTransitionContextAccessors::toViewController() const {
  return context("toViewController").viewControllerForKey(UITransitionContextToViewControllerKey);
}

CGRect ZKTransitionContextAccessors::initialFrameForViewController(const UIViewController* controller) const {
  return context("initialFrameForViewController").initialFrameForViewController(controller);
}

CGRect ZKTransitionContextAccessors::finalFrameForViewController(const UIViewController* controller) const {
  return context("finalFrameForViewController").finalFrameForViewController(controller);
}

bool ZKTransitionContextAccessors::isTransitionCancelled() const {
  return context("isTransitionCancelled").transitionWasCancelled();
}
