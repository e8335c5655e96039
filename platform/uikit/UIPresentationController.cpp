/*
 * Supplies the default geometry of a presentation, the presented controller's view filling the
 * container, and picks the presentation controller a view controller is shown with. Controllers
 * and container are held weakly, so the getters lock first and give nullptr or an empty rectangle
 * once the object is gone.
 */
#include "platform/uikit/UIPresentationController.h"

#include "platform/uikit/UIPopoverPresentationController.h"

UIPresentationController::UIPresentationController(const Ref<UIViewController>& presented,
                                                   const Ref<UIViewController>& presenting)
    : presented_(presented), presenting_(presenting) {}

Ref<UIView> UIPresentationController::presentedView() const {
  Ref<UIViewController> presented = presented_.lock();
  return presented ? presented->view() : nullptr;
}

CGRect UIPresentationController::frameOfPresentedViewInContainerView() const {
  Ref<UIView> container = container_.lock();
  return container ? container->bounds() : CGRectZero;
}

Ref<UIPresentationController> UIViewController::presentationControllerForPresentation(UIViewController* presenting,
                                                                                     UIViewController* source) {
  if (effectivePresentationStyle() == UIModalPresentationPopover) return popoverPresentationController();
  if (modalPresentationStyle() != UIModalPresentationCustom) return nullptr;
  Ref<UIViewControllerTransitioningDelegate> delegate = transitioningDelegate();
  if (!delegate) return nullptr;
  // The delegate takes the source by reference, so a null source is replaced by the presented
  // controller itself.
  return delegate->presentationControllerForPresentedViewController(*this, presenting, source ? *source : *this);
}
