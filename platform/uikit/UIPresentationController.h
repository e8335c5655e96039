#pragma once

#include "platform/uikit/UIViewController.h"

// Lays out one presentation: where the presented view sits in the container
// (the window) and what surrounds it (a dimming view, a frame). Made for each
// presentation by presentationControllerForPresentation, told when the
// presentation and the dismissal begin and end.
class UIPresentationController : public NSObject {
 public:
  UIPresentationController(const Ref<UIViewController>& presented, const Ref<UIViewController>& presenting);

  Ref<UIViewController> presentedViewController() const { return presented_.lock(); }
  Ref<UIViewController> presentingViewController() const { return presenting_.lock(); }
  // The window the presentation happens in; nullptr before it starts.
  Ref<UIView> containerView() const { return container_.lock(); }
  // The view that moves: the presented controller's.
  virtual Ref<UIView> presentedView() const;
  // The presented view's frame once shown: the container's bounds here.
  virtual CGRect frameOfPresentedViewInContainerView() const;
  // Whether the presenter's view leaves (and is told it disappears).
  virtual bool shouldRemovePresentersView() const { return false; }

  // Overrides add their views to the container in the first and tidy up in
  // the others; `completed` is false when a transition was cancelled.
  virtual void presentationTransitionWillBegin() {}
  virtual void presentationTransitionDidEnd(bool /*completed*/) {}
  virtual void dismissalTransitionWillBegin() {}
  virtual void dismissalTransitionDidEnd(bool /*completed*/) {}

  // For the kit.
  void setContainerView(const Ref<UIView>& container) { container_ = container; }

 private:
  Weak<UIViewController> presented_;
  Weak<UIViewController> presenting_;
  Weak<UIView> container_;
};
